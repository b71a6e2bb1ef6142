// Published gradient tables as they come, imported by lcmethod: each
// hand-written table in the shape a retention-time repository publishes
// (t [min], A to D [%], flow rate [ml/min]), with the rows the method must
// hold and the exit status the import must give, and every table that
// imports exported, imported again and exported again byte for byte.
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

// Imports gradient tables through lcmethod and checks the rows, RunTime, messages and exit status
// that result. The main test walks a list of table shapes: for each it makes a method with one row
// of its own, imports the table, and reads the outcome back through export and show. A refused
// table must leave the method's bytes alone, while an accepted one must survive being exported,
// imported and exported again. The later tests cover lint after an import, initial conditions
// taken from the table, clearing, and the limit on how many findings are written.
const char kPublished[] = "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\n";
// Equal to kPublished, but with another role: this is the header the export must print, the other
// is the one the input tables carry. A change to the export's header belongs here alone.
const char kExported[] = "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\n";

// One table with its options and the outcome expected. m_Said leaves out the path it follows,
// because the paths are known only once the loop has made the files.
struct Shape {
  const char* m_Name;
  std::vector<std::string> m_Options;
  std::string m_Table;
  int m_Status;
  std::string m_Rows;     // the export afterwards, below its header
  std::string m_Said;     // a line the import writes (out or err), or ""
  std::string m_RunTime;  // RunTime afterwards as `show` prints it
};

