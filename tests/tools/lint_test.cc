// `lcmethod lint`, `check --lint` and the warnings of the editing commands,
// as a user meets them: exact lines and summaries, exit statuses by
// threshold, the JSON form, limits from a configuration file, and files and
// configuration left exactly as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// The A share of the second row as the text output prints it: the tab inside the field name is
// written as a backslash and a t. The JSON form gives the same path with a real tab once parsed,
// so this constant fits text comparisons only.
const char kRowA[] = "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient\\tA";

// GoogleTest builds a new fixture for each test, so each starts from its own folder and freshly
// made methods, and an edit in one test cannot reach another. Within a test the files do keep
// their edits from one command to the next, and several tests build on that.
class LintTest : public ::testing::Test {
 protected:
  // A default method, and one whose second row stores B=150 and a negative
  // flow, as a careless edit leaves it.
  LintTest() {
    // EXPECT and not ASSERT: the fatal assertions return from the function, which GoogleTest does
    // not support in a constructor. A setup command that fails is therefore recorded and the test
    // body still runs.
    EXPECT_EQ(RunTool({"new", Clean()}).m_Status, 0);
    EXPECT_EQ(RunTool({"new", Bad()}).m_Status, 0);
    // Gives the faulty row index 1, which the expected paths below rely on. A timetable that
    // starts at 0 also brings no G105 note, unlike the one that starts at 0.5 in the threshold
    // test.
    EXPECT_EQ(RunTool({"gradient", Bad(), "add", "time=0"}).m_Status, 0);
    // The edit itself succeeds with status 0 although it brings three errors: A at 100 - 150 = -50
    // (G110), B above 100 (G107) and a negative flow (G111).
    EXPECT_EQ(RunTool({"gradient", Bad(), "add", "time=1", "B=150", "flow=-0.5"}).m_Status, 0);
  }

  std::string Clean() const { return m_Folder.File("clean.vmm"); }
  std::string Bad() const { return m_Folder.File("bad.vmm"); }

  // Constructed before the constructor's body runs, so the folder is there when the first command
  // writes into it.
  ScratchFolder m_Folder;
};

TEST_F(LintTest, OneLinePerFindingInStoredOrderThenASummary) {
  ToolRun run = RunTool({"lint", Bad()});
  EXPECT_EQ(run.m_Status, 1) << run.m_Err;
  // The whole output is compared, so the order counts too: A, B, then flow, as the row holds them.
  // Codes do not decide it, since G110 comes before G107.
  EXPECT_EQ(run.m_Out,
            Bad() + ": G110 error: " + kRowA +
                " = -50: the channels mixed add up to 150 %, so A' = 100 - B - C - D "
                "is -50 %; lower B, C and D to 100 % together or less\n" +
                Bad() +
                ": G107 error: VelMarisPumpGradient/Gradient Table/Gradient Array/1/"
                "Gradient\\tB = 150: channel B has a share above 100; set a share from "
                "0 to 100 %\n" +
                Bad() +
                ": G111 error: VelMarisPumpGradient/Gradient Table/Gradient Array/1/"
                "Gradient Flow = -0.5: the flow cannot be run; set a flow of 0 ml/min "
                "or more\n"
                "1 file: 3 errors, 0 warnings\n");
  // Here the findings are the result and go to standard output; the editing commands tell theirs
  // on standard error instead.
  EXPECT_EQ(run.m_Err, "");
}

