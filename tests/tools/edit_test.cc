// Edits through lcmethod that a lab scripts: diff by what is stored, the
// timetable's times, gradient set, config set, and the smaller promises of
// import and show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// Runs lcmethod on files in a scratch folder and checks the exit status, the two output streams
// and, for refused commands, the bytes left on disk. The fixture builds the starting method, with
// or without three timetable rows, and a test then edits it by further runs of the tool, so the
// file is the state that passes from step to step. Two of the case tables go on from what the case
// before stored, so their order matters. In these tests status 1 means that diff found a
// difference, 2 that the arguments were refused, and 3 that reading the input or writing the
// result failed.
const char kArrow[] = " \xE2\x86\x92 ";
// Stored path up to the row index: a test appends the index and the column, as in "1/Gradient
// Time". Wrap it in std::string before adding a literal, since two character arrays cannot be
// added.
const char kRow[] = "VelMarisPumpGradient/Gradient Table/Gradient Array/";

// GoogleTest builds a new fixture object for each test, so names such as m.vmm can be used again
// without one test meeting another's files.
class EditTest : public ::testing::Test {
 protected:
  // Checks with EXPECT because ASSERT needs a function that returns void; if `new` fails the path
  // is still returned and the test goes on.
  std::string NewMethod(const std::string& name) {
    std::string path = m_Folder.File(name);
    ToolRun run = RunTool({"new", path});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    return path;
  }

  // Leaves rows 0, 1 and 2 at 1.0, 5.0 and 9.0 min, which the tests below address by index.
  // RunTime=10 lies past the last row, so no row starts out beyond the stop time.
  std::string WithRows(const std::string& name) {
    std::string path = NewMethod(name);
    // A run long enough for every row, so that only what a test does is
    // found by validation.
    EXPECT_EQ(RunTool({"set", path, "VelMarisPumpInitialConditions/RunTime=10"}).m_Status, 0);
    for (const char* time : {"time=1", "time=5", "time=9"}) {
      EXPECT_EQ(RunTool({"gradient", path, "add", time, "B=30", "flow=0.5"}).m_Status, 0);
    }
    return path;
  }

  ScratchFolder m_Folder;
};

// NaN never equals itself as a number, so a comparison by value would report a difference between
// a file and itself. The comparison has to be of the stored bits.
TEST_F(EditTest, DiffComparesStoredBits) {
  const std::string nan = NewMethod("nan.vmm");
  ASSERT_EQ(RunTool({"set", nan, "VelMarisPumpInitialConditions/FlowRate=NaN"}).m_Status, 0);
  ToolRun itself = RunTool({"diff", nan, nan});
  EXPECT_EQ(itself.m_Status, 0) << itself.m_Out;
  EXPECT_EQ(itself.m_Out, "");

  const std::string other = NewMethod("other.vmm");
  // Still a NaN, but with other payload bits, so a check that merely asks whether both values are
  // NaN would miss the change.
  ASSERT_EQ(RunTool({"set", other, "VelMarisPumpInitialConditions/FlowRate=NaN:0x7FC00001"})
                .m_Status,
            0);
  ToolRun payload = RunTool({"diff", nan, other});
  EXPECT_EQ(payload.m_Status, 1);
  // The first file's value stands left of the arrow. The bits are printed for the NaN with the
  // unusual payload and left out for the plain one, so the two sides can be told apart.
  EXPECT_EQ(payload.m_Out, "VelMarisPumpInitialConditions/FlowRate: NaN" +
                               std::string(kArrow) + "NaN:0x7FC00001\n");
}

