// Saves that other processes interrupt or race: a child saving two methods
// in turn, killed with SIGKILL at random moments; two children saving to one
// path at once while the parent keeps loading it; two children writing the
// configuration file at once. The file on disk must always be a whole one.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/file_registry.h"
#include "method/velmaris_method.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

void SleepMicroseconds(long us) {
  struct timespec delay = {us / 1000000, (us % 1000000) * 1000};
  while (::nanosleep(&delay, &delay) != 0) {
  }
}

bool Exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest()
      : m_Target(m_Scratch.File("method.vmm")),
        m_A(sample_methods::Edited(3)),
        m_B(sample_methods::Edited(60)),
        m_ABytes(sample_methods::StoredBytes(m_A)),
        m_BBytes(sample_methods::StoredBytes(m_B)) {}

  // 'A', 'B', or '?' when the file does not load or loads as neither.
  char LoadTarget() {
    CVelMarisMethod loaded;
    if (loaded.GetMethodFromDiskFile(m_Target) != 1) return '?';
    const std::vector<unsigned char> bytes = sample_methods::StoredBytes(loaded);
    if (bytes == m_ABytes) return 'A';
    if (bytes == m_BBytes) return 'B';
    return '?';
  }

  reliability::RegistryScope m_Registry;
  test_support::ScratchFolder m_Scratch;
  std::string m_Target;
  CVelMarisMethod m_A;
  CVelMarisMethod m_B;
  std::vector<unsigned char> m_ABytes;
  std::vector<unsigned char> m_BBytes;
};

TEST_F(ProcessTest, KilledSaverNeverLeavesDamagedFile) {
  ASSERT_EQ(m_A.PutMethodToDiskFile(m_Target), 1);
  // The kills must fall anywhere in the first few saves, however long a
  // save takes on this disk (its fsyncs) and under this build (sanitizers).
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(m_A.PutMethodToDiskFile(m_Target), 1);
  const long save_us = static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - started)
          .count() /
      4);
  std::mt19937 random(20261222);
  std::uniform_int_distribution<long> delay_us(0, std::max(4000L, 4 * save_us));
  constexpr int kKills = 400;
  int as_b = 0;
  int leftovers = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (unsigned i = 0;; ++i) {
        (void)(i % 2 == 0 ? m_B : m_A).PutMethodToDiskFile(m_Target);
      }
    }
    SleepMicroseconds(delay_us(random));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    const char loaded = LoadTarget();
    ASSERT_NE(loaded, '?') << "after kill " << kill;
    if (loaded == 'B') ++as_b;
    // A killed save leaves its temporary (and the old file's second name);
    // clear them so that each round starts alike.
    for (const std::string& name : m_Scratch.Names()) {
      if (name != "method.vmm") {
        ++leftovers;
        std::filesystem::remove(m_Scratch.File(name));
      }
    }
  }
  RecordProperty("kills", kKills);
  RecordProperty("loaded_b", as_b);
  RecordProperty("leftover_names", leftovers);
  // The kills did land in the middle of the work, not only before it.
  EXPECT_GT(as_b, 0);
}

// The first save of a file, killed: afterwards there is no file yet or a
// whole one, never a part of one.
TEST_F(ProcessTest, KilledFirstSaveLeavesNothingOrWholeFile) {
  std::mt19937 random(77);
  std::uniform_int_distribution<long> delay_us(0, 3000);
  constexpr int kKills = 100;
  int whole = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    for (const std::string& name : m_Scratch.Names()) {
      std::filesystem::remove(m_Scratch.File(name));
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      (void)m_B.PutMethodToDiskFile(m_Target);
      ::pause();
      ::_exit(0);
    }
    SleepMicroseconds(delay_us(random));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (!std::filesystem::exists(m_Target)) continue;
    ASSERT_EQ(LoadTarget(), 'B') << "after kill " << kill;
    ++whole;
  }
  RecordProperty("kills", kKills);
  RecordProperty("whole_files", whole);
}

