// Saves where the file system says no, in ways only POSIX systems let a
// test arrange: a full disk (a file size limit with SIGXFSZ ignored, so the
// write fails with EFBIG) and a folder that cannot be written. Each save
// reports 0 and changes nothing on disk. The limits are set in a child
// process so that the test program keeps its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/reliability/hostile_target_fixture.h"

namespace {

// Runs `body` in a child; its result becomes the exit status (0..255).
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int status = 255;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(HostileTargetTest, FullDisk) {
  const int status = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Room for the old file's size, not for the new one's.
    const rlim_t limit = static_cast<rlim_t>(m_OldBytes.size());
    struct rlimit rl = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return 2;
    return m_New.PutMethodToDiskFile(m_Target);
  });
  EXPECT_EQ(status, 0);
  ExpectUnchanged();
}

TEST_F(HostileTargetTest, ReadOnlyFolder) {
  std::filesystem::permissions(std::filesystem::u8path(m_Scratch.Path()),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  const std::string probe = m_Scratch.File("probe");
  const int status = InChild([&] {
    // Permission bits do not bind root; a user without rights does.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      return 3;
    }
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) return 4;  // the folder is writable after all
    return m_New.PutMethodToDiskFile(m_Target);
  });
  std::filesystem::permissions(std::filesystem::u8path(m_Scratch.Path()), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  if (status == 3 || status == 4) GTEST_SKIP() << "cannot make a folder read-only here";
  EXPECT_EQ(status, 0);
  ExpectUnchanged();
}

}  // namespace
