// A fault at each file-system call of a save, in turn, on real files: the
// seam (FaultyFileIo) makes that one call fail, once or from then on, report
// an interruption, or move fewer bytes than asked. A failed save reports 0,
// leaves the old file byte-identical and leaves no temporary, no second
// name and no open descriptor behind; interruptions and short writes are
// retried and the save succeeds.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/file_registry.h"
#include "method/velmaris_method.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/faulty_file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

using Op = FaultyFileIo::Op;
using Fault = FaultyFileIo::Fault;

class SaveFaultTest : public ::testing::Test {
 protected:
  SaveFaultTest()
      : m_Io(std::make_shared<FaultyFileIo>()),
        m_Installed(m_Io),
        m_Target(m_Scratch.File("method.vmm")),
        m_Old(sample_methods::Edited(3)),
        m_New(sample_methods::Edited(5)) {
    // The bytes each method saves to, from a save that nothing disturbs.
    EXPECT_EQ(m_Old.PutMethodToDiskFile(m_Target), 1);
    m_OldBytes = test_support::ReadBytes(m_Target);
    EXPECT_EQ(m_New.PutMethodToDiskFile(m_Target), 1);
    m_NewBytes = test_support::ReadBytes(m_Target);
    // The calls of one save over an existing file.
    test_support::WriteBytes(m_Target, m_OldBytes);
    m_Io->Reset();
    EXPECT_EQ(m_New.PutMethodToDiskFile(m_Target), 1);
    m_SaveCalls = m_Io->Log();
  }

  // Puts the old file back alone in its folder and arms nothing.
  void Restore() {
    for (const std::string& name : m_Scratch.Names()) {
      if (name != "method.vmm") std::filesystem::remove_all(m_Scratch.File(name));
    }
    test_support::WriteBytes(m_Target, m_OldBytes);
    m_Io->Reset();
  }

  // Arms a fault at call `n` of `calls`. A persistent fault goes on hitting
  // that one operation (every later write, say), not every call after it:
  // a save whose every call fails cannot even clean up.
  void Arm(const std::vector<Op>& calls, int n, Fault fault, bool persistent) {
    const Op op = calls[static_cast<std::size_t>(n - 1)];
    int nth = 0;
    for (int i = 0; i < n; ++i) {
      if (calls[static_cast<std::size_t>(i)] == op) ++nth;
    }
    m_Io->FailNth(op, nth, fault, persistent);
  }

  bool TargetIs(const std::string& bytes) const {
    return test_support::ReadBytes(m_Target) == bytes;
  }

  std::string Where(int n, Fault fault, bool persistent) const {
    static const char* const kFaults[] = {"fail", "interrupt", "short",
                                          "not found", "unsupported"};
    return "call " + std::to_string(n) + " (" +
           FaultyFileIo::OpName(m_SaveCalls[static_cast<std::size_t>(n - 1)]) +
           "), " + kFaults[static_cast<int>(fault)] +
           (persistent ? ", persistent" : ", once");
  }

  reliability::RegistryScope m_Registry;
  test_support::ScratchFolder m_Scratch;
  std::shared_ptr<FaultyFileIo> m_Io;
  ScopedFileIo m_Installed;
  std::string m_Target;
  CVelMarisMethod m_Old;
  CVelMarisMethod m_New;
  std::string m_OldBytes;
  std::string m_NewBytes;
  std::vector<Op> m_SaveCalls;
};