TEST_F(LintTest, TheExitStatusFollowsTheThreshold) {
  // A text that is no vial position (a warning) and a timetable that starts
  // late (a note).
  const std::string late = m_Folder.File("late.vmm");
  ASSERT_EQ(RunTool({"new", late}).m_Status, 0);
  // The only row, so index 0, and its time is above 0: that gives the G105 note checked below.
  ASSERT_EQ(RunTool({"gradient", late, "add", "time=0.5"}).m_Status, 0);
  const std::string vial = m_Folder.File("vial.vmm");
  ASSERT_EQ(RunTool({"new", vial}).m_Status, 0);
  ASSERT_EQ(RunTool({"set", vial, "TavikSamplerInitialCons/VialNumber=A1"}).m_Status, 0);
  // One command line with its exit status and the last line of its output. Only the end is
  // compared, so the table does not depend on the wording of the findings.
  struct Case {
    std::vector<std::string> m_Arguments;
    int m_Status;
    std::string m_Summary;
  };
  // Status 0 means no finding at or above the threshold, 1 at least one, 3 a file that could not
  // be read. The summary counts just the severities that the threshold lets through: the late
  // method gives status 0 by default, but 1 and "1 note" with the threshold at note. A file that
  // was not read still counts among the files.
  const Case cases[] = {
      {{"lint", Clean()}, 0, "1 file: 0 errors, 0 warnings\n"},
      {{"lint", "--min-severity", "note", Clean()}, 0, "1 file: 0 errors, 0 warnings, 0 notes\n"},
      {{"lint", late}, 0, "1 file: 0 errors, 0 warnings\n"},
      {{"lint", "--min-severity", "note", late}, 1, "1 file: 0 errors, 0 warnings, 1 note\n"},
      {{"lint", vial}, 1, "1 file: 0 errors, 1 warning\n"},
      {{"lint", "--min-severity", "error", vial}, 0, "1 file: 0 errors\n"},
      {{"lint", "--min-severity", "error", vial, Bad()}, 1, "2 files: 3 errors\n"},
      {{"lint", Clean(), m_Folder.File("missing.vmm")}, 3,
       "2 files: 0 errors, 0 warnings; 1 not read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Arguments.back());
    ToolRun run = RunTool(c.m_Arguments);
    EXPECT_EQ(run.m_Status, c.m_Status) << run.m_Out << run.m_Err;
    // Must stop the test when the output is shorter than the summary: the unsigned subtraction
    // below would wrap to a huge position and substr would throw.
    ASSERT_GE(run.m_Out.size(), c.m_Summary.size()) << run.m_Out;
    EXPECT_EQ(run.m_Out.substr(run.m_Out.size() - c.m_Summary.size()), c.m_Summary)
        << run.m_Out;
  }
  ToolRun note = RunTool({"lint", "--min-severity", "note", late});
  // rfind with position 0 looks for a match at the very start only, so this asks whether the
  // output begins with the text. The explanation after the value is left open.
  EXPECT_EQ(note.m_Out.rfind(late +
                                 ": G105 note: VelMarisPumpGradient/Gradient Table/"
                                 "Gradient Array/0/Gradient Time = 0.5: ",
                             0),
            0u)
      << note.m_Out;
  // A text value is printed in quotes, where the number 0.5 above has none.
  ToolRun text = RunTool({"lint", vial});
  EXPECT_EQ(text.m_Out.rfind(vial + ": S107 warning: TavikSamplerInitialCons/VialNumber = \"A1\": ", 0),
            0u)
      << text.m_Out;

  // An unknown severity is a usage error with a status of its own, so a script can tell it from
  // findings (1) and from unread files (3).
  ToolRun usage = RunTool({"lint", "--min-severity", "fatal", Clean()});
  EXPECT_EQ(usage.m_Status, 2) << usage.m_Err;
  ToolRun missing = RunTool({"lint", m_Folder.File("missing.vmm")});
  EXPECT_EQ(missing.m_Status, 3);
  // The reason is the platform's own words.
  EXPECT_EQ(missing.m_Out.rfind(m_Folder.File("missing.vmm") + ": ", 0), 0u) << missing.m_Out;
}

TEST_F(LintTest, JsonGivesOneObjectPerFinding) {
  ToolRun run = RunTool({"lint", "--json", Bad(), Clean()});
  EXPECT_EQ(run.m_Status, 1);
  const nlohmann::json findings = nlohmann::json::parse(run.m_Out);
  ASSERT_EQ(findings.size(), 3u) << run.m_Out;
  const nlohmann::json& first = findings[0];
  EXPECT_EQ(first["file"], Bad());
  EXPECT_EQ(first["code"], "G110");
  EXPECT_EQ(first["severity"], "error");
  EXPECT_EQ(first["path"], "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient\tA");
  EXPECT_EQ(first["row"], 1);
  EXPECT_EQ(first["value"], -50);
  EXPECT_EQ(findings[2]["value"], -0.5);
  EXPECT_TRUE(findings[2]["message"].is_string());

  const std::string odd = m_Folder.File("odd.vmm");
  ASSERT_EQ(RunTool({"new", odd}).m_Status, 0);
  ASSERT_EQ(RunTool({"set", odd, "VelMarisPumpInitialConditions/FlowRate=NaN",
                     "TavikSamplerInitialCons/VialNumber=\\xB5"})
                .m_Status,
            0);
  const nlohmann::json more = nlohmann::json::parse(RunTool({"lint", "--json", odd}).m_Out);
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[0]["value"], "NaN");
  EXPECT_TRUE(more[0]["row"].is_null());
  EXPECT_EQ(more[1]["value"], "\xC2\xB5");

  ToolRun clean = RunTool({"lint", "--json", Clean()});
  EXPECT_EQ(clean.m_Status, 0);
  EXPECT_EQ(nlohmann::json::parse(clean.m_Out), nlohmann::json::array());
  ToolRun unread = RunTool({"lint", "--json", m_Folder.File("missing.vmm")});
  EXPECT_EQ(unread.m_Status, 3);
  // An unreadable file is an object of its own, with its reason, so that
  // the array alone never passes it for a clean file.
  const nlohmann::json objects = nlohmann::json::parse(unread.m_Out);
  ASSERT_EQ(objects.size(), 1u) << unread.m_Out;
  EXPECT_EQ(objects[0]["file"], m_Folder.File("missing.vmm"));
  ASSERT_TRUE(objects[0]["reason"].is_string());
  EXPECT_EQ(objects[0].size(), 2u);
  // The reason the system gives, as standard error says it.
  EXPECT_EQ(unread.m_Err, "lcmethod: " + m_Folder.File("missing.vmm") + ": " +
                              objects[0]["reason"].get<std::string>() + "\n");
  EXPECT_EQ(unread.m_Err.rfind("lcmethod: " + m_Folder.File("missing.vmm") + ": ", 0), 0u)
      << unread.m_Err;
}

