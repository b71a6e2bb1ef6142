// What a replace does to a file's other protection on POSIX: a symbolic link
// stays a link for `new --force` and `import --force` as it does for `set`,
// and a file replaced by root keeps its owner and group.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// The link must survive and the file behind it must change. First new --force empties the real
// file through the link, then import --force brings back its edited bytes from the JSON saved
// before.
TEST(FileProtectionPosixTest, NewAndImportWithForceWriteTheFileALinkNames) {
  ScratchFolder folder;
  const std::string real = folder.File("real.vmm");
  const std::string link = folder.File("link.vmm");
  ASSERT_EQ(RunTool({"new", real}).m_Status, 0);
  ASSERT_EQ(RunTool({"set", real, "VelMarisPumpInitialConditions/RunTime=9"}).m_Status, 0);
  const std::string edited = ReadBytes(real);
  const std::string json_path = folder.File("m.json");
  WriteBytes(json_path, RunTool({"show", "--json", real}).m_Out);
  // The target is relative and so is resolved from the link's own folder, where real.vmm lies.
  ASSERT_EQ(::symlink("real.vmm", link.c_str()), 0);

  ToolRun renewed = RunTool({"new", link, "--force"});
  ASSERT_EQ(renewed.m_Status, 0) << renewed.m_Err;
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report a regular file in either case.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "new --force replaced the link itself";
  EXPECT_NE(ReadBytes(real), edited);

  ToolRun imported = RunTool({"import", json_path, link, "--force"});
  ASSERT_EQ(imported.m_Status, 0) << imported.m_Err;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "import --force replaced the link itself";
  // Equal byte for byte, so the import wrote through the link and the JSON lost nothing of the
  // method.
  EXPECT_EQ(ReadBytes(real), edited);

  // Without --force a link is something that exists.
  ToolRun refused = RunTool({"new", link});
  EXPECT_EQ(refused.m_Status, 3);
  EXPECT_NE(refused.m_Err.find("already exists"), std::string::npos) << refused.m_Err;
}

// The three commands run in turn on one file, each starting from what the last replace left. Since
// nothing about the owner changes, they must also say nothing on standard error.
TEST(FileProtectionPosixTest, AFileReplacedByRootKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  ScratchFolder folder;
  const std::string method = folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  // Owner and group differ from each other, so a mix-up of the two would show. The numbers need no
  // account on the machine.
  ASSERT_EQ(::chown(method.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(method.c_str(), 0640), 0);
  for (const std::vector<std::string>& edit :
       {std::vector<std::string>{"set", method, "VelMarisPumpInitialConditions/RunTime=9"},
        std::vector<std::string>{"gradient", method, "add", "time=3"},
        std::vector<std::string>{"new", method, "--force"}}) {
    SCOPED_TRACE(edit[0]);
    ToolRun run = RunTool(edit);
    ASSERT_EQ(run.m_Status, 0) << run.m_Err;
    EXPECT_EQ(run.m_Err, "");
    struct stat st;
    ASSERT_EQ(::stat(method.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
    // The mask drops the file type from st_mode and keeps the permission bits with the set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// Another user edits the file (in a folder open to both): the new file is
// that user's, and the tool says so instead of changing it without a word.
TEST(FileProtectionPosixTest, AReplaceThatCannotKeepTheOwnerSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
  ScratchFolder folder;
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  const std::string method = folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  ASSERT_EQ(::chown(method.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(method.c_str(), 0666), 0);
  const std::string err_path = folder.File("stderr.txt");

  // A copy of the tool that the other user can start wherever the build lies.
  const ReachableTool tool;
  if (!tool.Error().empty()) GTEST_SKIP() << "the tool out of another user's reach: " << tool.Error();
  const std::string closed = FolderClosedToOthers(folder.Path());
  if (!closed.empty()) GTEST_SKIP() << closed << " is closed to other users";
  ToolCommand command(tool, {"set", method, "VelMarisPumpInitialConditions/RunTime=9"});
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    ::unsetenv("VELMARIS_REGISTRY");
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    command.Exec();
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << ReadBytes(err_path);
  struct stat st;
  ASSERT_EQ(::stat(method.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(ReadBytes(err_path),
            "lcmethod: " + method +
                ": owner and group changed from 12345:23456 to 65534:65534 (a "
                "replaced file is a new one, and only root may give it away)\n");
}

}  // namespace
