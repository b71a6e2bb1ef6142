// Faults on the road of a published gradient that a lab meets at once:
// an export that import would refuse, a missing folder to clean, a method
// file named -, the lower-case spellings of NaN and Infinity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

class SmallRefusalsTest : public ::testing::Test {
 protected:
  // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand in a
  // function that returns a string. A failed `new` is recorded and the test goes on with the path.
  std::string NewMethod(const std::string& name) {
    const std::string path = m_Folder.File(name);
    EXPECT_EQ(RunTool({"new", path}).m_Status, 0);
    return path;
  }
  ScratchFolder m_Folder;
};

TEST_F(SmallRefusalsTest, ExportNamesTheRowImportWouldRefuseAndWritesNothing) {
  struct Case {
    const char* m_Name;
    std::vector<std::string> m_Set;  // after `set FILE`
    std::string m_Error;             // after "lcmethod: gradient export: "
  };
  const std::string row = "VelMarisPumpGradient/Gradient Table/Gradient Array/";
  const Case cases[] = {
      {"a NaN time", {row + "1/Gradient Time=nan"},
       "row 1: line 3, column 1 (t [min]): \"nan\" is not a finite number"},
      {"an infinite flow", {row + "0/Gradient Flow=-Infinity"},
       "row 0: line 2, column 6 (flow rate [ml/min]): \"-inf\" is not a finite number"},
      {"three rows at one time",
       {row + "1/Gradient Time=0", row + "2/Gradient Time=0"},
       "row 2: line 4, column 1 (t [min]): lines 2, 3 and 4 are all at time 0; a step is "
       "two rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Name);
    const std::string method = NewMethod(std::string(c.m_Name) + ".vmm");
    // Three rows at distinct times, since the paths in m_Set address rows by index, up to row 2;
    // ASSERT stops the test when a row could not be added.
    for (const char* time : {"time=0", "time=1", "time=2"}) {
      ASSERT_EQ(RunTool({"gradient", method, "add", time}).m_Status, 0);
    }
    std::vector<std::string> set = {"set", method};
    set.insert(set.end(), c.m_Set.begin(), c.m_Set.end());
    // `set` has to take these values with status 0, or the export below would have nothing to
    // refuse.
    ASSERT_EQ(RunTool(set).m_Status, 0);
    const std::string out = m_Folder.File(std::string(c.m_Name) + ".tsv");
    ToolRun run = RunTool({"gradient", method, "export", "-o", out});
    EXPECT_EQ(run.m_Status, 3);
    EXPECT_EQ(run.m_Err, "lcmethod: gradient export: " + c.m_Error +
                             " (gradient import would refuse the table); nothing written "
                             "(--force writes it)\n");
    // Checked before the --force run further down, which creates this same path.
    EXPECT_FALSE(Exists(out));
    // Without -o the table goes to standard output, so empty output shows that no rows were
    // printed before the refusal.
    run = RunTool({"gradient", method, "export"});
    EXPECT_EQ(run.m_Status, 3);
    EXPECT_EQ(run.m_Out, "");
    // --force writes it and says so.
    run = RunTool({"gradient", method, "export", "-o", out, "--force"});
    EXPECT_EQ(run.m_Status, 0);
    EXPECT_EQ(run.m_Err, "lcmethod: warning: gradient export: " + c.m_Error +
                             " (gradient import would refuse the table)\n");
    EXPECT_TRUE(Exists(out));
  }
  // An empty timetable exports its header, as always.
  const std::string empty = NewMethod("empty.vmm");
  ToolRun run = RunTool({"gradient", empty, "export"});
  EXPECT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(run.m_Out, "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\n");
}

TEST_F(SmallRefusalsTest, CleanOfAFolderThatIsNotThereIsAnError) {
  const std::string missing = m_Folder.File("no-such-folder");
  ToolRun run = RunTool({"clean", missing});
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_EQ(run.m_Out, "");
  EXPECT_EQ(run.m_Err, "lcmethod: " + missing + ": cannot open: No such file or directory\n");
  // A folder with nothing to clean succeeds, so the error above comes from the missing folder and
  // not from an empty result.
  run = RunTool({"clean", m_Folder.File("")});
  EXPECT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(run.m_Out, "nothing left by interrupted saves\n");
}

TEST_F(SmallRefusalsTest, NewRefusesAFileNamedDash) {
  const std::string folder = m_Folder.File("");
  ToolRun run = RunTool({"new", "-"});
  EXPECT_EQ(run.m_Status, 2);
  EXPECT_EQ(run.m_Err,
            "lcmethod: new: FILE is -, but a method file is not written to standard output; "
            "name the file to create\n");
  // A relative path is looked up in the working directory, which the tool inherits from the test,
  // so a file it had made would be found here.
  EXPECT_FALSE(Exists("-"));
}

TEST_F(SmallRefusalsTest, LowerCaseNonFiniteSpellingsAreTaken) {
  const std::string method = NewMethod("m.vmm");
  // Gives the table a row 0 for `gradient set 0` in the loop.
  ASSERT_EQ(RunTool({"gradient", method, "add", "time=1"}).m_Status, 0);
  const std::string flow = "VelMarisPumpInitialConditions/FlowRate";
  for (const char* spelling : {"nan", "NaN", "infinity", "-infinity", "Infinity"}) {
    SCOPED_TRACE(spelling);
    ToolRun run = RunTool({"set", method, flow + "=" + spelling});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    run = RunTool({"gradient", method, "set", "0", std::string("flow=") + spelling});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
  }
  ToolRun show = RunTool({"show", method});
  // Infinity is the last spelling in the loop and so the value the file still holds.
  EXPECT_NE(show.m_Out.find(flow + ": Infinity\n"), std::string::npos) << show.m_Out;
}

}  // namespace