// A 15 000 psi pump is not flagged where it is configured; a limit that is
// not a number is told and keeps its default. Neither the method nor the
// configuration changes, though the configuration names no gradient type
// (which a report would store).
TEST_F(LintTest, LimitsComeFromTheConfigurationWhichStaysAsItWas) {
  const std::string pump = m_Folder.File("pump.vmm");
  ASSERT_EQ(RunTool({"new", pump}).m_Status, 0);
  ASSERT_EQ(RunTool({"set", pump, "VelMarisPumpInitialConditions/HighPressure=15000"}).m_Status, 0);
  // Without a configuration the default limit applies and 15000 is flagged, which shows that the
  // later status 0 comes from the configured limit.
  EXPECT_EQ(RunTool({"lint", pump}).m_Status, 1);

  const std::string reg = m_Folder.File("line.reg");
  // The dword is hexadecimal: 3a98 is 3 * 4096 + 10 * 256 + 9 * 16 + 8 = 15000. The pump's value
  // equals the limit, and a value at the limit is not flagged.
  const std::string configuration =
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\VelMarisControl\\Configuration]\n"
      "\"Pump Max Pressure\"=dword:00003a98\n"
      "\"Pump Max Flow\"=\"lots\"\n";
  WriteBytes(reg, configuration);
  // Bytes and time are taken after the last edit and before the run under test, so a difference
  // can only come from that run.
  const std::string method = ReadBytes(pump);
  const auto written = std::filesystem::last_write_time(std::filesystem::u8path(pump));
  ToolRun run = RunTool({"--registry", reg, "lint", pump});
  EXPECT_EQ(run.m_Status, 0) << run.m_Out;
  EXPECT_EQ(run.m_Out, "1 file: 0 errors, 0 warnings\n");
  // A limit that cannot be used is told on standard error and changes neither the exit status nor
  // the summary.
  EXPECT_NE(run.m_Err.find("\"lots\", not a number; Pump Max Flow keeps its default"),
            std::string::npos)
      << run.m_Err;
  EXPECT_EQ(ReadBytes(reg), configuration);
  EXPECT_EQ(ReadBytes(pump), method);
  // Catches a method written again with the same bytes, which the comparison above would miss.
  EXPECT_EQ(std::filesystem::last_write_time(std::filesystem::u8path(pump)), written);
}