TEST_F(EditTest, GradientRefusesTimesNoTimetableCanUse) {
  const std::string path = WithRows("m.vmm");
  const std::string before = ReadBytes(path);
  // The words that follow the file on the command line. Each entry has at least two, because the
  // failure message below reads action[1].
  const std::vector<std::vector<std::string>> refused = {
      {"add", "time=NaN"},        {"add", "time=Infinity", "B=5"},
      {"add", "time=-Infinity"},  {"delete", "NaN"},
      {"delete", "Infinity"},     {"set", "1", "time=NaN"},
  };
  for (const std::vector<std::string>& action : refused) {
    std::vector<std::string> arguments = {"gradient", path};
    arguments.insert(arguments.end(), action.begin(), action.end());
    ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, 2) << action[1];
    EXPECT_NE(run.m_Err.find("a row's time must be a finite number"), std::string::npos)
        << run.m_Err;
    EXPECT_TRUE(run.m_Out.empty());
  }
  // One comparison after the loop covers the whole list: the refused commands share this file, and
  // a write by one of them would show here.
  EXPECT_EQ(ReadBytes(path), before);
}

// The cases build on each other. From times 1, 5, 9 the first four give 1, 7, 9, then 1, 0.5, 9,
// then 1, 0.5, 0.5, and then 1, 1, 0.5. The third repeats the warning about row 1 but not its
// G103, which the file had before that edit. The fourth names rows 0 and 1, the first pair at
// fault, although row 2 is early as well.
TEST_F(EditTest, SetOfARowTimeOutOfOrderWarnsAndStoresIt) {
  const std::string path = WithRows("m.vmm");
  struct Case {
    std::string m_Assignment;
    std::string m_Warning;  // empty: none
  };
  // Each warning is followed by the validation findings the change brought
  // in (lint's lines).
  const Case cases[] = {
      {std::string(kRow) + "1/Gradient Time=7", ""},
      {std::string(kRow) + "1/Gradient Time=0.5",
       "lcmethod: warning: " + path +
           ": the timetable is out of time order: row 1 at 0.5 follows row 0 at 1.0\n" +
           path + ": G103 warning: " + kRow +
           "1/Gradient Time = 0.5: the row is stored after row 0 at 1.0 min, though it "
           "comes earlier; store the rows in time order\n"},
      {std::string(kRow) + "2/Gradient Time=0.5",
       "lcmethod: warning: " + path +
           ": the timetable is out of time order: row 1 at 0.5 follows row 0 at 1.0\n"},
      {std::string(kRow) + "1/Gradient Time=1",
       "lcmethod: warning: " + path +
           ": the timetable is out of time order: rows 0 and 1 have the same time 1.0\n"},
      // Other columns say nothing, whatever the order.
      {std::string(kRow) + "1/Gradient Flow=0.7", ""},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool({"set", path, c.m_Assignment});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    // Compares the complete error output, so an additional finding fails the case just as a
    // missing one does.
    EXPECT_EQ(run.m_Err, c.m_Warning) << c.m_Assignment;
  }
  ToolRun show = RunTool({"show", path});
  // The time from the fourth case is still stored: an edit that warns is carried out, not undone.
  EXPECT_NE(show.m_Out.find(std::string(kRow) + "1/Gradient Time: 1.0\n"), std::string::npos);
}

