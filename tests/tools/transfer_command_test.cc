// lcmethod transfer and summary as a lab runs them: the worked examples of
// docs/transfer.md, a transfer there and back, and what bad input leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;

class TransferCommandTest : public ::testing::Test {
 protected:
  // A failed ASSERT here returns from Run only; the test that called it records the failure and
  // continues.
  void Run(const std::vector<std::string>& arguments) {
    const ToolRun run = RunTool(arguments);
    ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  }

  // 1.0 ml/min, 5 to 95 % B over `gradient` minutes, 20 min, 10 ul.
  std::string Method(const std::string& name, const std::string& gradient = "15") {
    const std::string path = m_Folder.File(name);
    Run({"new", path});
    Run({"gradient", path, "add", "time=0", "B=5", "flow=1.0"});
    Run({"gradient", path, "add", "time=" + gradient, "B=95", "flow=1.0"});
    // The flow, run time and injection volume lie outside the gradient table, so they are set
    // apart from its rows; a transfer scales both.
    Run({"set", path, "VelMarisPumpInitialConditions/FlowRate=1.0",
         "VelMarisPumpInitialConditions/RunTime=20",
         "TavikSamplerInitialCons/InjectionVolume=10"});
    return path;
  }

  ScratchFolder m_Folder;
};

TEST_F(TransferCommandTest, TheWorkedExamplesAsTheToolReportsThem) {
  const std::string method = Method("hplc.vmm");
  const std::string out = m_Folder.File("uhplc.vmm");
  const ToolRun run =
      RunTool({"transfer", method, "--from", "150x4.6/5", "--to", "100x2.1/3.5", "-o", out});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // The factors follow from the two columns. Flow: (2.1/4.6)² x 5/3.5 = 0.29773. Injection volume:
  // (2.1/4.6)² x 100/150 = 0.13894. Time is the volume factor over the flow factor,
  // 0.13894/0.29773 = 0.46667, which takes 15 min to 7 min. L/dp goes from 150 mm/5 um = 30000 to
  // 100 mm/3.5 um = 28571.
  EXPECT_NE(run.m_Out.find("  flow 0.29773 = "), std::string::npos) << run.m_Out;
  EXPECT_NE(run.m_Out.find("  time 0.46667 = "), std::string::npos);
  EXPECT_NE(run.m_Out.find("  injection volume 0.13894 = "), std::string::npos);
  EXPECT_NE(run.m_Out.find("  row 1 Gradient Time 15.0 \xE2\x86\x92 7.0 min\n"),
            std::string::npos);
  EXPECT_NE(run.m_Out.find("L/dp: 30000 \xE2\x86\x92 28571 (-4.76 %)"), std::string::npos);
  EXPECT_NE(run.m_Out.find("verdict: within the allowed adjustments\n"), std::string::npos);

  const std::string long_column = Method("long.vmm", "10");
  const std::string by_hand = m_Folder.File("by_hand.vmm");
  const ToolRun json = RunTool({"transfer", long_column, "--from", "250x4.6/5", "--to",
                                "50x2.1/5", "--flow", "0.2", "-o", by_hand, "--json"});
  // Status 1 goes with a transfer outside the allowed adjustments; the JSON report is still
  // complete enough to parse and says allowed is false.
  EXPECT_EQ(json.m_Status, 1) << json.m_Err;
  const nlohmann::json report = nlohmann::json::parse(json.m_Out);
  EXPECT_EQ(report["allowed"], false);
  // The expectations sit inside loops over the report, so a report without the entry would pass
  // unnoticed; this flag and flow_checked make a missing entry fail.
  bool gradient_end = false;
  for (const auto& change : report["changes"]) {
    if (change["label"] == "row 1 Gradient Time") {
      // The volume factor is (2.1/4.6)² x 50/250 = 0.04168 and the given flow makes the flow
      // factor 0.2, so time scales by 0.2084 and 10 min becomes 2.084 min. The tolerance is 0.1 %.
      EXPECT_NEAR(change["new"].get<double>(), 2.084, 2.084e-3);
      gradient_end = true;
    }
  }
  EXPECT_TRUE(gradient_end);
  bool flow_checked = false;
  for (const auto& check : report["checks"]) {
    if (check["name"] == "flow") {
      EXPECT_EQ(check["verdict"], "outside");
      EXPECT_EQ(check["reason"], "the flow is outside the allowed adjustment for a gradient method");
      flow_checked = true;
    }
  }
  EXPECT_TRUE(flow_checked);
}