class GradientImportShapesTest : public ::testing::Test {
 protected:
  // The added row names only B, so A is stored as the remainder, 100 - 50 = 50, and the flow as
  // 0.3. The refused shapes expect exactly this row afterwards.
  std::string NewMethod(const std::string& name) {
    const std::string path = m_Folder.File(name);
    EXPECT_EQ(RunTool({"new", path}).m_Status, 0);
    // A row of its own, which a refused import must leave alone.
    EXPECT_EQ(RunTool({"gradient", path, "add", "time=0.5", "B=50"}).m_Status, 0);
    return path;
  }
  // Writes the text as given and returns the path, so a call can stand directly where a command
  // needs a table.
  std::string Table(const std::string& name, const std::string& text) {
    const std::string path = m_Folder.File(name);
    WriteBytes(path, text);
    return path;
  }
  std::string Export(const std::string& method) {
    const ToolRun run = RunTool({"gradient", method, "export"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    return run.m_Out;
  }
  // Cuts from the first "RunTime" in the output to the end of that line, which gives for example
  // "RunTime: 12.0".
  std::string RunTime(const std::string& method) {
    const ToolRun run = RunTool({"show", method});
    const std::size_t at = run.m_Out.find("RunTime");
    // substr throws when it starts at npos, so a missing entry returns a mark that matches no
    // expected value and the comparison fails with a readable message.
    if (at == std::string::npos) return "?";
    return run.m_Out.substr(at, run.m_Out.find('\n', at) - at);
  }
  ScratchFolder m_Folder;
};

TEST_F(GradientImportShapesTest, EachPublishedShapeGivesItsRowsAndStatus) {
  // A std::string, so that the literals in the list can be joined to it with +.
  const std::string p = kPublished;
  const std::string kept = "0.5\t50\t50\t0\t0\t0.3\n";  // the method's own row
  const Shape kShapes[] = {
      {"a step: both rows, in the order written", {"--replace"},
       p + "0\t95\t5\t0\t0\t0.3\n8\t0\t100\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n"
           "8.2\t95\t5\t0\t0\t0.3\n12\t95\t5\t0\t0\t0.3\n",
       0,
       "0\t95\t5\t0\t0\t0.3\n8\t0\t100\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n"
       "8.2\t95\t5\t0\t0\t0.3\n12\t95\t5\t0\t0\t0.3\n",
       ": line 4 and 5: a step at 8.2 min\n", "RunTime: 12.0"},
      {"a step under --strict is kept as written", {"--replace", "--strict"},
       p + "0\t95\t5\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n8.2\t95\t5\t0\t0\t0.3\n",
       0,
       "0\t95\t5\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n8.2\t95\t5\t0\t0\t0.3\n",
       ": line 3 and 4: a step at 8.2 min\n", "RunTime: 8.2"},
      {"three rows at one time", {"--replace"},
       p + "0\t95\t5\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n8.2\t50\t50\t0\t0\t0.3\n"
           "8.2\t95\t5\t0\t0\t0.3\n",
       3, kept,
       ": line 5, column 1 (t [min]): lines 3, 4 and 5 are all at time 8.2; a step "
       "is two rows\n",
       "RunTime: 1.0"},
      {"a time again, not next to its row", {"--replace"},
       p + "0\t95\t5\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n9\t0\t100\t0\t0\t0.3\n"
           "8.2\t95\t5\t0\t0\t0.3\n",
       3, kept,
       ": line 5, column 1 (t [min]): time 8.2 repeats line 3, which is not the row "
       "before; a step is two adjacent rows\n",
       "RunTime: 1.0"},
      {"header only, with --replace", {"--replace"}, p, 3, kept,
       ": the table holds no rows, only the header on line 1\n", "RunTime: 1.0"},
      {"header only, merged", {}, p, 3, kept,
       ": the table holds no rows, only the header on line 1\n", "RunTime: 1.0"},
      {"header only, --strict", {"--strict"}, p, 3, kept,
       ": the table holds no rows, only the header on line 1\n", "RunTime: 1.0"},
      {"no A column: the remainder, as add stores it", {"--replace"},
       "Time (s),%B\n0,5\n90,95\n", 0,
       "0\t95\t5\t0\t0\t0.3\n1.5\t5\t95\t0\t0\t0.3\n", "", "RunTime: 1.5"},
      {"a flow column empty in every row: the initial flow", {"--replace"},
       p + "0\t95\t5\t0\t0\t\n10\t5\t95\t0\t0\t\n", 0,
       "0\t95\t5\t0\t0\t0.3\n10\t5\t95\t0\t0\t0.3\n", "", "RunTime: 10.0"},
      {"a flow column of NA in every row: the initial flow", {"--replace"},
       p + "0\t95\t5\t0\t0\tNA\n10\t5\t95\t0\t0\tna\n", 0,
       "0\t95\t5\t0\t0\t0.3\n10\t5\t95\t0\t0\t0.3\n", "", "RunTime: 10.0"},
      {"NA in some rows of the flow: an empty cell", {"--replace"},
       p + "0\t95\t5\t0\t0\t0.4\n10\t5\t95\t0\t0\tNA\n", 3, kept,
       ": line 3, column 6 (flow rate [ml/min]): empty cell (\"NA\")\n", "RunTime: 1.0"},
      {"NA in some rows of the flow, filled", {"--replace", "--fill-empty"},
       p + "0\t95\t5\t0\t0\t0.4\n10\t5\t95\t0\t0\tNA\n", 0,
       "0\t95\t5\t0\t0\t0.4\n10\t5\t95\t0\t0\t0.4\n", "", "RunTime: 10.0"},
      {"a last row past the stop time: RunTime follows", {"--replace"},
       p + "0\t95\t5\t0\t0\t0.3\n28\t5\t95\t0\t0\t0.3\n", 0,
       "0\t95\t5\t0\t0\t0.3\n28\t5\t95\t0\t0\t0.3\n",
       ": RunTime 1.0 \xE2\x86\x92 28.0\n", "RunTime: 28.0"},
      {"--keep-run-time keeps it", {"--replace", "--keep-run-time"},
       p + "0\t95\t5\t0\t0\t0.3\n28\t5\t95\t0\t0\t0.3\n", 0,
       "0\t95\t5\t0\t0\t0.3\n28\t5\t95\t0\t0\t0.3\n", "", "RunTime: 1.0"},
      {"a first row after 0 is stored as written", {"--replace"},
       p + "2\t95\t5\t0\t0\t0.3\n10\t5\t95\t0\t0\t0.3\n", 0,
       "2\t95\t5\t0\t0\t0.3\n10\t5\t95\t0\t0\t0.3\n", "", "RunTime: 10.0"},
      {"merged under --strict, a row that would replace one", {"--strict"},
       p + "0.5\t95\t5\t0\t0\t0.3\n", 3, kept,
       ": --strict: 1 value would not be kept as written, the first line 2: its time "
       "replaces row 0 of the timetable; nothing written\n",
       "RunTime: 1.0"},
      {"merged, a row of the timetable's time replaces it", {},
       p + "0.5\t95\t5\t0\t0\t0.3\n", 0, "0.5\t95\t5\t0\t0\t0.3\n", "",
       "RunTime: 1.0"},
  };
  // The shapes share one scratch folder, and `new` without --force refuses a path that exists, so
  // each needs file names of its own.
  int index = 0;
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.m_Name);
    const std::string name = "shape" + std::to_string(index++);
    const std::string method = NewMethod(name + ".vmm");
    const std::string table = Table(name + ".tsv", shape.m_Table);
    // Taken after NewMethod has added its row, so the comparison for refused tables covers that
    // row too.
    const std::string before = ReadBytes(method);
    std::vector<std::string> command = {"gradient", method, "import", table};
    command.insert(command.end(), shape.m_Options.begin(), shape.m_Options.end());
    const ToolRun run = RunTool(command);
    EXPECT_EQ(run.m_Status, shape.m_Status) << run.m_Err;
    // For an accepted --replace the method's own row must be gone, for a refused table it must be
    // the only one. The same comparison proves both, since m_Rows holds the complete timetable.
    EXPECT_EQ(Export(method), kExported + shape.m_Rows);
    EXPECT_EQ(RunTime(method), shape.m_RunTime);
    if (!shape.m_Said.empty()) {
      // RunTime is the method's; everything else is said of the table.
      const bool of_method = shape.m_Said.find("RunTime") != std::string::npos;
      const std::string said = (of_method ? method : table) + shape.m_Said;
      // The streams are searched together, so a shape need not say which of them carries its line.
      EXPECT_NE((run.m_Out + run.m_Err).find(said), std::string::npos)
          << said << "\n" << run.m_Out << run.m_Err;
    }
    // A refused import has written nothing, so there is no result to send round again and the loop
    // moves on after these checks.
    if (shape.m_Status != 0) {
      EXPECT_EQ(ReadBytes(method), before);
      EXPECT_EQ(run.m_Out, "");
      continue;
    }
    // What was imported comes back byte for byte, steps included.
    const std::string first = Export(method);
    const std::string again = Table(name + ".export.tsv", first);
    // Under --strict the import fails if a value would not be kept as written, so status 0 here
    // says that the exported numbers read back without loss.
    const ToolRun reimport =
        RunTool({"gradient", method, "import", again, "--replace", "--strict"});
    EXPECT_EQ(reimport.m_Status, 0) << reimport.m_Err;
    // The second export must equal the first, which also shows that a step's two rows keep their
    // order.
    EXPECT_EQ(Export(method), first);
  }
}

