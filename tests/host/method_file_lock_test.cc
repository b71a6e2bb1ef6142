// The edit lock of a method file: a second editor waits a bounded time and
// is told so; a lock taken while the file was being replaced is on the file
// that has the name afterwards.
#include "host/persistence/method_file_lock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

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

class MethodFileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_Folder.Path().empty());
    WriteBytes(m_Path, Bytes{1, 2, 3});
  }

  ScratchFolder m_Folder;
  const std::string m_Path = m_Folder.File("method.vmm");
};

TEST_F(MethodFileLockTest, ASecondEditorWaitsItsBoundAndIsToldWhy) {
  MethodFileLock first;
  ASSERT_EQ(first.Lock(m_Path), Result::kLocked) << first.Error();
  EXPECT_TRUE(first.Held());

  MethodFileLock second;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(second.Lock(m_Path, 150), Result::kBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(150));
  EXPECT_EQ(second.Error(), "locked by another edit");
  EXPECT_FALSE(second.Held());

  first.Unlock();
  EXPECT_EQ(second.Lock(m_Path, 0), Result::kLocked) << second.Error();
}

TEST_F(MethodFileLockTest, AWaitingEditorGetsTheLockWhenItIsReleased) {
  MethodFileLock first;
  ASSERT_EQ(first.Lock(m_Path), Result::kLocked);
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    MethodFileLock second;
    got = second.Lock(m_Path, 5000) == Result::kLocked;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load());
  first.Unlock();
  waiter.join();
  EXPECT_TRUE(got.load());
}

// The holder replaces the file (as every edit does) and then releases; the
// editor that waited must now hold the lock of the new file, so that a third
// one is still kept out.
TEST_F(MethodFileLockTest, TheLockFollowsTheFileThatReplacedTheLockedOne) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    MethodFileLock first;
    ASSERT_EQ(first.Lock(m_Path), Result::kLocked);
    std::atomic<int> second_result{-1};
    std::atomic<bool> third_checked{false};
    std::atomic<int> third_result{-1};
    std::thread second_editor([&] {
      MethodFileLock second;
      second_result = static_cast<int>(second.Lock(m_Path, 5000));
      // Held until the third has tried.
      while (!third_checked.load()) std::this_thread::yield();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Bytes replacement{static_cast<unsigned char>(round)};
    ASSERT_TRUE(velmaris::WriteFileAtomically(m_Path, replacement.data(),
                                              replacement.size())
                    .Ok());
    first.Unlock();
    while (second_result.load() < 0) std::this_thread::yield();
    EXPECT_EQ(second_result.load(), static_cast<int>(Result::kLocked));
    MethodFileLock third;
    third_result = static_cast<int>(third.Lock(m_Path, 30));
    third_checked = true;
    second_editor.join();
    EXPECT_EQ(third_result.load(), static_cast<int>(Result::kBusy));
  }
}


TEST_F(MethodFileLockTest, AMissingFileCannotBeLocked) {
  MethodFileLock lock;
  EXPECT_EQ(lock.Lock(m_Folder.File("absent.vmm"), 1000), Result::kFailed);
  EXPECT_NE(lock.Error().find("absent.vmm"), std::string::npos) << lock.Error();
  EXPECT_FALSE(lock.Held());
}

TEST_F(MethodFileLockTest, TheLockLeavesNothingBesideTheMethodOnceReleased) {
  {
    MethodFileLock lock;
    ASSERT_EQ(lock.Lock(m_Path), Result::kLocked);
  }
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
}

}  // namespace
