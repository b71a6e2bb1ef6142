// Saves where the file system says no: a full disk (a file size limit with
// SIGXFSZ ignored, so the write fails with EFBIG), a folder that cannot be
// written, a target that is a folder, a parent folder that does not exist.
// Each save reports 0 and changes nothing on disk. The limits are set in a
// child process so that the test program keeps its own.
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

#include "method/velmaris_method.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/sample_methods.h"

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

class HostileTargetTest : public ::testing::Test {
 protected:
  HostileTargetTest()
      : m_Target(m_Scratch.File("method.vmm")),
        m_Old(sample_methods::Edited(2)),
        m_New(sample_methods::Edited(200)) {
    EXPECT_EQ(m_Old.PutMethodToDiskFile(m_Target), 1);
    m_OldBytes = reliability::ReadBytes(m_Target);
  }

  void ExpectUnchanged() {
    EXPECT_TRUE(reliability::ReadBytes(m_Target) == m_OldBytes);
    EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"});
  }

  reliability::RegistryScope m_Registry;
  reliability::Scratch m_Scratch;
  std::string m_Target;
  CVelMarisMethod m_Old;
  CVelMarisMethod m_New;
  std::string m_OldBytes;
};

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
  std::filesystem::permissions(m_Scratch.Path(),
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
  std::filesystem::permissions(m_Scratch.Path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  if (status == 3 || status == 4) GTEST_SKIP() << "cannot make a folder read-only here";
  EXPECT_EQ(status, 0);
  ExpectUnchanged();
}

TEST_F(HostileTargetTest, TargetIsAFolder) {
  const std::string folder = m_Scratch.File("folder.vmm");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(m_New.PutMethodToDiskFile(folder), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(m_Scratch.Names(), (std::vector<std::string>{"folder.vmm", "method.vmm"}));

  CVelMarisMethod target(m_Old);
  EXPECT_EQ(target.GetMethodFromDiskFile(folder), 0);
  EXPECT_TRUE(sample_methods::StoredBytes(target) == sample_methods::StoredBytes(m_Old));
}

TEST_F(HostileTargetTest, MissingParentFolder) {
  const std::string path = m_Scratch.File("missing") + "/method.vmm";
  EXPECT_EQ(m_New.PutMethodToDiskFile(path), 0);
  ExpectUnchanged();

  CVelMarisMethod target(m_Old);
  EXPECT_EQ(target.GetMethodFromDiskFile(path), 0);
  EXPECT_TRUE(sample_methods::StoredBytes(target) == sample_methods::StoredBytes(m_Old));
}

}  // namespace