TEST_F(GradientImportShapesTest, AnImportedPublishedTableLintsClean) {
  const std::string method = m_Folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  const std::string table =
      Table("t.tsv", std::string(kPublished) +
                         "0\t95\t5\t0\t0\t0.3\n20\t5\t95\t0\t0\t0.3\n25\t5\t95\t0\t0\t0.3\n"
                         "25\t95\t5\t0\t0\t0.3\n28\t95\t5\t0\t0\t0.3\n");
  ToolRun run = RunTool({"gradient", method, "import", table, "--replace"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // The RunTime line is the whole error output, although the table has a step at 25 min.
  EXPECT_EQ(run.m_Err, "lcmethod: " + method + ": RunTime 1.0 \xE2\x86\x92 28.0\n");
  run = RunTool({"lint", method});
  // The import raised RunTime to 28.0, the time of the last row. Left at 1.0, the rows from 20 min
  // on would lie past the stop time and lint would have something to tell.
  EXPECT_EQ(run.m_Status, 0) << run.m_Out << run.m_Err;
}

TEST_F(GradientImportShapesTest, InitialConditionsFromTheRowAtZeroOnlyWhenAsked) {
  const std::string method = m_Folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  const std::string table =
      Table("t.tsv", std::string(kPublished) + "0\t90\t10\t0\t0\t0.45\n5\t5\t95\t0\t0\t0.45\n");
  ToolRun run = RunTool({"gradient", method, "import", table, "--replace",
                         "--initial-from-first-row"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_NE(run.m_Err.find(method + ": initial conditions from line 2: A 90 %, B 10 %, "
                                    "C 0 %, D 0 %, FlowRate 0.45\n"),
            std::string::npos)
      << run.m_Err;
  run = RunTool({"show", method});
  // A channel's status follows from its share: B at 10 % is on, C at 0 % is off. The newline at
  // the end of each text keeps "PumpAComp: 90" from matching a longer number.
  for (const char* line : {"PumpAComp: 90\n", "PumpBComp: 10\n", "PumpBStatus: 1\n",
                           "PumpCStatus: 0\n", "FlowRate: 0.45\n"}) {
    EXPECT_NE(run.m_Out.find(line), std::string::npos) << line << run.m_Out;
  }
}

TEST_F(GradientImportShapesTest, ClearEmptiesTheTimetableOnPurpose) {
  // Calls `new` directly, because NewMethod would add a row and the count reported below would be
  // 3 instead of 2.
  const std::string method = m_Folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  ASSERT_EQ(RunTool({"gradient", method, "add", "time=1"}).m_Status, 0);
  ASSERT_EQ(RunTool({"gradient", method, "add", "time=2"}).m_Status, 0);
  ToolRun run = RunTool({"gradient", method, "clear"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(run.m_Out, method + ": removed 2 rows; the timetable is empty\n");
  // An empty timetable still exports its header line.
  EXPECT_EQ(Export(method), kExported);
  // clear takes nothing after its name; a surplus word is refused, not ignored.
  EXPECT_EQ(RunTool({"gradient", method, "clear", "x"}).m_Status, 2);
}

}  // namespace

namespace {

// A table of many rows whose shares do not add up: one G109 a row.
std::string ManyImplausibleRows(int rows) {
  std::string text = "t,A,B\n";
  // Each row has 50 + 10 = 60 %, which is not 100. The times 0, 1, 2 and so on rise, so no row is
  // out of order or shares a time with another.
  for (int i = 0; i < rows; ++i) text += std::to_string(i) + ",50,10\n";
  return text;
}

// Counts occurrences of the part, not lines, so the part passed in must be one that a finding
// contains once.
std::size_t Lines(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(GradientImportShapesTest, AnImportOfThousandsOfFindingsWritesTheFirstAndCountsTheRest) {
  const std::string method = m_Folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  const std::string table = Table("t.csv", ManyImplausibleRows(250));
  ToolRun run = RunTool({"gradient", method, "import", table, "--replace"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // The closing line about findings not shown has a number after "error:" where a finding has its
  // path, so this text does not count it. 100 written and 150 announced make up the 250 rows.
  EXPECT_EQ(Lines(run.m_Err, ": G109 error: VelMarisPumpGradient"), 100u);
  EXPECT_NE(run.m_Err.find(method + ": G109 error: 150 more not shown (--max-findings 0 "
                                    "shows all)\n"),
            std::string::npos)
      << run.m_Err;
  // Told otherwise, the edit writes that many, or all.
  for (const auto& told : std::vector<std::pair<std::string, std::size_t>>{{"0", 250}, {"7", 7}}) {
    // A new method for each limit: an edit tells only the findings it brings in, so importing the
    // same table into the first method again would have nothing to tell.
    const std::string other = m_Folder.File("m" + told.first + ".vmm");
    ASSERT_EQ(RunTool({"new", other}).m_Status, 0);
    run = RunTool({"--max-findings", told.first, "gradient", other, "import", table, "--replace"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Err;
    EXPECT_EQ(Lines(run.m_Err, ": G109 error: VelMarisPumpGradient"), told.second);
    // With no limit nothing is held back and the closing line is missing; with 7 it appears once.
    EXPECT_EQ(Lines(run.m_Err, "more not shown"), told.second == 250 ? 0u : 1u);
  }
  // lint writes every finding unless told.
  run = RunTool({"lint", method});
  // lint writes its findings to standard output, where the edits above wrote theirs to standard
  // error.
  EXPECT_EQ(Lines(run.m_Out, ": G109 error: VelMarisPumpGradient"), 250u);
  run = RunTool({"--max-findings", "5", "lint", method});
  EXPECT_EQ(Lines(run.m_Out, ": G109 error: VelMarisPumpGradient"), 5u);
  // 250 found less 5 written leaves 245.
  EXPECT_NE(run.m_Out.find(method + ": G109 error: 245 more not shown"), std::string::npos);
  // The limit cuts what is written, not what is counted: the summary still gives the full number.
  EXPECT_NE(run.m_Out.find("1 file: 250 errors"), std::string::npos) << run.m_Out;
  // A negative limit is refused as a bad argument and is not read as another way to ask for no
  // limit.
  EXPECT_EQ(RunTool({"--max-findings", "-1", "lint", method}).m_Status, 2);
}

}  // namespace
