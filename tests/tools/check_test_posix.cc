// `lcmethod check` on what only POSIX folders hold: entries that cannot be
// read or walked (a folder without permissions, a dangling symbolic link, a
// FIFO) each get their own failed line; nothing waits on the FIFO. As root,
// which reads every folder, the tool runs as the unprivileged user nobody.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

constexpr uid_t kNobody = 65534;

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  lseek(fd, 0, SEEK_SET);
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// RunTool, but without the privileges of root when the test has them: then
// a copy of the tool runs as nobody, who may not reach the build tree. A run
// that cannot be made that way is status 126, with the reason in m_Err.
ToolRun RunUnprivileged(const std::vector<std::string>& arguments) {
  if (geteuid() != 0) return RunTool(arguments);
  ToolRun refused;
  refused.m_Status = 126;
  const ReachableTool tool;
  if (!tool.Error().empty()) {
    refused.m_Err = tool.Error();
    return refused;
  }
  // What the test closed on purpose is the last name of a path; the way to
  // it must be open.
  for (const std::string& argument : arguments) {
    if (argument.find('/') == std::string::npos) continue;
    const std::string closed =
        FolderClosedToOthers(std::filesystem::path(argument).parent_path().string());
    if (!closed.empty()) {
      refused.m_Err = closed + " is closed to nobody";
      return refused;
    }
  }
  char out_name[] = "/tmp/lcmethod-check-XXXXXX";
  int out = mkstemp(out_name);
  unlink(out_name);
  ToolCommand command(tool, arguments);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(out, 2);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    command.Exec();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ToolRun run;
  run.m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.m_Out = ReadAll(out);
  close(out);
  return run;
}

class CheckPosixTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Lets the folder's own clean-up remove what is below.
    for (const std::string& path : m_Locked) chmod(path.c_str(), 0755);
  }

  std::string Locked(const std::string& path) {
    std::filesystem::create_directories(path);
    m_Locked.push_back(path);
    return path;
  }

  ScratchFolder m_Folder;
  std::vector<std::string> m_Locked;
};

TEST_F(CheckPosixTest, EveryEntryThatCannotBeReadIsAFailedLineOfItsOwn) {
  const std::string lab = m_Folder.File("lab");
  std::filesystem::create_directories(lab);
  ASSERT_EQ(RunTool({"new", lab + "/good.vmm"}).m_Status, 0);
  const std::string locked = Locked(lab + "/locked");
  ASSERT_EQ(RunTool({"new", locked + "/inside.vmm"}).m_Status, 0);
  WriteBytes(locked + "/damaged.vmm", "VMLCMETH");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(symlink("gone.vmm", (lab + "/dangling.vmm").c_str()), 0);
  ASSERT_EQ(mkfifo((lab + "/pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink(".", (lab + "/loop").c_str()), 0);

  ToolRun run = RunUnprivileged({"check", lab});
  if (run.m_Status == 126) GTEST_SKIP() << "cannot run as nobody: " << run.m_Err;
  EXPECT_EQ(run.m_Status, 3) << run.m_Out;
  EXPECT_EQ(run.m_Out,
            lab + "/dangling.vmm: a symbolic link to nothing (gone.vmm)\n" +
            lab + "/good.vmm: ok\n" +
            lab + "/locked: cannot read folder: Permission denied\n" +
            lab + "/loop: skipped, a symbolic link to a folder, not followed\n" +
            lab + "/pipe: not a regular file (a FIFO)\n"
                  "4 files: 1 ok, 3 failed; 1 skipped\n");
}

TEST_F(CheckPosixTest, AFolderThatCannotBeOpenedSaysSoAndFails) {
  const std::string locked = Locked(m_Folder.File("locked"));
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ToolRun run = RunUnprivileged({"check", locked});
  if (run.m_Status == 126) GTEST_SKIP() << "cannot run as nobody: " << run.m_Err;
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_EQ(run.m_Out, locked + ": cannot read folder: Permission denied\n"
                                "1 file: 0 ok, 1 failed\n");
}

}  // namespace
