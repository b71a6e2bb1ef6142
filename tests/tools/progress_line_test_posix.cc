// The progress line shows on a terminal only, and not with --quiet. The
// tool's standard error is a pseudo-terminal here; the delay before a line
// shows is cut to nothing, so that a short check shows one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// Runs the tool with standard error on a new pseudo-terminal; returns what
// the terminal received.
std::string RunOnTerminal(const std::vector<std::string>& arguments) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pty";
  const std::string slave_name = ptsname(master);
  ToolCommand command(arguments);
  pid_t pid = fork();
  if (pid == 0) {
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    int null = open("/dev/null", O_RDWR);
    if (slave < 0 || null < 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    dup2(slave, 2);
    setenv("LCMETHOD_PROGRESS_DELAY_MS", "0", 1);
    command.Exec();
  }
  std::string seen;
  char buffer[4096];
  int status = 0;
  for (bool exited = false;;) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, exited ? 0 : 100) > 0) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        seen.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
    }
    if (exited) break;
    exited = waitpid(pid, &status, WNOHANG) == pid;
  }
  close(master);
  return seen;
}

TEST(ProgressLineTest, ShowsOnATerminalOnlyAndNotWhenQuiet) {
  ScratchFolder folder;
  const std::string lab = folder.File("lab");
  std::filesystem::create_directories(lab);
  ASSERT_EQ(RunTool({"new", lab + "/m0.vmm"}).m_Status, 0);
  const std::string method = ReadBytes(lab + "/m0.vmm");
  for (int i = 1; i < 200; ++i) WriteBytes(lab + "/m" + std::to_string(i) + ".vmm", method);

  const std::string shown = RunOnTerminal({"check", lab});
  EXPECT_NE(shown.find("\rlcmethod: check " + lab + ": "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" of 200 files"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, redrawn in place";

  EXPECT_EQ(RunOnTerminal({"--quiet", "check", lab}), "");
  // Not a terminal: nothing, however long the work.
  ToolRun piped = RunTool({"check", lab}, "", {{"LCMETHOD_PROGRESS_DELAY_MS", "0"}});
  EXPECT_EQ(piped.m_Status, 0);
  EXPECT_EQ(piped.m_Err, "");
}

}  // namespace