// config set knows the limits as values the line reads, numbers all.
TEST_F(LintTest, ConfigSetStoresALimit) {
  const std::string pump = m_Folder.File("pump.vmm");
  ASSERT_EQ(RunTool({"new", pump}).m_Status, 0);
  ASSERT_EQ(RunTool({"set", pump, "VelMarisPumpInitialConditions/HighPressure=15000"}).m_Status, 0);
  const std::string reg = m_Folder.File("line.reg");
  ASSERT_EQ(RunTool({"config", "init", reg}).m_Status, 0);
  // Refused as a usage error, whereas the same kind of value found in a file is told and passed
  // over.
  EXPECT_EQ(RunTool({"--registry", reg, "config", "set", "Pump Max Pressure", "fast"}).m_Status, 2);
  ToolRun set = RunTool({"--registry", reg, "config", "set", "Pump Max Pressure", "15000"});
  EXPECT_EQ(set.m_Status, 0) << set.m_Err;
  EXPECT_EQ(RunTool({"--registry", reg, "lint", pump}).m_Status, 0);
  // The limit belongs to the configuration and not to the method: without --registry the same file
  // is flagged again.
  EXPECT_EQ(RunTool({"lint", pump}).m_Status, 1);
}

TEST_F(LintTest, AFolderIsLintedFileByFile) {
  // A subfolder of its own, so that the fixture's two methods do not enter the counts.
  const std::string lab = m_Folder.File("lab");
  std::filesystem::create_directories(std::filesystem::u8path(lab));
  std::filesystem::copy_file(std::filesystem::u8path(Bad()),
                             std::filesystem::u8path(lab + "/bad.vmm"));
  std::filesystem::copy_file(std::filesystem::u8path(Clean()),
                             std::filesystem::u8path(lab + "/clean.vmm"));
  WriteBytes(lab + "/notes.txt", "not a method\n");
  ToolRun run = RunTool({"lint", lab});
  // The unread file decides the status: 3, although the faulty method alone would give 1.
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_NE(run.m_Out.find("notes.txt: not a method file\n"), std::string::npos) << run.m_Out;
  EXPECT_NE(run.m_Out.find("3 files: 3 errors, 0 warnings; 1 not read\n"), std::string::npos)
      << run.m_Out;
  // With --methods-only the text file is skipped and leaves the file count, 2 instead of 3, so the
  // status falls back to 1 for the findings.
  ToolRun methods = RunTool({"lint", "--methods-only", lab});
  EXPECT_EQ(methods.m_Status, 1);
  EXPECT_NE(methods.m_Out.find("2 files: 3 errors, 0 warnings; 1 skipped\n"), std::string::npos)
      << methods.m_Out;
}

