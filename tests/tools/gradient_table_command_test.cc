// lcmethod gradient FILE import TABLE / export, as a user runs them: real
// method files and tables in a temporary folder, exit status, output and
// what the method file holds afterwards.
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

// Runs the tool's gradient import and export actions on scratch files and compares exit status,
// both output streams and file bytes with exact expected text. A test makes a method with
// NewMethod, writes a table with Table, imports it and reads the timetable back through Export, so
// rounding, merging and defaults are judged by what export prints. Status 0 is success, 2 a usage
// error and 3 a refused table or target file. Where a command must be refused, the test compares
// the file's bytes from before with those after it.
const char kHeader[] = "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\n";

class GradientTableCommandTest : public ::testing::Test {
 protected:
  // A failure is recorded with EXPECT because gtest's ASSERT macros return without a value and so
  // do not compile in a function that returns one. The path comes back even then, and the caller's
  // own assertions fail next.
  std::string NewMethod(const std::string& name) {
    std::string path = m_Folder.File(name);
    ToolRun run = RunTool({"new", path});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    return path;
  }

  // The text is stored byte for byte, so a test decides separators, line ends and even zero bytes.
  // The returned path is the one the tool's messages are expected to quote.
  std::string Table(const std::string& name, const std::string& text) {
    std::string path = m_Folder.File(name);
    WriteBytes(path, text);
    return path;
  }

  // Standard error must be empty too, so a warning during export fails the calling test. A given
  // option takes the place of --tsv, it is not added to it.
  std::string Export(const std::string& method, const std::string& option = "--tsv") {
    ToolRun run = RunTool({"gradient", method, "export", option});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    EXPECT_EQ(run.m_Err, "");
    return run.m_Out;
  }

  // gtest builds a new fixture object for each test, so file names need to differ only within one
  // test.
  ScratchFolder m_Folder;
};

TEST_F(GradientTableCommandTest, ImportSaysWhatItRoundedAndExportGivesTheTableBack) {
  const std::string method = NewMethod("m.vmm");
  // A run long enough for the rows, so that the import brings in no finding.
  ASSERT_EQ(RunTool({"set", method, "VelMarisPumpInitialConditions/RunTime=20"}).m_Status, 0);
  // The flow column stands before A here, while export prints it last: columns are matched by
  // heading, not by position. C and D are absent and come back as 0.
  const std::string table = Table("published.tsv",
                                  "t [min]\tflow rate [ml/min]\tA [%]\tB [%]\n"
                                  "0\t0.35\t99.5\t0.5\n"
                                  "12\t0.35\t5\t95\n"
                                  "14\t0.5\t5\t95\n");
  ToolRun run = RunTool({"gradient", method, "import", table});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(run.m_Out,
            method + ": merged the 3 rows of " + table +
                "; the timetable holds 3 rows (it held 0)\n" +
                table + ": line 2, A: 99.5 \xE2\x86\x92 99\n" +
                table + ": line 2, B: 0.5 \xE2\x86\x92 1\n" +
                table + ": 2 shares in 1 row rounded to whole percent, each "
                "row keeping its total; largest deviation 0.5 (line 2, A)\n");
  EXPECT_EQ(run.m_Err, "");
  EXPECT_EQ(Export(method), std::string(kHeader) +
                                "0\t99\t1\t0\t0\t0.35\n"
                                "12\t5\t95\t0\t0\t0.35\n"
                                "14\t5\t95\t0\t0\t0.5\n");
  EXPECT_EQ(Export(method, "--csv"),
            "t [min],A [%],B [%],C [%],D [%],flow rate [ml/min]\n"
            "0,99,1,0,0,0.35\n12,5,95,0,0,0.35\n14,5,95,0,0,0.5\n");
}

