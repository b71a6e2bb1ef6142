// Audited edits killed (SIGKILL; TerminateProcess on Windows) at 200 moments
// spread over a whole run of `lcmethod set` on a method with an audit
// trail: after each, verify
// explains the state (whole, or the last recorded edit did not reach the
// file), no record claims a change the file does not hold without verify
// saying so, and the next edit continues the chain.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

constexpr char kRunTime[] = "VelMarisPumpInitialConditions/RunTime=";

TEST(AuditKillTest, EveryKilledEditLeavesAStateVerifyExplains) {
  ScratchFolder folder;
  const std::string method = folder.File("m.vmm");
  // A method of some thousand rows, so that an edit takes long enough to be
  // hit anywhere.
  const std::string seed = folder.File("seed.vmm");
  ASSERT_EQ(RunTool({"new", seed}).m_Status, 0);
  ASSERT_EQ(RunTool({"gradient", seed, "add", "time=1", "B=5"}).m_Status, 0);
  const std::string json = RunTool({"show", "--json", seed}).m_Out;
  const std::size_t row_begin = json.find('{', json.find("\"Gradient Array\": ["));
  const std::size_t row_end = json.find('}', row_begin) + 1;
  const std::string row = json.substr(row_begin, row_end - row_begin);
  std::string rows;
  for (int i = 0; i < 5000; ++i) rows += (i > 0 ? "," : "") + row;
  const std::string large_json = folder.File("large.json");
  ASSERT_TRUE(WriteBytes(large_json, json.substr(0, row_begin) + rows + json.substr(row_end)));
  ASSERT_EQ(RunTool({"import", large_json, method}).m_Status, 0);
  ASSERT_EQ(RunTool({"audit", "start", method, "--reason", "kill test"}).m_Status, 0);

  // The fastest of a few edits: on a loaded machine (or under Wine, where a
  // process start varies most) a mean would spread the kills past most
  // edits' end. Measured again every few rounds: the load beside the test
  // changes while it runs, and an edit that got twice as fast would see
  // most kills land after its end.
  auto fastest_edit_us = [&](int edits) {
    long fastest = -1;
    for (int i = 0; i < edits; ++i) {
      const auto started = std::chrono::steady_clock::now();
      const ToolRun timed =
          RunTool({"set", method, kRunTime + std::to_string(i), "--reason", "timing"});
      EXPECT_EQ(timed.m_Status, 0) << timed.m_Err;
      const long us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - started)
                                            .count());
      if (fastest < 0 || us < fastest) fastest = us;
    }
    return fastest;
  };
  long edit_us = fastest_edit_us(5);

  int killed = 0;
  int unfinished = 0;
  for (int round = 0; round < 200; ++round) {
    // After the edit that continues the chain, so that the timing edits
    // start from a whole state.
    if (round > 0 && round % 20 == 0) edit_us = fastest_edit_us(2);
    const std::string value = std::to_string(100 + round);
    StartedTool tool({"set", method, kRunTime + value, "--reason", "round " + value});
    ASSERT_TRUE(tool.Started());
    // Spread over the whole edit and a little past it.
    std::this_thread::sleep_for(std::chrono::microseconds(edit_us * round / 180));
    killed += tool.Kill() ? 1 : 0;

    ToolRun verify = RunTool({"verify", "--json", method});
    const nlohmann::json verdict = nlohmann::json::parse(verify.m_Out);
    if (verify.m_Status == 0) {
      EXPECT_EQ(verdict["ok"], true);
    } else {
      // The only state a kill may leave besides a whole one.
      ASSERT_EQ(verify.m_Status, 1) << verify.m_Out << verify.m_Err;
      EXPECT_NE(verdict["reason"].get<std::string>().find(
                    "the last recorded edit did not reach the file"),
                std::string::npos)
          << "round " << round << ": " << verify.m_Out;
      ++unfinished;
    }
    // Every record's "after" is held by the file, or verify said otherwise
    // for the last one only: the history ends at the file's fingerprint or
    // one record past it.
    const nlohmann::json records =
        nlohmann::json::parse(RunTool({"history", "--json", method}).m_Out);
    const std::string fingerprint = verdict["fingerprint"];
    const nlohmann::json& last = records.back();
    EXPECT_TRUE(last["after"] == fingerprint || last["before"] == fingerprint)
        << "round " << round;
    // The next edit continues the chain, now and then, so that resumed
    // edits are among the records.
    if (round % 4 == 3) {
      ToolRun edit = RunTool({"set", method, std::string(kRunTime) + "1", "--reason", "after a kill"});
      ASSERT_EQ(edit.m_Status, 0) << edit.m_Err;
      ASSERT_EQ(RunTool({"verify", method}).m_Status, 0) << "round " << round;
    }
  }
  ToolRun edit = RunTool({"set", method, std::string(kRunTime) + "2", "--reason", "last"});
  ASSERT_EQ(edit.m_Status, 0) << edit.m_Err;
  ToolRun verify = RunTool({"verify", method});
  EXPECT_EQ(verify.m_Status, 0) << verify.m_Out;
  std::cout << "[ killed ] " << killed << " of 200 edits killed, " << unfinished
            << " left a record the file did not reach (edit " << edit_us << " us)\n";
  EXPECT_GT(killed, 100);
}

}  // namespace