// The findings an edit tells are compared one by one as the changed method
// is validated: a finding the method had once is told when the edit makes
// it twice, and the new ones come in stored order, the pump's before the
// rows', the rows by index; rows that only moved bring nothing.
TEST_F(EditTest, AnEditTellsWhatItBroughtInOnceEachInStoredOrder) {
  // Starts at times 1, 5, 9, and the cases bring rows 1 and 2 to 1.0 in turn. With RunTime at 0.5
  // the three rows each gain a G106, while row 2's G104 is old and stays untold. The row added at
  // 0.25 becomes row 0 and lies before the stop time; its B of 150 leaves A at 100 - 150 = -50.
  // The older rows move to 1, 2 and 3, and their findings are not told again.
  const std::string path = WithRows("m.vmm");
  // Ends just before the row index; a case adds the index and then one of the tails below, which
  // start with the slash.
  const std::string row = path + ": G104 error: " + kRow;
  const std::string same_time =
      "/Gradient Time = 1.0: rows 0 and 1 have the same time already, a step from the one "
      "to the other, so this row never runs; give it its own time\n";
  const std::string late =
      "/Gradient Time = 1.0: the row comes after the stop time of 0.5 min and never runs; "
      "set a time up to the stop time or a longer RunTime\n";
  const std::string order =
      "lcmethod: warning: " + path +
      ": the timetable is out of time order: rows 0 and 1 have the same time 1.0\n";
  struct Case {
    std::vector<std::string> m_Arguments;  // after the file
    std::string m_Err;
  };
  // In turn, on the same file.
  const Case cases[] = {
      // Two rows at one time are a step: nothing to find.
      {{"set", std::string(kRow) + "1/Gradient Time=1"}, order},
      // A third row at that time never runs.
      {{"set", std::string(kRow) + "2/Gradient Time=1"}, order + row + "2" + same_time},
      {{"set", "VelMarisPumpInitialConditions/RunTime=0.5",
        "VelMarisPumpInitialConditions/FlowRate=-1"},
       path + ": P101 error: VelMarisPumpInitialConditions/FlowRate = -1.0: the flow cannot "
              "be run; set a flow above 0 ml/min\n" +
           path + ": G106 warning: " + kRow + "0" + late +
           path + ": G106 warning: " + kRow + "1" + late +
           path + ": G106 warning: " + kRow + "2" + late},
      // A row before them all moves the others down: only its own findings.
      {{"gradient", "add", "time=0.25", "B=150"},
       path + ": G110 error: " + kRow + "0/Gradient\\tA = -50: the channels mixed add up to "
              "150 %, so A' = 100 - B - C - D is -50 %; lower B, C and D to 100 % together "
              "or less\n" +
           path + ": G107 error: " + kRow + "0/Gradient\\tB = 150: channel B has a share "
                  "above 100; set a share from 0 to 100 %\n"},
  };
  for (const Case& c : cases) {
    // A copy, because the case is const and its arguments are used again in the message below.
    // Putting the path at position 1 turns {"gradient", "add", ...} into gradient, path, add.
    std::vector<std::string> arguments = c.m_Arguments;
    arguments.insert(arguments.begin() + 1, path);  // the file follows the command
    ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    EXPECT_EQ(run.m_Err, c.m_Err) << c.m_Arguments[1];
  }
}