TEST_F(SaveFaultTest, FailedCallLeavesOldFile) {
  ASSERT_GE(m_SaveCalls.size(), 6u);  // create, write, flush, close, rename, sync
  const int descriptors = reliability::OpenDescriptors();
  int tried = 0;
  for (bool persistent : {false, true}) {
    for (int n = 1; n <= static_cast<int>(m_SaveCalls.size()); ++n) {
      Restore();
      Arm(m_SaveCalls, n, Fault::kFail, persistent);
      const int saved = m_New.PutMethodToDiskFile(m_Target);
      const std::string where = Where(n, Fault::kFail, persistent);
      ++tried;
      EXPECT_EQ(m_Io->OpenHandles(), 0u) << where;
      EXPECT_EQ(reliability::OpenDescriptors(), descriptors) << where;
      if (saved == 1) {
        // Only dropping the second name of the old file, once the new file
        // is durable, may fail without failing the save: a stray name is
        // left, never a wrong file.
        EXPECT_EQ(m_SaveCalls[static_cast<std::size_t>(n - 1)], Op::kRemove) << where;
        EXPECT_TRUE(TargetIs(m_NewBytes)) << where;
        for (const std::string& name : m_Scratch.Names()) {
          EXPECT_EQ(name.find(".tmp"), std::string::npos) << where << ": " << name;
        }
        continue;
      }
      EXPECT_TRUE(TargetIs(m_OldBytes)) << where;
      EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"}) << where;
    }
  }
  RecordProperty("fault_points", tried);
}

TEST_F(SaveFaultTest, FailedCallOnNewTargetLeavesNothing) {
  const std::string fresh = m_Scratch.File("fresh.vmm");
  m_Io->Reset();
  ASSERT_EQ(m_New.PutMethodToDiskFile(fresh), 1);
  const std::vector<Op> calls = m_Io->Log();
  for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
    Restore();
    Arm(calls, n, Fault::kFail, true);
    EXPECT_EQ(m_New.PutMethodToDiskFile(fresh), 0) << "call " << n;
    EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"})
        << "call " << n;
    EXPECT_EQ(m_Io->OpenHandles(), 0u) << "call " << n;
  }
}

// A write that fails after others went through (each moving part of the
// bytes) leaves a partial temporary, which must go, and the old file.
TEST_F(SaveFaultTest, FailedWriteMidFileLeavesOldFile) {
  for (int failing = 2; failing <= 6; ++failing) {
    Restore();
    m_Io->FailNth(Op::kWrite, failing, Fault::kFail, false);
    m_Io->FailNth(Op::kWrite, 1, Fault::kShort, true);
    EXPECT_EQ(m_New.PutMethodToDiskFile(m_Target), 0) << "write " << failing;
    EXPECT_EQ(m_Io->Calls(Op::kWrite), failing) << "write " << failing;
    EXPECT_TRUE(TargetIs(m_OldBytes)) << "write " << failing;
    EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"})
        << "write " << failing;
  }
}

// A flush that failed may have dropped pages that a second flush would not
// report: the file is given up, never flushed again and renamed.
TEST_F(SaveFaultTest, FailedFlushIsNeverRetried) {
  Restore();
  m_Io->FailNth(Op::kFlush, 1, Fault::kFail, false);
  EXPECT_EQ(m_New.PutMethodToDiskFile(m_Target), 0);
  EXPECT_EQ(m_Io->Calls(Op::kFlush), 1);
  EXPECT_EQ(m_Io->Calls(Op::kRename), 0);
  EXPECT_TRUE(TargetIs(m_OldBytes));
  EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"});
}

TEST_F(SaveFaultTest, InterruptedOrShortCallsAreRetried) {
  struct Case {
    Fault fault;
    bool persistent;
  };
  for (const Case& c : {Case{Fault::kInterrupt, false}, Case{Fault::kShort, false},
                        Case{Fault::kShort, true}}) {
    for (int n = 1; n <= static_cast<int>(m_SaveCalls.size()); ++n) {
      Restore();
      Arm(m_SaveCalls, n, c.fault, c.persistent);
      const std::string where = Where(n, c.fault, c.persistent);
      EXPECT_EQ(m_New.PutMethodToDiskFile(m_Target), 1) << where;
      EXPECT_TRUE(TargetIs(m_NewBytes)) << where;
      EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"}) << where;
      EXPECT_EQ(m_Io->OpenHandles(), 0u) << where;
    }
  }
}

// Every write moving one byte at a time still saves the whole file.
TEST_F(SaveFaultTest, WritesOfOneByteSave) {
  class OneByteIo : public FaultyFileIo {
   public:
    velmaris::IoResult Write(velmaris::FileHandle handle, const void* data,
                             std::size_t n, std::size_t* written) override {
      return FaultyFileIo::Write(handle, data, n < 1 ? n : 1, written);
    }
  };
  ScopedFileIo installed(std::make_shared<OneByteIo>());
  Restore();
  EXPECT_EQ(m_New.PutMethodToDiskFile(m_Target), 1);
  EXPECT_TRUE(TargetIs(m_NewBytes));
}

