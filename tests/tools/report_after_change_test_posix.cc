// A command that has changed a file and then cannot say so (standard output
// full) exits with a status of its own, never one that claims nothing
// changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ScratchFolder;

struct FullRun {
  int m_Status = -1;
  std::string m_Err;
};

// Runs the tool with standard output on /dev/full.
FullRun RunIntoFullDevice(const std::vector<std::string>& arguments) {
  char err_name[] = "/tmp/lcmethod-full-XXXXXX";
  int err = mkstemp(err_name);
  unlink(err_name);
  ToolCommand command(arguments);
  pid_t pid = fork();
  if (pid == 0) {
    int full = open("/dev/full", O_WRONLY);
    if (full < 0) _exit(126);
    dup2(full, 1);
    dup2(err, 2);
    command.Exec();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  FullRun run;
  run.m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  lseek(err, 0, SEEK_SET);
  char buffer[4096];
  ssize_t got;
  while ((got = read(err, buffer, sizeof buffer)) > 0) {
    run.m_Err.append(buffer, static_cast<std::size_t>(got));
  }
  close(err);
  return run;
}

TEST(ReportAfterChangeTest, AChangedFileIsSaidToBeChangedWhenItsReportFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ScratchFolder folder;
  const std::string path = folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", path}).m_Status, 0);
  struct Case {
    std::vector<std::string> m_Arguments;
    std::string m_Changed;  // a line show prints after the change
  };
  const Case cases[] = {
      {{"set", path, "VelMarisPumpInitialConditions/RunTime=9"},
       "VelMarisPumpInitialConditions/RunTime: 9.0\n"},
      {{"gradient", path, "add", "time=3"},
       "VelMarisPumpGradient/Gradient Table/Gradient Array/0/Gradient Time: 3.0\n"},
      {{"gradient", path, "set", "0", "flow=0.8"},
       "VelMarisPumpGradient/Gradient Table/Gradient Array/0/Gradient Flow: 0.8\n"},
      {{"gradient", path, "delete", "3"},
       "VelMarisPumpGradient/Gradient Table/Gradient Array: 0 rows\n"},
  };
  for (const Case& c : cases) {
    FullRun run = RunIntoFullDevice(c.m_Arguments);
    EXPECT_EQ(run.m_Status, 4) << c.m_Arguments[0];
    EXPECT_EQ(run.m_Err,
              "lcmethod: " + path + " was changed; standard output could not be written\n");
    EXPECT_NE(RunTool({"show", path}).m_Out.find(c.m_Changed), std::string::npos)
        << c.m_Changed;
  }
  // Nothing changed, nothing claimed: a refused edit keeps its own status.
  FullRun refused = RunIntoFullDevice({"set", path, "VelMarisPumpInitialConditions/RunTime=x"});
  EXPECT_EQ(refused.m_Status, 2);
}

}  // namespace