TEST_F(LintTest, CheckWithLintTellsFindingsInsteadOfOk) {
  ToolRun run = RunTool({"check", "--lint", Clean(), Bad()});
  EXPECT_EQ(run.m_Status, 1);
  // Files come in the order given. The clean one keeps its ok line; for the other the findings
  // stand in its place.
  EXPECT_EQ(run.m_Out.rfind(Clean() + ": ok\n" + Bad() + ": G110 error: ", 0), 0u) << run.m_Out;
  EXPECT_NE(run.m_Out.find("2 files: 1 ok, 1 with findings, 0 failed\n"), std::string::npos)
      << run.m_Out;
  // Without --lint the same files only load.
  EXPECT_EQ(RunTool({"check", Clean(), Bad()}).m_Status, 0);

  ToolRun json = RunTool({"check", "--lint", "--json", Bad(), m_Folder.File("missing.vmm")});
  EXPECT_EQ(json.m_Status, 3);
  const nlohmann::json files = nlohmann::json::parse(json.m_Out);
  // Here the array holds one object per file with its findings inside, unlike lint --json, so the
  // missing file has an entry too.
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(files[0]["findings"].size(), 3u);
  EXPECT_EQ(files[0]["findings"][1]["code"], "G107");
  EXPECT_EQ(files[1]["ok"], false);
  EXPECT_TRUE(files[1]["findings"].empty());
}

// The editing commands store what they are given and tell, on standard
// error, only what the change brought in.
TEST_F(LintTest, EditsWarnOfTheFindingsTheyIntroduce) {
  // Time 0.5 sorts between 0 and 1, so the new row takes index 1. Its shares add up to 10 + 10 =
  // 20, while A' is 100 - 10 = 90, hence G109.
  ToolRun add = RunTool({"gradient", Bad(), "add", "time=0.5", "B=10", "A=10"});
  EXPECT_EQ(add.m_Status, 0) << add.m_Err;
  EXPECT_EQ(add.m_Out, Bad() + ": added row 1 at time 0.5\n");
  // The rows of time 1 moved to index 2; their findings are not new.
  EXPECT_EQ(add.m_Err,
            Bad() +
                ": G109 error: VelMarisPumpGradient/Gradient Table/Gradient Array/1/"
                "Gradient\\tA = 10: A and the channels mixed add up to 20 %, not 100; the "
                "pump mixes and the report prints A' = 90 % (100 - B - C - D): set A to 90\n");

  ToolRun set = RunTool({"set", Clean(), "VelMarisUVDetectorMethod/Wavelength 1=1000"});
  EXPECT_EQ(set.m_Status, 0);
  EXPECT_EQ(set.m_Err.rfind(Clean() + ": D101 error: VelMarisUVDetectorMethod/Wavelength 1 = 1000: ", 0),
            0u)
      << set.m_Err;
  ToolRun again = RunTool({"set", Clean(), "VelMarisUVDetectorMethod/Wavelength 1=1001"});
  EXPECT_EQ(again.m_Err.rfind(Clean() + ": D101 error: ", 0), 0u) << "a new value is news";
  // The edit takes the finding away and brings none in, so nothing is told.
  ToolRun fix = RunTool({"set", Clean(), "VelMarisUVDetectorMethod/Wavelength 1=254"});
  EXPECT_EQ(fix.m_Err, "");

  const std::string json = m_Folder.File("bad.json");
  WriteBytes(json, RunTool({"show", "--json", Bad()}).m_Out);
  // The target does not exist yet, so there are no earlier findings to match and those of the
  // import are told as new.
  ToolRun import = RunTool({"import", json, m_Folder.File("copy.vmm")});
  EXPECT_EQ(import.m_Status, 0);
  EXPECT_NE(import.m_Err.find("copy.vmm: G107 error: "), std::string::npos) << import.m_Err;
  // The way through JSON and back loses nothing, out-of-range values included.
  EXPECT_EQ(ReadBytes(m_Folder.File("copy.vmm")), ReadBytes(Bad()));
}