// Loads through a failing call: 0, and the method as it was. Only a close
// that fails after the whole file was read and checked may let the load
// stand, since the bytes are already in hand.
TEST_F(SaveFaultTest, FailedReadLeavesMethod) {
  Restore();
  CVelMarisMethod probe;
  ASSERT_EQ(probe.GetMethodFromDiskFile(m_Target), 1);
  const std::vector<unsigned char> stored = sample_methods::StoredBytes(probe);
  const std::vector<Op> calls = m_Io->Log();
  for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
    m_Io->Reset();
    Arm(calls, n, Fault::kFail, true);
    CVelMarisMethod target(m_New);
    const std::vector<unsigned char> before = sample_methods::StoredBytes(target);
    const int loaded = target.GetMethodFromDiskFile(m_Target);
    const std::vector<unsigned char> after = sample_methods::StoredBytes(target);
    if (loaded == 1) {
      EXPECT_EQ(calls[static_cast<std::size_t>(n - 1)], Op::kClose) << "call " << n;
      EXPECT_TRUE(after == stored) << "call " << n;
    } else {
      EXPECT_TRUE(after == before) << "call " << n;
    }
    EXPECT_EQ(m_Io->OpenHandles(), 0u) << "call " << n;
  }
}

// The configuration file's one write goes the same way: a fault at any of
// its calls leaves the file as it was and no temporary beside it. A write
// may stand only where the fault cannot touch the new file: the close of
// the file it read, the close that releases the lock, and a folder that
// cannot be synced after the replacement (the value is in place and
// LastError says that its durability is in doubt).
TEST_F(SaveFaultTest, FailedConfigurationWriteLeavesFile) {
  const std::string path = m_Scratch.File("configuration.reg");
  const std::string old_text =
      "REGEDIT4\n\n; kept as it is\n"
      "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\VelMarisControl\\Configuration]\n"
      "\"Sampler Type\"=\"TAVIK Carousel\"\n";
  const std::string key = "Inlets\\InletKernel\\VelMarisControl\\Configuration";
  auto clean = [&] {
    for (const std::string& name : m_Scratch.Names()) {
      if (name != "method.vmm") std::filesystem::remove(m_Scratch.File(name));
    }
    test_support::WriteBytes(path, old_text);
    m_Io->Reset();
  };
  clean();
  velmaris::FileRegistry registry(path);
  ASSERT_TRUE(registry.Set(key, "Gradient", velmaris::RegistryValue::Dword(4)));
  const std::string new_text = test_support::ReadBytes(path);
  const std::vector<Op> calls = m_Io->Log();
  for (bool persistent : {false, true}) {
    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
      clean();
      Arm(calls, n, Fault::kFail, persistent);
      const Op op = calls[static_cast<std::size_t>(n - 1)];
      const std::string where = "call " + std::to_string(n) + " (" +
                                FaultyFileIo::OpName(op) + ")" +
                                (persistent ? ", persistent" : ", once");
      const bool written =
          registry.Set(key, "Gradient", velmaris::RegistryValue::Dword(4));
      EXPECT_EQ(m_Io->OpenHandles(), 0u) << where;
      std::vector<std::string> names = m_Scratch.Names();
      names.erase(std::remove(names.begin(), names.end(), "configuration.reg.lock"),
                  names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"configuration.reg", "method.vmm"}))
          << where;
      if (written) {
        const bool closes_temporary =
            op == Op::kClose && calls[static_cast<std::size_t>(n - 2)] == Op::kFlush;
        EXPECT_TRUE(op == Op::kSyncDirectory || (op == Op::kClose && !closes_temporary))
            << where;
        EXPECT_EQ(test_support::ReadBytes(path), new_text) << where;
        if (op == Op::kSyncDirectory) {
          EXPECT_FALSE(registry.LastError().empty()) << where;
        }
      } else {
        EXPECT_EQ(test_support::ReadBytes(path), old_text) << where;
      }
    }
  }
}

}  // namespace