TEST_F(EditTest, GradientSetChangesOnlyTheNamedColumnsOfOneRow) {
  const std::string path = WithRows("m.vmm");
  // WithRows already has a row at 5 min, and this one takes its place as row 1 instead of becoming
  // a fourth. No flow is named, so the row's flow is now 0.3 and no longer 0.5.
  ASSERT_EQ(RunTool({"gradient", path, "add", "time=5", "A=10", "B=60", "C=30", "eventA=1"})
                .m_Status,
            0);
  // The column is given as a small c and reported as C, so column names are matched without regard
  // to case.
  ToolRun set = RunTool({"gradient", path, "set", "1", "flow=0.6", "c=20"});
  ASSERT_EQ(set.m_Status, 0) << set.m_Err;
  // The shares are now A 10, B 60, C 20 and D 0, which add up to 90. The finding works out A' as
  // 100 - 60 - 20 - 0 = 20 and leaves the stored A at 10.
  EXPECT_EQ(set.m_Out, path + ": row 1: flow 0.3" + kArrow + "0.6, C 30" + kArrow + "20\n");
  // Stored as given; validation tells that the shares no longer add up.
  EXPECT_EQ(set.m_Err, path + ": G109 error: " + kRow +
                           "1/Gradient\\tA = 10: A and the channels mixed add up to 90 %, not "
                           "100; the pump mixes and the report prints A' = 20 % (100 - B - C "
                           "- D): set A to 20\n");
  // Time, A, B, D and the event must still hold what `add` stored; C and the flow are the two new
  // values.
  ToolRun list = RunTool({"gradient", path, "list"});
  EXPECT_NE(list.m_Out.find("1   5.0  10  60  20   0   0.6       1"), std::string::npos)
      << list.m_Out;

  // A new time keeps the row where it is, and says what that does to the order.
  ToolRun moved = RunTool({"gradient", path, "set", "0", "time=6"});
  EXPECT_EQ(moved.m_Status, 0);
  // The times are now 6, 5, 9. Row 0 keeps its index, and the message names the neighbour that has
  // become too early.
  EXPECT_NE(moved.m_Err.find("row 1 at 5.0 follows row 0 at 6.0"), std::string::npos)
      << moved.m_Err;

  // Read again at this point because the edits above have changed the file.
  const std::string before = ReadBytes(path);
  // In turn: an index one past the last row, a negative index, one that is no number, no column to
  // set, an unknown column, and a value that is no number. That index 3 is refused also shows that
  // three rows remain.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"set", "3", "flow=1"}, {"set", "-1", "flow=1"}, {"set", "x", "flow=1"},
           {"set", "1"}, {"set", "1", "pressure=3"}, {"set", "1", "flow=fast"}}) {
    std::vector<std::string> arguments = {"gradient", path};
    arguments.insert(arguments.end(), bad.begin(), bad.end());
    EXPECT_EQ(RunTool(arguments).m_Status, 2) << bad[1];
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(EditTest, ConfigSetWritesWhatTheLineReadsWhereItIsMeant) {
  const std::string reg = m_Folder.File("line.reg");
  ASSERT_EQ(RunTool({"config", "init", reg}).m_Status, 0);
  const std::string before = ReadBytes(reg);
  struct Case {
    std::vector<std::string> m_Arguments;
    std::string m_Error;
  };
  // The --force on the second line-break case shows that the option does not lift that refusal,
  // though below it lets an unknown name through. DETECTORx is refused where DETECTOR2 is accepted
  // further down.
  const Case refused[] = {
      {{"Gradiant", "2"}, "Gradiant: not a value the line reads"},
      {{"HKEY_LOCAL_MACHINE\\Software\\Lab\\Owner", "me"}, "not a value the line reads"},
      {{"Sampler Type", "TAVIK\nCarousel"}, "holds a line break"},
      {{"Sampler Type", "TAVIK\rCarousel", "--force"}, "holds a line break"},
      {{"Inlets\\InletKernel\\Instruments\\DETECTORx\\Make", "VelMaris"},
       "not a value the line reads"},
  };
  for (const Case& c : refused) {
    std::vector<std::string> arguments = {"--registry", reg, "config", "set"};
    arguments.insert(arguments.end(), c.m_Arguments.begin(), c.m_Arguments.end());
    ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, 2) << c.m_Error;
    EXPECT_NE(run.m_Err.find(c.m_Error), std::string::npos) << run.m_Err;
    // The first newline is the last byte, so the message is a single line even when the refused
    // value itself holds a line break.
    EXPECT_EQ(run.m_Err.find('\n'), run.m_Err.size() - 1) << run.m_Err;
  }
  EXPECT_EQ(ReadBytes(reg), before);

  // Three ways to name a value: a full path the line does not read, stored because of --force; a
  // path that starts at Inlets; and a full path to a value the line does read.
  for (const std::vector<std::string>& stored : std::vector<std::vector<std::string>>{
           {"HKEY_LOCAL_MACHINE\\Software\\Lab\\Owner", "me", "--force"},
           {"Inlets\\InletKernel\\Instruments\\DETECTOR2\\Type", "UV"},
           {"HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\VelMarisControl\\Configuration\\Gradient",
            "2"}}) {
    std::vector<std::string> arguments = {"--registry", reg, "config", "set"};
    arguments.insert(arguments.end(), stored.begin(), stored.end());
    ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
  }
  const std::string after = ReadBytes(reg);
  EXPECT_NE(after.find("[HKEY_LOCAL_MACHINE\\Software\\Lab]\n\"Owner\"=\"me\"\n"),
            std::string::npos)
      << after;
  // A full path must be used as it stands. Joined to the Configuration key, it would put Owner in
  // a place nobody asked for.
  EXPECT_EQ(after.find("Configuration\\Software"), std::string::npos) << after;
  // The argument is the text "2", but this value is stored as a number, unlike Owner and Type,
  // which stay quoted strings.
  EXPECT_NE(after.find("\"Gradient\"=dword:00000002"), std::string::npos) << after;
  EXPECT_NE(after.find("DETECTOR2]\n\"Type\"=\"UV\""), std::string::npos) << after;

  // A write that fails names the configuration file once, where it starts.
  // A folder where the write's lock file goes makes it fail.
  std::filesystem::remove(std::filesystem::u8path(reg + ".lock"));
  // The line above removes a lock file left by the earlier writes, since create_directories cannot
  // make a folder where a regular file exists.
  std::filesystem::create_directories(std::filesystem::u8path(reg + ".lock"));
  ToolRun failed = RunTool({"--registry", reg, "config", "set", "Gradient", "3"});
  EXPECT_EQ(failed.m_Status, 3);
  // rfind with start position 0 can match only at the beginning, so this tests a prefix without
  // searching the rest.
  EXPECT_EQ(failed.m_Err.rfind("lcmethod: " + reg + ": ", 0), 0u) << failed.m_Err;
  EXPECT_EQ(failed.m_Err.find(reg + ": " + reg), std::string::npos) << failed.m_Err;
  EXPECT_EQ(ReadBytes(reg), after);
}

