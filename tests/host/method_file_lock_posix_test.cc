// The edit lock's one race on POSIX, where the lock is on the method file
// itself and a replace gives the name a new file: made a plain test by the
// lock's step before each try. (On Windows the lock is a file of its own
// beside the method, which a replace leaves alone.)
#include "host/persistence/method_file_lock.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "host/persistence/atomic_file.h"
#include "tests/host/persist_test_classes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

using test_support::ScratchFolder;
using test_support::WriteBytes;

namespace {

using velmaris::MethodFileLock;
using Result = MethodFileLock::Result;

class MethodFileLockPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_Folder.Path().empty());
    WriteBytes(m_Path, Bytes{1, 2, 3});
  }

  ScratchFolder m_Folder;
  const std::string m_Path = m_Folder.File("method.vmm");
};

// The same hazard without a race: the holder replaces the file and lets go
// exactly while the waiter has the old file open and has not yet locked it.
// The waiter must end up on the new file, so that a third editor is kept
// out, and only the new file's lock is held once it lets go.
TEST_F(MethodFileLockPosixTest, AFileReplacedWhileTheWaiterHadItOpenIsLockedAnew) {
  auto first = std::make_unique<MethodFileLock>();
  ASSERT_EQ(first->Lock(m_Path), Result::kLocked);
  MethodFileLock second;
  int tries = 0;
  second.SetBeforeLockStep([&] {
    if (++tries != 1) return;
    const Bytes replacement{9, 9};
    ASSERT_TRUE(velmaris::WriteFileAtomically(m_Path, replacement.data(),
                                              replacement.size())
                    .Ok());
    first.reset();
  });
  ASSERT_EQ(second.Lock(m_Path, 2000), Result::kLocked) << second.Error();
  EXPECT_GE(tries, 2) << "the lock on the replaced file was kept";
  MethodFileLock third;
  EXPECT_EQ(third.Lock(m_Path, 0), Result::kBusy);
  second.Unlock();
  EXPECT_EQ(third.Lock(m_Path, 0), Result::kLocked) << third.Error();
}

}  // namespace
