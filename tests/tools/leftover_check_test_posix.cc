// What interrupted saves leave beside a method, as `check` and `clean` see
// it: named on one line per method instead of reported as damaged methods,
// removed only once the process that wrote it is gone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// A process id that no process has now.
std::string EndedPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::to_string(pid);
}

TEST(LeftoverCheckTest, CheckNamesLeftoversAndCleanRemovesOnlyThoseOfEndedWriters) {
  ScratchFolder folder;
  const std::string method = folder.File("a.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  const std::string bytes = ReadBytes(method);
  const std::string dead = EndedPid();
  const std::string temporary = folder.File("a.vmm.tmp" + dead + ".12.0");
  const std::string second = folder.File("a.vmm.old" + dead + ".12.1");
  // This process runs, and a name without a start time cannot tell a later
  // process of the same id from it: kept.
  const std::string live = folder.File("a.vmm.tmp" + std::to_string(::getpid()) + ".7");
  WriteBytes(temporary, bytes.substr(0, bytes.size() / 2));
  WriteBytes(second, bytes);
  WriteBytes(live, "");

  ToolRun check = RunTool({"check", folder.Path()});
  EXPECT_EQ(check.m_Status, 0) << check.m_Out << check.m_Err;
  EXPECT_EQ(check.m_Out,
            method + ": ok\n"
            "left by an interrupted save of " + method + ": " + second + ", " + temporary + "\n"
            "kept, of a save of " + method + " whose process still runs: " + live + "\n"
            "1 file: 1 ok, 0 failed; 3 left by interrupted saves\n");
  EXPECT_TRUE(Exists(temporary) && Exists(second) && Exists(live));

  // For scripts: one object each, ok, with the method and what became of it.
  ToolRun json = RunTool({"check", "--json", folder.Path()});
  EXPECT_EQ(json.m_Status, 0) << json.m_Err;
  EXPECT_NE(json.m_Out.find("{\"path\": \"" + temporary +
                            "\", \"ok\": true, \"reason\": null, \"byte\": null, "
                            "\"field\": null, \"leftover_of\": \"" + method +
                            "\", \"leftover\": \"left\"}"),
            std::string::npos)
      << json.m_Out;
  EXPECT_NE(json.m_Out.find("\"leftover\": \"running\""), std::string::npos) << json.m_Out;

  ToolRun clean = RunTool({"check", "--clean", folder.Path()});
  EXPECT_EQ(clean.m_Status, 0) << clean.m_Err;
  EXPECT_NE(clean.m_Out.find("removed, left by an interrupted save of " + method + ": " +
                             second + ", " + temporary + "\n"),
            std::string::npos)
      << clean.m_Out;
  EXPECT_NE(clean.m_Out.find("; 3 left by interrupted saves (2 removed)\n"), std::string::npos)
      << clean.m_Out;
  EXPECT_FALSE(Exists(temporary));
  EXPECT_FALSE(Exists(second));
  EXPECT_TRUE(Exists(live));
  EXPECT_EQ(ReadBytes(method), bytes);

  const std::string again = folder.File("a.vmm.tmp" + dead + ".12.2");
  WriteBytes(again, "");
  ToolRun command = RunTool({"clean", folder.Path()});
  EXPECT_EQ(command.m_Status, 0) << command.m_Err;
  EXPECT_EQ(command.m_Out,
            "removed, left by an interrupted save of " + method + ": " + again + "\n"
            "kept, of a save of " + method + " whose process still runs: " + live + "\n");
  EXPECT_FALSE(Exists(again));
  EXPECT_TRUE(Exists(method));
}

}  // namespace

namespace {

// The old file's second name where the method itself is gone holds the
// method's last bytes: never removed; one alone is put back under the
// method's name, several are kept for a person to choose.
TEST(LeftoverCheckTest, TheOnlyCopyOfAMethodIsRestoredAndNeverRemoved) {
  ScratchFolder folder;
  const std::string method = folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  const std::string bytes = ReadBytes(method);
  const std::string dead = EndedPid();
  const std::string second = folder.File("m.vmm.old" + dead + ".12.1");
  const std::string temporary = folder.File("m.vmm.tmp" + dead + ".12.0");
  WriteBytes(second, bytes);
  WriteBytes(temporary, bytes.substr(0, 10));
  ASSERT_EQ(std::remove(method.c_str()), 0);

  ToolRun check = RunTool({"check", folder.Path()});
  EXPECT_EQ(check.m_Status, 0) << check.m_Err;
  EXPECT_NE(check.m_Out.find("kept, the only copy of " + method + " (--clean restores it): " +
                             second + "\n"),
            std::string::npos)
      << check.m_Out;
  EXPECT_NE(RunTool({"check", "--json", folder.Path()}).m_Out.find("\"leftover\": \"only copy\""),
            std::string::npos);

  ToolRun clean = RunTool({"clean", folder.Path()});
  EXPECT_EQ(clean.m_Status, 0) << clean.m_Err;
  EXPECT_EQ(clean.m_Out, "restored as " + method + ", its only copy: " + second + "\n" +
                             "removed, left by an interrupted save of " + method + ": " +
                             temporary + "\n");
  EXPECT_EQ(ReadBytes(method), bytes);
  EXPECT_FALSE(Exists(second));
  EXPECT_FALSE(Exists(temporary));

  // Two candidates: neither is chosen for the user, neither is removed.
  const std::string first = folder.File("m.vmm.old" + dead + ".12.2");
  const std::string other = folder.File("m.vmm.old" + dead + ".12.3");
  WriteBytes(first, bytes);
  WriteBytes(other, bytes);
  ASSERT_EQ(std::remove(method.c_str()), 0);
  clean = RunTool({"clean", folder.Path()});
  EXPECT_EQ(clean.m_Out, "kept, the only copies of " + method +
                             " (more than one: restore the one you want by hand): " + first +
                             ", " + other + "\n");
  EXPECT_TRUE(Exists(first) && Exists(other));
  EXPECT_FALSE(Exists(method));
}

}  // namespace