TEST_F(TransferCommandTest, ThereAndBackDiffersOnlyByFloatRounding) {
  const std::string method = Method("a.vmm");
  // 3.3, 0.7 and 7.3 have no exact binary form, so rounding has a chance to show on the way there
  // and back.
  Run({"gradient", method, "add", "time=3.3", "B=17", "flow=0.7"});
  Run({"set", method, "VelMarisPumpInitialConditions/FlowRate=0.7",
       "TavikSamplerInitialCons/InjectionVolume=7.3"});
  const std::string there = m_Folder.File("b.vmm");
  const std::string back = m_Folder.File("a2.vmm");
  Run({"transfer", method, "--from", "150x4.6/5", "--to", "100x2.1/2.7spp", "-o", there});
  Run({"transfer", there, "--from", "100x2.1/2.7spp", "--to", "150x4.6/5", "-o", back});
  const ToolRun diff = RunTool({"diff", method, back});
  // Any status but 2 goes on, because the two files may differ; the loop then judges each
  // difference, and an empty diff leaves it nothing to check.
  ASSERT_NE(diff.m_Status, 2) << diff.m_Err;
  std::istringstream lines(diff.m_Out);
  std::string line;
  while (std::getline(lines, line)) {
    // "component/field: old -> new", only for the values a transfer scales.
    const bool scaled = line.find("/Gradient Time: ") != std::string::npos ||
                        line.find("/Gradient Flow: ") != std::string::npos ||
                        line.find("/FlowRate: ") != std::string::npos ||
                        line.find("/RunTime: ") != std::string::npos ||
                        line.find("/InjectionVolume: ") != std::string::npos;
    EXPECT_TRUE(scaled) << line;
    // In "/RunTime: 20 → 21" the colon is at 8 and the arrow's leading space at 12, so the old
    // value starts at 10 and has 12 - 8 - 2 = 2 characters. The arrow is three bytes in UTF-8,
    // five with its spaces, hence the + 5 for the new value.
    const std::size_t colon = line.rfind(": ");
    const std::size_t arrow = line.find(" \xE2\x86\x92 ", colon);
    ASSERT_NE(arrow, std::string::npos) << line;
    const double old_value = std::stod(line.substr(colon + 2, arrow - colon - 2));
    const double new_value = std::stod(line.substr(arrow + 5));
    // The bound is relative, about two steps of a 32-bit float: 7.3 may move by 1.8e-6, while an
    // old value of 0 has to come back as exactly 0.
    EXPECT_LE(std::fabs(new_value - old_value), std::fabs(old_value) * 2.5e-7) << line;
  }
}

