// Two lcmethod runs started together on one file, round after round: two
// edits of different values both arrive (the edit lock), and of two runs
// making one new file exactly one succeeds while the other says "already
// exists" and leaves nothing (the no-replace commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/persistence/method_file_lock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// Enough rounds to see a race that loses most rounds without the mends
// many times over, few enough for a Windows build run under Wine.
constexpr int kRounds = 200;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(std::filesystem::u8path(folder), error), end;
       !error && it != end; it.increment(error)) {
    names.insert(it->path().filename().u8string());
  }
  return names;
}

// Runs both argument lists at once.
std::pair<ToolRun, ToolRun> RunTogether(const std::vector<std::string>& a,
                                        const std::vector<std::string>& b) {
  ToolRun first;
  ToolRun second;
  std::thread other([&] { second = RunTool(b); });
  first = RunTool(a);
  other.join();
  return {first, second};
}

class EditRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Base = m_Folder.File("base.vmm");
    ToolRun run = RunTool({"new", m_Base});
    ASSERT_EQ(run.m_Status, 0) << run.m_Err;
    m_BaseBytes = ReadBytes(m_Base);
    std::filesystem::create_directory(std::filesystem::u8path(m_Folder.File("race")));
    m_Target = m_Folder.File("race/m.vmm");
  }

  // What the file holds after `edits` ran one after the other on the base.
  std::string AfterInTurn(const std::vector<std::vector<std::string>>& edits) {
    const std::string path = m_Folder.File("expected.vmm");
    WriteBytes(path, m_BaseBytes);
    for (std::vector<std::string> edit : edits) {
      for (std::string& argument : edit) {
        if (argument == "FILE") argument = path;
      }
      ToolRun run = RunTool(edit);
      EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    }
    return ReadBytes(path);
  }

  std::vector<std::string> On(std::vector<std::string> edit) {
    for (std::string& argument : edit) {
      if (argument == "FILE") argument = m_Target;
    }
    return edit;
  }

  // Both edits race on a fresh copy of the base; every round both must exit
  // 0 and the file must hold both changes.
  void RaceEdits(const std::vector<std::string>& a,
                 const std::vector<std::string>& b) {
    const std::string a_then_b = AfterInTurn({a, b});
    const std::string b_then_a = AfterInTurn({b, a});
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
      WriteBytes(m_Target, m_BaseBytes);
      auto runs = RunTogether(On(a), On(b));
      ASSERT_EQ(runs.first.m_Status, 0) << "round " << round << ": " << runs.first.m_Err;
      ASSERT_EQ(runs.second.m_Status, 0) << "round " << round << ": " << runs.second.m_Err;
      const std::string bytes = ReadBytes(m_Target);
      if (bytes != a_then_b && bytes != b_then_a) ++lost;
      ASSERT_EQ(Names(m_Folder.File("race")), std::set<std::string>{"m.vmm"})
          << "round " << round;
    }
    RecordProperty("rounds", kRounds);
    EXPECT_EQ(lost, 0) << "rounds that lost a change, of " << kRounds;
  }

  // Both runs make the same new file; every round exactly one wins.
  void RaceCreations(const std::vector<std::string>& make,
                     const std::string& expected) {
    int double_wins = 0;
    int no_wins = 0;
    for (int round = 0; round < kRounds; ++round) {
      std::remove(m_Target.c_str());
      auto runs = RunTogether(On(make), On(make));
      const int wins = (runs.first.m_Status == 0) + (runs.second.m_Status == 0);
      if (wins == 2) ++double_wins;
      if (wins == 0) ++no_wins;
      for (const ToolRun* run : {&runs.first, &runs.second}) {
        if (run->m_Status == 0) continue;
        EXPECT_EQ(run->m_Status, 3) << run->m_Err;
        EXPECT_NE(run->m_Err.find("already exists"), std::string::npos) << run->m_Err;
      }
      ASSERT_EQ(ReadBytes(m_Target), expected) << "round " << round;
      ASSERT_EQ(Names(m_Folder.File("race")), std::set<std::string>{"m.vmm"})
          << "round " << round;
    }
    RecordProperty("rounds", kRounds);
    EXPECT_EQ(double_wins, 0) << "rounds in which both runs said they made the file";
    EXPECT_EQ(no_wins, 0);
  }

  ScratchFolder m_Folder;
  std::string m_Base;
  std::string m_BaseBytes;
  std::string m_Target;
};

TEST_F(EditRaceTest, SetAndSetOfDifferentValuesBothArrive) {
  RaceEdits({"set", "FILE", "VelMarisPumpInitialConditions/RunTime=9"},
            {"set", "FILE", "VelMarisUVDetectorMethod/Maximum Output Voltage=12"});
}

TEST_F(EditRaceTest, GradientAddAndAddBothArrive) {
  RaceEdits({"gradient", "FILE", "add", "time=3", "B=30"},
            {"gradient", "FILE", "add", "time=4", "B=40"});
}

TEST_F(EditRaceTest, NewAndNewOfOneFileMakeItOnce) {
  RaceCreations({"new", "FILE"}, m_BaseBytes);
}

TEST_F(EditRaceTest, ImportAndImportOfOneFileMakeItOnce) {
  ToolRun json = RunTool({"show", "--json", m_Base});
  ASSERT_EQ(json.m_Status, 0) << json.m_Err;
  const std::string json_path = m_Folder.File("m.json");
  WriteBytes(json_path, json.m_Out);
  RaceCreations({"import", json_path, "FILE"}, m_BaseBytes);
}

// Another editor holds the lock for longer than this one waits: the edit is
// refused with exit 3 and the file is left as it was.
TEST_F(EditRaceTest, AnEditThatCannotGetTheLockInTimeChangesNothing) {
  WriteBytes(m_Target, m_BaseBytes);
  velmaris::MethodFileLock holder;
  ASSERT_EQ(holder.Lock(m_Target), velmaris::MethodFileLock::Result::kLocked)
      << holder.Error();
  for (const std::vector<std::string>& edit :
       {std::vector<std::string>{"set", m_Target, "VelMarisPumpInitialConditions/RunTime=9"},
        std::vector<std::string>{"gradient", m_Target, "add", "time=3"},
        std::vector<std::string>{"gradient", m_Target, "delete", "index=0"}}) {
    ToolRun run = RunTool(edit, std::string(), {{"LCMETHOD_LOCK_WAIT_MS", "300"}});
    EXPECT_EQ(run.m_Status, 3) << edit[0];
    EXPECT_EQ(run.m_Err, "lcmethod: " + m_Target + ": locked by another edit (waited 0.3 s)\n");
    EXPECT_TRUE(run.m_Out.empty());
  }
  EXPECT_EQ(ReadBytes(m_Target), m_BaseBytes);
  holder.Unlock();
  ToolRun run = RunTool({"set", m_Target, "VelMarisPumpInitialConditions/RunTime=9"},
                        std::string(), {{"LCMETHOD_LOCK_WAIT_MS", "300"}});
  EXPECT_EQ(run.m_Status, 0) << run.m_Err;
}

}  // namespace
