// A fault at each file-system call of an edit through the library's one
// edit road (MethodFileEdit: follow the link, lock, load, check the form,
// write, replace), once or from then on: the edit reports the failure,
// the old file stays byte-identical, nothing is left beside it, no
// descriptor stays open, and the lock is free for the next edit.
// Interruptions are made again and the edit succeeds.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "method/method_file_edit.h"
#include "method/velmaris_method.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/faulty_file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

using Op = FaultyFileIo::Op;
using Fault = FaultyFileIo::Fault;
using velmaris::MethodFileEdit;

class EditFaultTest : public ::testing::Test {
 protected:
  EditFaultTest()
      : m_Io(std::make_shared<FaultyFileIo>()),
        m_Installed(m_Io),
        m_Target(m_Scratch.File("method.vmm")) {
    m_Io->SkipDiskSync(true);
    CVelMarisMethod old_method = sample_methods::Edited(3);
    EXPECT_EQ(old_method.PutMethodToDiskFile(m_Target), 1);
    m_OldBytes = test_support::ReadBytes(m_Target);
  }

  // One edit: open, change a value, commit. True when it went through.
  bool Edit() {
    MethodFileEdit edit;
    if (!edit.Open(m_Target)) return false;
    CVelMarisUVDetectorMethod detector;
    edit.Method().GetUVDetector(detector);
    detector.m_Wavelength1 = 333;
    edit.Method().SetUVDetector(detector);
    return edit.Commit();
  }

  void Restore() {
    for (const std::string& name : m_Scratch.Names()) {
      if (name != "method.vmm") std::remove(m_Scratch.File(name).c_str());
    }
    test_support::WriteBytes(m_Target, m_OldBytes);
    m_Io->Reset();
  }

  reliability::RegistryScope m_Registry;
  test_support::ScratchFolder m_Scratch;
  std::shared_ptr<FaultyFileIo> m_Io;
  ScopedFileIo m_Installed;
  std::string m_Target;
  std::string m_OldBytes;
};

TEST_F(EditFaultTest, AFaultAtAnyCallLeavesTheOldFileAndNothingBeside) {
  Restore();
  ASSERT_TRUE(Edit());
  const std::string new_bytes = test_support::ReadBytes(m_Target);
  const std::vector<Op> calls = m_Io->Log();
  // Resolve, identify, lock (a platform call outside the seam), identify,
  // read the file, identify again, write and replace.
  ASSERT_GE(calls.size(), 10u);
  int replace_call = 0;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    if (calls[static_cast<std::size_t>(i)] == Op::kRename) replace_call = i + 1;
  }
  ASSERT_GT(replace_call, 0);
  const int descriptors = reliability::OpenDescriptors();
  for (bool persistent : {false, true}) {
    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
      Restore();
      const Op op = calls[static_cast<std::size_t>(n - 1)];
      int nth = 0;
      for (int i = 0; i < n; ++i) nth += calls[static_cast<std::size_t>(i)] == op;
      m_Io->FailNth(op, nth, Fault::kFail, persistent);
      const std::string where = "call " + std::to_string(n) + " (" +
                                FaultyFileIo::OpName(op) + ")" +
                                (persistent ? ", persistent" : ", once");
      const bool edited = Edit();
      EXPECT_EQ(m_Io->OpenHandles(), 0u) << where;
      EXPECT_EQ(reliability::OpenDescriptors(), descriptors) << where;
      if (edited) {
        // What may fail without failing the edit, each leaving the new
        // file and never a wrong one: the close of the file that was only
        // read (every byte is in memory and checked), and past the replace
        // the removal of the old file's second name or the look at the new
        // file for the edit's stamp.
        const bool after_replace = n > replace_call;
        EXPECT_TRUE((op == Op::kClose && n < replace_call) ||
                    (after_replace && (op == Op::kRemove || op == Op::kIdentify)))
            << where;
        EXPECT_EQ(test_support::ReadBytes(m_Target), new_bytes) << where;
        continue;
      }
      EXPECT_EQ(test_support::ReadBytes(m_Target), m_OldBytes) << where;
      EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"}) << where;
    }
  }
  // Nothing was left locked.
  m_Io->Reset();
  MethodFileEdit last;
  velmaris::MethodFileEdit::Options options;
  options.m_WaitMs = 0;
  EXPECT_TRUE(last.Open(m_Target, options)) << last.Reason();
}

TEST_F(EditFaultTest, InterruptedCallsAreMadeAgain) {
  Restore();
  ASSERT_TRUE(Edit());
  const std::string new_bytes = test_support::ReadBytes(m_Target);
  const std::vector<Op> calls = m_Io->Log();
  for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
    const Op op = calls[static_cast<std::size_t>(n - 1)];
    // Close reports an interruption as done, and a read's interruption is
    // a bounded stall of the same call: both covered by the save sweeps.
    if (op == Op::kClose || op == Op::kRead) continue;
    Restore();
    int nth = 0;
    for (int i = 0; i < n; ++i) nth += calls[static_cast<std::size_t>(i)] == op;
    m_Io->FailNth(op, nth, Fault::kInterrupt);
    EXPECT_TRUE(Edit()) << m_Io->Describe(n);
    EXPECT_EQ(test_support::ReadBytes(m_Target), new_bytes) << m_Io->Describe(n);
  }
}

TEST_F(EditFaultTest, AFileReplacedWhileTheEditHeldItIsNotOverwritten) {
  Restore();
  std::string theirs;
  {
    MethodFileEdit edit;
    ASSERT_TRUE(edit.Open(m_Target));
    // A program that takes no edit lock puts another file under the name.
    CVelMarisMethod other = sample_methods::Edited(7);
    ASSERT_EQ(other.PutMethodToDiskFile(m_Target), 1);
    theirs = test_support::ReadBytes(m_Target);
    EXPECT_FALSE(edit.Commit());
    EXPECT_EQ(edit.LastFailure(), MethodFileEdit::Failure::kChanged);
    EXPECT_EQ(edit.Reason(),
              "changed since it was loaded (by a program that takes no edit lock)");
  }
  EXPECT_EQ(test_support::ReadBytes(m_Target), theirs);
  // Once the edit is gone (with the lock file beside it, where there is one).
  EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"});
}

}  // namespace