TEST_F(GradientTableCommandTest, MergesThroughTheTablesAddOrReplacesTheWholeTimetable) {
  const std::string method = NewMethod("m.vmm");
  // Event A marks the rows that were there before; a row that still shows 1 after the merge was
  // left alone.
  for (const char* row : {"time=0", "time=5", "time=30"}) {
    ASSERT_EQ(RunTool({"gradient", method, "add", row, "eventA=1"}).m_Status, 0);
  }
  // Times are in seconds: 300 / 60 = 5 min meets an existing row, 600 / 60 = 10 min is new. Three
  // rows plus two, less the one replaced, gives the 4 in the message.
  const std::string table = Table("t.csv", "time [s],B\n300,40\n600,90\n");
  ToolRun run = RunTool({"gradient", method, "import", table});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(run.m_Out, method + ": merged the 2 rows of " + table +
                           "; the timetable holds 4 rows (it held 3)\n");
  // The row at 5 min is replaced whole (its event too); A is absent, so
  // the remainder, as add stores it.
  EXPECT_EQ(Export(method, "--events"),
            "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\tevent A\tevent B\n"
            "0\t100\t0\t0\t0\t0.3\t1\t0\n"
            "5\t60\t40\t0\t0\t0.3\t0\t0\n"
            "10\t10\t90\t0\t0\t0.3\t0\t0\n"
            "30\t100\t0\t0\t0\t0.3\t1\t0\n");
  // With --replace the rows at 0 and 30 min, which the merge had kept, must go.
  run = RunTool({"gradient", method, "import", table, "--replace"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(run.m_Out, method + ": the timetable is now the 2 rows of " + table + "\n");
  EXPECT_EQ(Export(method), std::string(kHeader) + "5\t60\t40\t0\t0\t0.3\n10\t10\t90\t0\t0\t0.3\n");
}

TEST_F(GradientTableCommandTest, TheFindingsAnImportBringsInFollowOnStandardError) {
  const std::string method = NewMethod("m.vmm");
  ASSERT_EQ(RunTool({"set", method, "VelMarisPumpInitialConditions/RunTime=20"}).m_Status, 0);
  // The last row, at 5 min, lies within the 20 min run, so the run time gives no finding that
  // could come before the one expected.
  const std::string table = Table("short.csv", "t,A,B\n0,60,30\n5,60,40\n");
  ToolRun run = RunTool({"gradient", method, "import", table, "--replace"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(run.m_Out, method + ": the timetable is now the 2 rows of " + table + "\n");
  // Row 0 adds up to 90; row 1 is whole.
  EXPECT_EQ(run.m_Err.rfind(method + ": G109 error: VelMarisPumpGradient/Gradient Table/"
                                     "Gradient Array/0/Gradient\\tA = 60: ", 0), 0u)
      << run.m_Err;
  // 60 + 40 = 100, so nothing may be reported for the second row.
  EXPECT_EQ(run.m_Err.find("Gradient Array/1/"), std::string::npos) << run.m_Err;
  // Imported again, the same rows bring in nothing new.
  run = RunTool({"gradient", method, "import", table, "--replace"});
  ASSERT_EQ(run.m_Status, 0);
  EXPECT_EQ(run.m_Err, "");
}

TEST_F(GradientTableCommandTest, AnAbsentFlowIsTheMethodsInitialFlow) {
  const std::string method = NewMethod("m.vmm");
  ASSERT_EQ(RunTool({"set", method, "VelMarisPumpInitialConditions/FlowRate=1.25"}).m_Status, 0);
  // The table arrives on standard input, named by "-", so the tool has no table file name to go
  // by. The units stand in parentheses here, the other accepted heading style.
  ASSERT_EQ(RunTool({"gradient", method, "import", "-", "--replace"},
                    Table("t.tsv", "Time (min)\tA (%)\tB (%)\n0\t60\t40\n"))
                .m_Status,
            0);
  EXPECT_EQ(Export(method), std::string(kHeader) + "0\t60\t40\t0\t0\t1.25\n");
}

TEST_F(GradientTableCommandTest, ARefusedTableWritesNothing) {
  const std::string method = NewMethod("m.vmm");
  ASSERT_EQ(RunTool({"gradient", method, "add", "time=1", "B=10"}).m_Status, 0);
  // Taken after a row was added, so the comparison also covers a timetable that already holds
  // something.
  const std::string before = ReadBytes(method);
  // One refused import: the options that follow the table's path, the table's bytes and the
  // expected message.
  struct Refusal {
    std::vector<std::string> m_Extra;
    std::string m_Table;
    std::string m_Error;  // after "lcmethod: TABLE: "
  };
  const Refusal kRefusals[] = {
      {{}, "t,A,B\n0,100,0\n1,NA,0\n", "line 3, column 2 (A): empty cell (\"NA\")"},
      {{"--replace"}, "t\tA\tB\n0\t100\n", "line 2: 2 cells where the header has 3"},
      {{}, "t,A,pressure\n0,100,200\n",
       "line 1, column 3: unknown column \"pressure\" (columns: time, A, B, C, D, "
       "flow, event A, event B)"},
      {{}, "t,A\n-0.5,100\n", "line 2, column 1 (t): \"-0.5\" is a negative time"},
      {{}, "t,A,B\n0,60,\n1,60,40\n", "line 2, column 3 (B): empty cell"},
      {{}, std::string("\x89PNG\r\n\x1A\n\0\0", 10), "line 2: not a text table (byte 0x1A)"},
      {{"--strict"}, "t,A,B\n0,100,0\n5,99.9,0.1\n",
       "--strict: 2 values would not be kept as written, the first line 3, A: "
       "99.9 \xE2\x86\x92 100; nothing written"},
  };
  for (const Refusal& r : kRefusals) {
    const std::string table = Table("bad.csv", r.m_Table);
    std::vector<std::string> command = {"gradient", method, "import", table};
    command.insert(command.end(), r.m_Extra.begin(), r.m_Extra.end());
    ToolRun run = RunTool(command);
    EXPECT_EQ(run.m_Status, 3) << r.m_Error;
    EXPECT_EQ(run.m_Err, "lcmethod: " + table + ": " + r.m_Error + "\n");
    EXPECT_EQ(run.m_Out, "");
    EXPECT_EQ(ReadBytes(method), before) << r.m_Error;
  }
  // --strict takes a table the method keeps exactly.
  ToolRun run = RunTool({"gradient", method, "import", Table("ok.csv", "t,A,B\n0,95.0,5\n"),
                         "--strict", "--replace"});
  // 95.0 is a whole share despite its decimal point, so --strict has nothing to refuse.
  EXPECT_EQ(run.m_Status, 0) << run.m_Err;
}

TEST_F(GradientTableCommandTest, OptionsBelongToTheirAction) {
  const std::string method = NewMethod("m.vmm");
  const std::string table = Table("t.tsv", "t\tA\n0\t100\n");
  const std::string before = ReadBytes(method);
  // An option of one action is a usage error with another, as are two formats at once and a
  // missing or surplus table. These exit 2, unlike a refused table, which exits 3.
  const std::vector<std::vector<std::string>> kUsage = {
      {"export", "--replace"},       {"export", "--strict"},
      {"export", "--tsv", "--csv"},  {"export", table},
      {"import"},                    {"import", table, table},
      {"import", table, "--csv"},    {"import", table, "-o", m_Folder.File("x")},
      {"list", "--events"},          {"add", "time=1", "--fill-empty"},
  };
  for (const auto& arguments : kUsage) {
    std::vector<std::string> command = {"gradient", method};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ToolRun run = RunTool(command);
    // The size check is needed because one entry is the bare word "import" and has no second
    // element to print.
    EXPECT_EQ(run.m_Status, 2) << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "");
    EXPECT_EQ(ReadBytes(method), before);
  }
}

TEST_F(GradientTableCommandTest, ExportToAFileReplacesOneOnlyWithForce) {
  const std::string method = NewMethod("m.vmm");
  ASSERT_EQ(RunTool({"gradient", method, "add", "time=2.5", "B=20"}).m_Status, 0);
  const std::string out = m_Folder.File("out.tsv");
  ASSERT_EQ(RunTool({"gradient", method, "export", "-o", out}).m_Status, 0);
  EXPECT_EQ(ReadBytes(out), std::string(kHeader) + "2.5\t80\t20\t0\t0\t0.3\n");
  // Known content shows whether the refused export touched the file at all, even by emptying it.
  WriteBytes(out, "keep");
  ToolRun run = RunTool({"gradient", method, "export", "-o", out});
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_EQ(ReadBytes(out), "keep");
  ASSERT_EQ(RunTool({"gradient", method, "export", "-o", out, "--force"}).m_Status, 0);
  EXPECT_EQ(ReadBytes(out), std::string(kHeader) + "2.5\t80\t20\t0\t0\t0.3\n");
}

// Every published table of the test data: imported, exported, imported
// again and exported again, the two exports byte for byte the same.
TEST_F(GradientTableCommandTest, PublishedTablesRoundTripThroughAMethodFile) {
  const std::filesystem::path folder =
      std::filesystem::path(VELMARIS_TEST_DATA_DIR) / "gradient_tables";
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    // Works on a copy under the same name, so the test data folder is only read.
    const std::string table = Table(name, ReadBytes(item.path().string()));
    const std::string method = NewMethod(name + ".vmm");
    ToolRun run = RunTool({"gradient", method, "import", table, "--replace"});
    ASSERT_EQ(run.m_Status, 0) << name << ": " << run.m_Err;
    const std::string first = m_Folder.File(name + ".export.tsv");
    ASSERT_EQ(RunTool({"gradient", method, "export", "-o", first}).m_Status, 0) << name;
    // The first import may round. Its export holds just what the method stores, so --strict must
    // now find nothing to change.
    run = RunTool({"gradient", method, "import", first, "--replace", "--strict"});
    ASSERT_EQ(run.m_Status, 0) << name << ": " << run.m_Err;
    EXPECT_EQ(run.m_Out.find("line "), std::string::npos) << name << ": " << run.m_Out;
    EXPECT_EQ(Export(method), ReadBytes(first)) << name;
    ++files;
  }
  // A nearly empty data folder would otherwise let the loop pass without testing much.
  EXPECT_GE(files, 20);
}

}  // namespace