TEST_F(EditTest, ImportToStandardOutputIsRefusedAndNamesNoFileDash) {
  const std::string json = m_Folder.File("m.json");
  // The input is a genuine export, so the refusal cannot come from bad JSON and must concern the
  // output name.
  WriteBytes(json, RunTool({"show", "--json", NewMethod("m.vmm")}).m_Out);
  ToolRun run = RunTool({"import", "-", "-"}, json);
  EXPECT_EQ(run.m_Status, 2);
  EXPECT_NE(run.m_Err.find("not written to standard output"), std::string::npos) << run.m_Err;
  // A dash taken as an ordinary file name would leave a file called "-" in the working folder.
  EXPECT_FALSE(Exists("-"));
}

TEST_F(EditTest, AnUnknownHugeJsonNameIsCutInTheMessage) {
  const std::string json = m_Folder.File("huge.json");
  WriteBytes(json, "{\"VelMarisPumpInitialConditions\": {\"" + std::string(1000000, 'x') +
                       "\": 1}}");
  ToolRun run = RunTool({"import", json, m_Folder.File("out.vmm")});
  EXPECT_EQ(run.m_Status, 3);
  // The bound is far below the million bytes of the name, so echoing it whole fails here. The
  // message gives the full length instead.
  EXPECT_LT(run.m_Err.size(), 400u);
  EXPECT_NE(run.m_Err.find("... (a name of 1000000 bytes): unknown name"), std::string::npos)
      << run.m_Err.substr(0, 400);
  // The name is found to be unknown before any output file is left behind.
  EXPECT_FALSE(Exists(m_Folder.File("out.vmm")));
}

TEST_F(EditTest, ShowEscapesAQuoteInsideAText) {
  const std::string path = NewMethod("m.vmm");
  // A backslash in the argument starts an escape, as the set on `other` below shows; at the end of
  // the text it has nothing to escape, and the command is refused.
  ASSERT_EQ(RunTool({"set", path, "VelMarisPumpInitialConditions/SolventA=say \"hi\" \\"})
                .m_Status,
            2);
  ToolRun set = RunTool({"set", path, "VelMarisPumpInitialConditions/SolventA=say \"hi\""});
  ASSERT_EQ(set.m_Status, 0) << set.m_Err;
  ToolRun show = RunTool({"show", path});
  // Without the C++ escapes the text is "say \"hi\"": the outer quotes belong to show, and the
  // inner ones get a backslash.
  const std::string line = "VelMarisPumpInitialConditions/SolventA: \"say \\\"hi\\\"\"\n";
  EXPECT_NE(show.m_Out.find(line), std::string::npos) << show.m_Out;
  // What show prints between the quotes reads back as the same text.
  const std::string other = NewMethod("other.vmm");
  ASSERT_EQ(RunTool({"set", other, "VelMarisPumpInitialConditions/SolventA=say \\\"hi\\\""})
                .m_Status,
            0);
  // One file was given bare quotes and the other escaped ones; status 0 means that both spellings
  // store the same text.
  EXPECT_EQ(RunTool({"diff", path, other}).m_Status, 0);
}

}  // namespace
