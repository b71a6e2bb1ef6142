// The parts of the configuration store that only POSIX systems have: the
// default backend chosen through VELMARIS_REGISTRY, and writers in separate
// processes made with fork. (On Windows the real registry is the default;
// tests/windows covers it.)
#include "host/configuration/registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/file_registry.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/host/file_registry_fixture.h"

namespace {

// Installing null drops the current backend, and the next CurrentRegistryBackend call chooses one
// from VELMARIS_REGISTRY: a memory store when it is unset, a file store on the named path when it
// is set.
TEST(RegistryBackendSwitchTest, ReturnsThePreviousAndChoosesTheDefault) {
  const std::shared_ptr<velmaris::RegistryBackend> original =
      velmaris::SetRegistryBackend(nullptr);
  // The text is copied because setenv and unsetenv may invalidate the pointer getenv returned.
  // Afterwards saved_env serves as a null test that tells an unset variable from an empty one.
  const char* saved_env = std::getenv("VELMARIS_REGISTRY");
  const std::string saved = saved_env != nullptr ? saved_env : "";

  ::unsetenv("VELMARIS_REGISTRY");
  std::shared_ptr<velmaris::RegistryBackend> chosen =
      velmaris::CurrentRegistryBackend();
  ASSERT_NE(chosen, nullptr);
  EXPECT_NE(dynamic_cast<velmaris::MemoryRegistry*>(chosen.get()), nullptr);
  EXPECT_EQ(velmaris::CurrentRegistryBackend(), chosen);

  ::setenv("VELMARIS_REGISTRY", "/nonexistent/velmaris.reg", 1);
  // Null has to be installed again after the variable changes, so that the memory store already
  // chosen is dropped and a new choice is made.
  EXPECT_EQ(velmaris::SetRegistryBackend(nullptr), chosen);
  chosen = velmaris::CurrentRegistryBackend();
  auto* file = dynamic_cast<velmaris::FileRegistry*>(chosen.get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Path(), "/nonexistent/velmaris.reg");

  auto mine = std::make_shared<velmaris::MemoryRegistry>();
  EXPECT_EQ(velmaris::SetRegistryBackend(mine), chosen);
  EXPECT_EQ(velmaris::CurrentRegistryBackend(), mine);

  // Switching from several threads at once is safe.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) {
        auto backend = std::make_shared<velmaris::MemoryRegistry>();
        velmaris::SetRegistryBackend(backend);
        // Another thread may install its own store between the two calls, so the check asks for
        // some backend and not for this thread's.
        EXPECT_NE(velmaris::CurrentRegistryBackend(), nullptr);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  if (saved_env != nullptr) {
    ::setenv("VELMARIS_REGISTRY", saved.c_str(), 1);
  } else {
    ::unsetenv("VELMARIS_REGISTRY");
  }
  velmaris::SetRegistryBackend(original);
}

TEST_F(FileRegistryTest, ConcurrentWritersLoseNothing) {
  WriteFile("REGEDIT4\n; shared by several writers\n");
  constexpr int kCount = 40;
  std::vector<pid_t> children;
  // The processes are forked before the threads start: a child holds a copy of the forking thread
  // alone, and a lock held by another thread would stay locked in it.
  for (int p = 0; p < 2; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A failed expectation in the child marks the child's copy of the test state, so the result
      // travels back as the exit status. _exit also keeps the child from running the fixture's
      // teardown and the tests that follow.
      WriteMany(m_Path, "process" + std::to_string(p), kCount);
      ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    children.push_back(pid);
  }
  std::thread a(WriteMany, m_Path, std::string("threadA"), kCount);
  std::thread b(WriteMany, m_Path, std::string("threadB"), kCount);
  a.join();
  b.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  velmaris::FileRegistry registry(m_Path);
  const std::vector<velmaris::RegistryEntry> entries = registry.List();
  // Four writers with 40 values each make 160 entries; an update overwritten by another writer
  // would lower the count.
  EXPECT_EQ(entries.size(), 4u * kCount) << registry.LastError();
  for (const char* who : {"process0", "process1", "threadA", "threadB"}) {
    for (int i = 0; i < kCount; ++i) {
      velmaris::RegistryValue value;
      EXPECT_TRUE(registry.Get(std::string("Writers\\") + who,
                               "v" + std::to_string(i), &value))
          << who << " " << i;
      EXPECT_EQ(value.m_Dword, static_cast<std::uint32_t>(i));
    }
  }
  // Searching backwards from position 0 can match at the very start alone, so this checks that the
  // header and the comment still open the file.
  EXPECT_EQ(ReadFile().rfind("REGEDIT4\n; shared by several writers\n", 0), 0u);
  EXPECT_TRUE(Strays().empty());
}

}  // namespace