TEST_F(LintTest, AFindingAnEditRepeatsIsToldOnceForEachTimeMoreThanBefore) {
  // Bad() holds one row of B=150 and flow -0.5; a second such row repeats
  // its three findings, which are then new once each. The earlier row (the
  // new one, at index 1) matches what was known; the later one is told.
  const std::string rows = "VelMarisPumpGradient/Gradient Table/Gradient Array/2/";
  // Afterwards index 1 is the new row at 0.5 and index 2 the old one at time 1. Findings are
  // matched without their row index, so of two equal ones the first uses up the known one and
  // index 2 is told.
  ToolRun add = RunTool({"gradient", Bad(), "add", "time=0.5", "B=150", "flow=-0.5"});
  EXPECT_EQ(add.m_Status, 0) << add.m_Err;
  EXPECT_EQ(add.m_Err,
            Bad() + ": G110 error: " + rows +
                "Gradient\\tA = -50: the channels mixed add up to 150 %, so A' = 100 - B - "
                "C - D is -50 %; lower B, C and D to 100 % together or less\n" +
                Bad() + ": G107 error: " + rows +
                "Gradient\\tB = 150: channel B has a share above 100; set a share from 0 to "
                "100 %\n" +
                Bad() + ": G111 error: " + rows +
                "Gradient Flow = -0.5: the flow cannot be run; set a flow of 0 ml/min or "
                "more\n");
  // A third row of another flow repeats two of them, and brings one of its own.
  ToolRun again = RunTool({"gradient", Bad(), "add", "time=3", "B=150", "flow=-0.25"});
  EXPECT_EQ(again.m_Status, 0) << again.m_Err;
  // A = -50 and B = 150 were known twice and now occur three times, so the third, at index 3, is
  // told. The flow is told because -0.25 differs from the known -0.5.
  EXPECT_NE(again.m_Err.find("Array/3/Gradient\\tA = -50"), std::string::npos) << again.m_Err;
  EXPECT_NE(again.m_Err.find("Array/3/Gradient\\tB = 150"), std::string::npos) << again.m_Err;
  EXPECT_NE(again.m_Err.find("Array/3/Gradient Flow = -0.25"), std::string::npos)
      << again.m_Err;
  EXPECT_EQ(again.m_Err.find("Array/1/"), std::string::npos) << again.m_Err;
  EXPECT_EQ(again.m_Err.find("Array/2/"), std::string::npos) << again.m_Err;
}

TEST_F(LintTest, AnEditOfOneComponentTellsWhatItBringsInWhereverThatIs) {
  const std::string time = "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient Time";
  // The run time is the pump's, but it decides which rows never run.
  ToolRun shorter = RunTool({"set", Bad(), "VelMarisPumpInitialConditions/RunTime=0.5"});
  EXPECT_EQ(shorter.m_Status, 0) << shorter.m_Err;
  EXPECT_EQ(shorter.m_Err, Bad() + ": G106 warning: " + time +
                               " = 1.0: the row comes after the stop time of 0.5 min and "
                               "never runs; set a time up to the stop time or a longer "
                               "RunTime\n");
  // The detector's own finding alone: the timetable's are as they were.
  ToolRun detector = RunTool({"set", Bad(), "VelMarisUVDetectorMethod/Wavelength 1=1000"});
  EXPECT_EQ(detector.m_Status, 0) << detector.m_Err;
  EXPECT_EQ(detector.m_Err.rfind(Bad() + ": D101 error: VelMarisUVDetectorMethod/Wavelength 1 = 1000: ", 0),
            0u)
      << detector.m_Err;
  EXPECT_EQ(detector.m_Err.find("Gradient Array"), std::string::npos) << detector.m_Err;
  // Both at once: the row that still never runs is no news, the new
  // wavelength is.
  ToolRun both = RunTool({"set", Bad(), "VelMarisPumpInitialConditions/RunTime=0.75",
                          "VelMarisUVDetectorMethod/Wavelength 1=999"});
  EXPECT_EQ(both.m_Status, 0) << both.m_Err;
  EXPECT_EQ(both.m_Err.rfind(Bad() + ": D101 error: VelMarisUVDetectorMethod/Wavelength 1 = 999: ", 0),
            0u)
      << both.m_Err;
  // One line end means one finding; the check above looks only at the start and would let a second
  // line pass.
  EXPECT_EQ(std::count(both.m_Err.begin(), both.m_Err.end(), '\n'), 1) << both.m_Err;
}

}  // namespace
