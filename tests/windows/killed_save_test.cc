// Saves cut short by TerminateProcess, as when a host is ended from the task
// manager or the machine shuts it down: whenever the saver dies, the method
// file is one whole method, the old or the new, and loads.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"
#include "tests/windows/win32_process.h"

namespace {

std::string SaveLoopProgram() {
  const std::string self = win32_test::ThisProgram();
  return self.substr(0, self.find_last_of('\\') + 1) + "windows_save_loop.exe";
}

class KilledSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Previous = velmaris::SetRegistryBackend(
        std::make_shared<velmaris::MemoryRegistry>());
    m_A = sample_methods::Default();
    m_B = sample_methods::Edited(200);
    m_Dir = m_Folder.NativePath();
    m_Target = m_Dir + "\\method.vmm";
  }
  void TearDown() override { velmaris::SetRegistryBackend(m_Previous); }

  // What a killed saver left beside the target: its temporary, the old
  // file's second name. Removed so that each round starts alike.
  int RemoveLeftovers() {
    int count = 0;
    for (const std::string& name : m_Folder.Names()) {
      if (name == "method.vmm") continue;
      ++count;
      DeleteFileA((m_Dir + "\\" + name).c_str());
    }
    return count;
  }

  // 'A' or 'B' for the method the target holds, '?' for anything else.
  char LoadTarget() {
    CVelMarisMethod loaded;
    if (loaded.GetMethodFromDiskFile(m_Target) != 1) return '?';
    if (loaded == m_A) return 'A';
    if (loaded == m_B) return 'B';
    return '?';
  }

  // Starts a saver and waits until it has replaced the target at least
  // once (its first save is of B).
  HANDLE StartSaver() {
    const std::string command = win32_test::Quote(SaveLoopProgram()) + " " +
                                win32_test::Quote(m_Target);
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The saver shares this program's console: a console of its own would
    // be one more process (conhost) that outlives it under Wine.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
      ADD_FAILURE() << "cannot start " << command << ": " << GetLastError();
      return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
  }

  static void Kill(HANDLE process) {
    TerminateProcess(process, 9);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
  }

  bool WaitForB() {
    for (int i = 0; i < 1000; ++i) {
      if (LoadTarget() == 'B') return true;
      Sleep(10);
    }
    return false;
  }

  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
  CVelMarisMethod m_A;
  CVelMarisMethod m_B;
  test_support::ScratchFolder m_Folder;
  std::string m_Dir;  // the folder with backslashes, as Win32 paths are
  std::string m_Target;
};

TEST_F(KilledSaveTest, KilledSaverNeverLeavesADamagedFile) {
  ASSERT_EQ(m_A.PutMethodToDiskFile(m_Target), 1);
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> delay_ms(0, 30);
  constexpr int kKills = 25;
  int leftovers = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    HANDLE saver = StartSaver();
    ASSERT_NE(saver, nullptr);
    // Only once it is saving does a kill land in the middle of the work.
    const bool saving = WaitForB();
    Sleep(static_cast<DWORD>(delay_ms(random)));
    Kill(saver);
    ASSERT_TRUE(saving) << "the saver never saved";
    ASSERT_NE(LoadTarget(), '?') << "after kill " << kill;
    leftovers += RemoveLeftovers();
    ASSERT_EQ(m_A.PutMethodToDiskFile(m_Target), 1);
  }
  RecordProperty("leftover_names", leftovers);
}

// What killed savers leave (a temporary, the old file's second name) is
// removed by the next save of the same target, once their process is gone.
TEST_F(KilledSaveTest, TheNextSaveRemovesWhatKilledSaversLeft) {
  ASSERT_EQ(m_A.PutMethodToDiskFile(m_Target), 1);
  std::mt19937 random(1225);
  std::uniform_int_distribution<int> delay_ms(0, 30);
  std::size_t left = 0;
  for (int kill = 0; kill < 10 && left == 0; ++kill) {
    HANDLE saver = StartSaver();
    ASSERT_NE(saver, nullptr);
    const bool saving = WaitForB();
    Sleep(static_cast<DWORD>(delay_ms(random)));
    Kill(saver);
    ASSERT_TRUE(saving) << "the saver never saved";
    left = m_Folder.Names().size() - 1;
  }
  RecordProperty("leftover_names", static_cast<int>(left));
  ASSERT_GT(left, 0u) << "no kill fell inside a save";
  ASSERT_EQ(m_A.PutMethodToDiskFile(m_Target), 1);
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
}

TEST_F(KilledSaveTest, TwoSaversKilledAtOnceLeaveOneWholeMethod) {
  std::mt19937 random(1222);
  std::uniform_int_distribution<int> delay_ms(0, 30);
  for (int round = 0; round < 10; ++round) {
    HANDLE first = StartSaver();
    HANDLE second = StartSaver();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const bool saving = WaitForB();
    Sleep(static_cast<DWORD>(delay_ms(random)));
    Kill(first);
    Kill(second);
    ASSERT_TRUE(saving) << "the savers never saved";
    ASSERT_NE(LoadTarget(), '?') << "after round " << round;
    RemoveLeftovers();
  }
}

}  // namespace
