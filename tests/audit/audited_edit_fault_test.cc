// A fault at each file-system call of an audited edit (AuditedFileEdit:
// the edit road of MethodFileEdit with the trail read, the record appended
// and flushed before the replace), once or from then on: afterwards the
// method and its trail are in a state that verify explains (the edit went
// through, or it did not and nothing was recorded, or its record is there
// and verify says that the edit did not reach the file), and the next edit
// continues the chain.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audit/audit_trail.h"
#include "audit/audited_file_edit.h"
#include "method/velmaris_method.h"
#include "tests/support/faulty_file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

using Op = FaultyFileIo::Op;
using Fault = FaultyFileIo::Fault;
using velmaris::AuditedFileEdit;
using velmaris::TrailVerdict;

velmaris::AuditRequest Request() {
  velmaris::AuditRequest request;
  request.m_Program = "fault test";
  request.m_Command = "set";
  request.m_Reason = "sweep";
  return request;
}

class AuditedEditFaultTest : public ::testing::Test {
 protected:
  AuditedEditFaultTest() : m_Target(m_Scratch.File("method.vmm")) {
    CVelMarisMethod method = sample_methods::Edited(3);
    EXPECT_EQ(method.PutMethodToDiskFile(m_Target.c_str()), 1);
    velmaris::StartAuditTrail(m_Target, Request());
    m_OldMethod = test_support::ReadBytes(m_Target);
    m_OldTrail = test_support::ReadBytes(velmaris::AuditTrailPath(m_Target));
  }

  // One audited edit of a wavelength; true when it went through.
  bool Edit(int wavelength) {
    AuditedFileEdit edit(Request());
    try {
      if (!edit.Open(m_Target, velmaris::MethodFileEdit::Options())) return false;
    } catch (const velmaris::AuditRefusal&) {
      return false;
    }
    CVelMarisUVDetectorMethod detector;
    edit.Method().GetUVDetector(detector);
    detector.m_Wavelength1 = wavelength;
    edit.Method().SetUVDetector(detector);
    return edit.Commit();
  }

  void Restore() {
    for (const std::string& name : m_Scratch.Names()) {
      if (name != "method.vmm" && name != "method.vmm.audit") {
        std::remove(m_Scratch.File(name).c_str());
      }
    }
    test_support::WriteBytes(m_Target, m_OldMethod);
    test_support::WriteBytes(velmaris::AuditTrailPath(m_Target), m_OldTrail);
  }

  test_support::ScratchFolder m_Scratch;
  std::string m_Target;
  std::string m_OldMethod;
  std::string m_OldTrail;
};

TEST_F(AuditedEditFaultTest, EveryStateAFaultLeavesIsExplainedAndTheChainGoesOn) {
  auto io = std::make_shared<FaultyFileIo>();
  std::vector<Op> calls;
  {
    ScopedFileIo installed(io);
    io->SkipDiskSync(true);
    ASSERT_TRUE(Edit(300));
    calls = io->Log();
  }
  int appends = 0;
  for (Op op : calls) appends += op == Op::kOpenAppend;
  ASSERT_EQ(appends, 1);
  int recorded = 0;
  int unchanged = 0;
  int through = 0;
  for (bool persistent : {false, true}) {
    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
      Restore();
      const Op op = calls[static_cast<std::size_t>(n - 1)];
      int nth = 0;
      for (int i = 0; i < n; ++i) nth += calls[static_cast<std::size_t>(i)] == op;
      const std::string where = "call " + std::to_string(n) + " (" +
                                FaultyFileIo::OpName(op) + ")" +
                                (persistent ? ", persistent" : ", once");
      bool edited = false;
      {
        io->Reset();
        ScopedFileIo installed(io);
        io->FailNth(op, nth, Fault::kFail, persistent);
        edited = Edit(301);
        EXPECT_EQ(io->OpenHandles(), 0u) << where;
      }
      const TrailVerdict verdict = velmaris::VerifyAuditTrail(m_Target);
      if (verdict.m_Status == TrailVerdict::Status::kWhole) {
        // Either the whole edit or none of it.
        const bool changed = test_support::ReadBytes(m_Target) != m_OldMethod;
        EXPECT_EQ(verdict.m_Records, changed ? 2u : 1u) << where;
        (changed ? through : unchanged) += 1;
        EXPECT_TRUE(changed || !edited) << where;
      } else {
        // The record reached the trail, the replace never came.
        EXPECT_FALSE(edited) << where;
        EXPECT_EQ(test_support::ReadBytes(m_Target), m_OldMethod) << where;
        EXPECT_NE(verdict.m_Reason.find("the last recorded edit did not reach the file"),
                  std::string::npos)
            << where << ": " << verdict.m_Reason;
        ++recorded;
      }
      // The next edit, with no fault, goes on from whatever is there.
      ASSERT_TRUE(Edit(302)) << where;
      const TrailVerdict after = velmaris::VerifyAuditTrail(m_Target);
      EXPECT_EQ(after.m_Status, TrailVerdict::Status::kWhole) << where << ": " << after.m_Reason;
    }
  }
  // Each kind of outcome happened: faults before the append, between the
  // append and the replace, and in what may fail after the replace.
  EXPECT_GT(unchanged, 0);
  EXPECT_GT(recorded, 0);
  EXPECT_GT(through, 0);
}

}  // namespace
