// Saves of a large method interrupted by SIGINT, SIGTERM and SIGKILL at
// moments spread over a whole run of `lcmethod set`: the first two take
// their temporary with them and exit 130 and 143; what a SIGKILL leaves is
// removed by the next save of that method.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

constexpr char kRunTime[] = "VelMarisPumpInitialConditions/RunTime=";

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end;
       !error && it != end; it.increment(error)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

void SleepMicroseconds(long us) {
  struct timespec delay = {us / 1000000, (us % 1000000) * 1000};
  while (::nanosleep(&delay, &delay) != 0) {
  }
}

class InterruptedSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Method = m_Folder.File("large.vmm");
    // A method of many rows, made from the JSON of a one-row method.
    const std::string seed = m_Folder.File("seed.vmm");
    ASSERT_EQ(RunTool({"new", seed}).m_Status, 0);
    ASSERT_EQ(RunTool({"gradient", seed, "add", "time=1", "B=5"}).m_Status, 0);
    const std::string json = RunTool({"show", "--json", seed}).m_Out;
    const std::string open = "\"Gradient Array\": [";
    const std::size_t begin = json.find(open);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t row_begin = json.find('{', begin);
    const std::size_t row_end = json.find('}', row_begin) + 1;
    const std::string row = json.substr(row_begin, row_end - row_begin);
    std::string rows;
    for (int i = 0; i < kRows; ++i) {
      if (i > 0) rows += ",";
      rows += row;
    }
    const std::string large = json.substr(0, row_begin) + rows + json.substr(row_end);
    const std::string large_json = m_Folder.File("large.json");
    WriteBytes(large_json, large);
    ToolRun run = RunTool({"import", large_json, m_Method});
    ASSERT_EQ(run.m_Status, 0) << run.m_Err;
    std::filesystem::remove(seed);
    std::filesystem::remove(large_json);
    ASSERT_EQ(Names(m_Folder.Path()), std::set<std::string>{"large.vmm"});

    // How long one edit takes here, so that the signals fall over all of it.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(RunTool({"set", m_Method, kRunTime + std::to_string(i)}).m_Status, 0);
    }
    m_EditUs = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - started)
                   .count() /
               2;
  }

  // Starts an edit and signals it: with `in_save`, once its temporary has
  // appeared, `extra_us` later; otherwise `delay_us` after the start.
  // Returns the wait status; *during_save tells whether a file beside the
  // method was there when the signal was sent.
  int Interrupt(int signal_number, bool in_save, long us, int value,
                bool* during_save) {
    const pid_t pid = StartToolProcess({"set", m_Method, kRunTime + std::to_string(value)});
    EXPECT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    if (in_save) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (Names(m_Folder.Path()).size() < 2 && std::chrono::steady_clock::now() < give_up) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
          ended = true;
          break;
        }
        SleepMicroseconds(100);
      }
    }
    SleepMicroseconds(us);
    *during_save = Names(m_Folder.Path()).size() > 1;
    if (ended) return status;
    ::kill(pid, signal_number);
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
  }

  static constexpr int kRows = 20000;
  ScratchFolder m_Folder;
  std::string m_Method;
  long long m_EditUs = 0;
};

TEST_F(InterruptedSaveTest, SignalledSavesLeaveNothingAndTheNextSaveSweepsWhatKilledOnesLeft) {
  RecordProperty("edit_us", static_cast<int>(m_EditUs));
  constexpr int kRounds = 5;
  int value = 100;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    int in_save = 0;
    for (int k = 0; k < 2 * kRounds; ++k) {
      // Spread over the whole edit, then over its save.
      const bool save_round = k >= kRounds;
      const int j = k % kRounds;
      const long us = save_round ? j * 3000L
                                 : static_cast<long>((j + 0.5) / kRounds * 1.1 *
                                                     static_cast<double>(m_EditUs));
      bool during_save = false;
      const int status = Interrupt(signal_number, save_round, us, ++value, &during_save);
      // Either the edit was done before the signal came, or it ended with
      // the status a shell gives a process that this signal ended. A signal
      // that comes before the tool has set its handlers (while the program
      // is still being loaded, on a busy machine) ends it as it ends any
      // program; no save was under way then.
      if (WIFSIGNALED(status) && WTERMSIG(status) == signal_number && !during_save) {
        ASSERT_EQ(Names(m_Folder.Path()), std::set<std::string>{"large.vmm"}) << k;
        continue;
      }
      ASSERT_TRUE(WIFEXITED(status)) << status;
      const int code = WEXITSTATUS(status);
      ASSERT_TRUE(code == 0 || code == 128 + signal_number) << code;
      if (code != 0 && during_save) ++in_save;
      ASSERT_EQ(Names(m_Folder.Path()), std::set<std::string>{"large.vmm"}) << k;
      ASSERT_EQ(RunTool({"check", m_Method}).m_Status, 0);
    }
    EXPECT_GT(in_save, 0) << "no signal came while a save was under way";
  }

  // What killed edits leave stays until the next save of the method: the
  // kills spread over whole edits come first (an edit that ends sweeps),
  // those inside a save last.
  int killed_in_save = 0;
  for (int k = 2 * kRounds - 1; k >= 0; --k) {
    const bool save_round = k < kRounds;
    const int j = k % kRounds;
    const long us = save_round ? j * 3000L
                               : static_cast<long>((j + 0.5) / kRounds * 1.1 *
                                                   static_cast<double>(m_EditUs));
    bool during_save = false;
    const int status = Interrupt(SIGKILL, save_round, us, ++value, &during_save);
    if (WIFSIGNALED(status) && during_save) ++killed_in_save;
  }
  const std::size_t leftovers = Names(m_Folder.Path()).size() - 1;
  RecordProperty("leftovers", static_cast<int>(leftovers));
  EXPECT_GT(killed_in_save, 0);
  EXPECT_GT(leftovers, 0u) << "no kill fell inside a save";
  ASSERT_EQ(RunTool({"check", m_Method}).m_Status, 0);
  // A check of the folder names them as what they are, not as damage.
  ToolRun check = RunTool({"check", m_Folder.Path()});
  EXPECT_EQ(check.m_Status, 0) << check.m_Out;
  for (const std::string& name : Names(m_Folder.Path())) {
    if (name == "large.vmm") continue;
    EXPECT_NE(check.m_Out.find(m_Folder.File(name)), std::string::npos) << name;
  }
  EXPECT_NE(check.m_Out.find("left by an interrupted save of " + m_Method + ": "),
            std::string::npos)
      << check.m_Out;
  EXPECT_NE(check.m_Out.find("1 file: 1 ok, 0 failed; " + std::to_string(leftovers) +
                             " left by interrupted saves\n"),
            std::string::npos)
      << check.m_Out;

  ToolRun next = RunTool({"set", m_Method, std::string(kRunTime) + "7"});
  ASSERT_EQ(next.m_Status, 0) << next.m_Err;
  EXPECT_EQ(Names(m_Folder.Path()), std::set<std::string>{"large.vmm"});
}

}  // namespace