TEST_F(ProcessTest, TwoSaversAtOnce) {
  ASSERT_EQ(m_A.PutMethodToDiskFile(m_Target), 1);
  constexpr int kSaves = 150;
  std::vector<pid_t> children;
  for (CVelMarisMethod* method : {&m_A, &m_B}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failed = 0;
      for (int i = 0; i < kSaves; ++i) {
        if (method->PutMethodToDiskFile(m_Target) != 1) ++failed;
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  std::vector<int> statuses(children.size(), -1);
  std::size_t running = children.size();
  int loads = 0;
  int bad = 0;
  while (running > 0) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      if (statuses[i] < 0 && ::waitpid(children[i], &status, WNOHANG) == children[i]) {
        statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 256;
        --running;
      }
    }
    ++loads;
    if (LoadTarget() == '?') ++bad;
  }
  EXPECT_EQ(statuses, (std::vector<int>{0, 0})) << "a child's save failed";
  EXPECT_EQ(bad, 0) << "of " << loads << " loads while saving";
  EXPECT_NE(LoadTarget(), '?');
  EXPECT_EQ(m_Scratch.Names(), std::vector<std::string>{"method.vmm"});
}

TEST_F(ProcessTest, TwoConfigurationWritersLoseNoValue) {
  const std::string path = m_Scratch.File("configuration.reg");
  test_support::WriteBytes(path, "REGEDIT4\n\n; kept\n");
  const std::string key = "Inlets\\InletKernel\\VelMarisControl\\Configuration";
  constexpr int kValues = 60;
  std::vector<pid_t> children;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      velmaris::FileRegistry registry(path);
      int failed = 0;
      for (int i = 0; i < kValues; ++i) {
        const std::string name = "W" + std::to_string(writer) + "-" + std::to_string(i);
        if (!registry.Set(key, name,
                          velmaris::RegistryValue::Dword(
                              static_cast<std::uint32_t>(i)))) {
          ++failed;
        }
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) EXPECT_TRUE(Exited(pid));

  velmaris::FileRegistry registry(path);
  int missing = 0;
  for (int writer = 0; writer < 2; ++writer) {
    for (int i = 0; i < kValues; ++i) {
      velmaris::RegistryValue value;
      const std::string name = "W" + std::to_string(writer) + "-" + std::to_string(i);
      if (!registry.Get(key, name, &value) ||
          value.m_Dword != static_cast<std::uint32_t>(i)) {
        ++missing;
      }
    }
  }
  EXPECT_EQ(missing, 0) << registry.LastError();
  EXPECT_NE(test_support::ReadBytes(path).find("; kept\n"), std::string::npos);
}

TEST_F(ProcessTest, KilledConfigurationWriterLeavesWholeFile) {
  const std::string path = m_Scratch.File("configuration.reg");
  const std::string key = "Inlets\\InletKernel\\VelMarisControl\\Configuration";
  {
    velmaris::FileRegistry registry(path);
    ASSERT_TRUE(
        registry.Set(key, "Sampler Type",
                     velmaris::RegistryValue::String("TAVIK Carousel")));
  }
  // As for the saver: the kills must fall among the first writes however
  // long a write takes here, or no write would ever finish on a busy disk.
  const auto started = std::chrono::steady_clock::now();
  {
    velmaris::FileRegistry registry(path);
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(registry.Set(key, "Counter", velmaris::RegistryValue::Dword(0)));
    }
  }
  const long write_us = static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - started)
          .count() /
      4);
  std::mt19937 random(1222);
  std::uniform_int_distribution<long> delay_us(0, std::max(3000L, 4 * write_us));
  constexpr int kKills = 100;
  std::uint32_t last_seen = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      velmaris::FileRegistry registry(path);
      for (std::uint32_t i = 1;; ++i) {
        (void)registry.Set(key, "Counter",
                           velmaris::RegistryValue::Dword(i + 1000u * kill));
      }
    }
    SleepMicroseconds(delay_us(random));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    velmaris::FileRegistry registry(path);
    velmaris::RegistryValue kept;
    ASSERT_TRUE(registry.Get(key, "Sampler Type", &kept))
        << "after kill " << kill << ": " << registry.LastError();
    EXPECT_EQ(kept.m_Text, "TAVIK Carousel");
    velmaris::RegistryValue counter;
    if (registry.Get(key, "Counter", &counter)) last_seen = counter.m_Dword;
  }
  RecordProperty("kills", kKills);
  // 0 is what the timing writes left; a killed writer writes 1 and up.
  EXPECT_NE(last_seen, 0u);
}

}  // namespace