TEST_F(TransferCommandTest, BadInputWritesNothing) {
  const std::string method = Method("m.vmm");
  const std::string before = ReadBytes(method);
  const std::string out = m_Folder.File("out.vmm");
  // Status 2 goes with arguments that are wrong in themselves. The last case names two acceptable
  // columns and fails with 3 on the result: the volume factor is (0.05/4.6)² x 10/250, about
  // 4.7e-6, which would leave about 0.00005 ul of the 10 ul injection.
  const struct {
    std::vector<std::string> m_Arguments;
    int m_Status;
    const char* m_Message;
  } cases[] = {
      {{"--from", "150x4.6", "--to", "100x2.1/3.5"}, 2, "transfer: --from: \"150x4.6\" is not a column"},
      {{"--from", "150x4.6/5", "--to", "100x0/3.5"}, 2,
       "transfer: --to: inner diameter 0 mm is outside 0.05 to 50 mm"},
      {{"--from", "150x4.6/5", "--to", "100x2.1/3.5", "--dwell-from", "1"}, 2,
       "transfer: --dwell-from without --dwell-to"},
      {{"--from", "150x4.6/5", "--to", "100x2.1/3.5", "--flow", "0"}, 2,
       "transfer: --flow: 0 is not a flow"},
      {{"--from", "150x4.6/5", "--to", "100x2.1/3.5", "--flow", "fast"}, 2,
       "--flow: \"fast\" is not a number"},
      {{"--from", "250x4.6/5", "--to", "10x0.05/5"}, 3, ": transfer: InjectionVolume: "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"transfer", method};
    arguments.insert(arguments.end(), c.m_Arguments.begin(), c.m_Arguments.end());
    // Every case gets the same output path, which has to stay absent through all of them; the
    // first successful transfer after the loop creates it.
    arguments.insert(arguments.end(), {"-o", out});
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, c.m_Status) << c.m_Message << ": " << run.m_Err;
    EXPECT_NE(run.m_Err.find(c.m_Message), std::string::npos) << run.m_Err;
    EXPECT_FALSE(Exists(out)) << c.m_Message;
  }
  // --force permits replacing an existing file, but not the method being read.
  const ToolRun onto_itself = RunTool({"transfer", method, "--from", "150x4.6/5", "--to",
                                       "100x2.1/3.5", "-o", method, "--force"});
  EXPECT_EQ(onto_itself.m_Status, 2);
  EXPECT_EQ(ReadBytes(method), before);

  Run({"transfer", method, "--from", "150x4.6/5", "--to", "100x2.1/3.5", "-o", out});
  const std::string made = ReadBytes(out);
  // The target length changes from 100 to 120 mm so that a write would alter the bytes; repeating
  // the first transfer could not show whether the file was replaced.
  const ToolRun again =
      RunTool({"transfer", method, "--from", "150x4.6/5", "--to", "120x2.1/3.5", "-o", out});
  EXPECT_EQ(again.m_Status, 3);
  EXPECT_EQ(ReadBytes(out), made);
  Run({"transfer", method, "--from", "150x4.6/5", "--to", "120x2.1/3.5", "-o", out, "--force"});
  EXPECT_NE(ReadBytes(out), made);
  EXPECT_EQ(ReadBytes(method), before);
}

TEST_F(TransferCommandTest, SummaryAsTextAndJson) {
  const std::string method = Method("m.vmm");
  const ToolRun text = RunTool({"summary", method, "--injections", "100", "--column",
                                "150x4.6/5", "--dwell", "1"});
  ASSERT_EQ(text.m_Status, 0) << text.m_Err;
  // At 1 ml/min the ramp from 5 to 95 % averages 50 % over 15 min, 7.5 ml of B, and the hold at 95
  // % for the other 5 min adds 4.75 ml: 12.25 ml per injection, 1225 ml for 100. The slope below
  // is 90 % over 15 min, 6 % per minute.
  EXPECT_NE(text.m_Out.find("  B 12.2500  1225.000\n"), std::string::npos) << text.m_Out;
  EXPECT_NE(text.m_Out.find("  0.000 - 15.000 min A -6, B +6\n"), std::string::npos);
  const ToolRun json = RunTool({"summary", method, "--json"});
  ASSERT_EQ(json.m_Status, 0) << json.m_Err;
  const nlohmann::json summary = nlohmann::json::parse(json.m_Out);
  // The method sets only B, with A as the rest, so these two make up the whole volume.
  EXPECT_DOUBLE_EQ(summary["volume"]["A"].get<double>() + summary["volume"]["B"].get<double>(),
                   summary["total_volume"].get<double>());
  // A void fraction above 1 is refused as a bad argument with 2; a method file that is not there
  // gives 3.
  EXPECT_EQ(RunTool({"summary", method, "--void-fraction", "1.5", "--column", "150x4.6/5"})
                .m_Status,
            2);
  EXPECT_EQ(RunTool({"summary", m_Folder.File("none.vmm")}).m_Status, 3);
}

}  // namespace
