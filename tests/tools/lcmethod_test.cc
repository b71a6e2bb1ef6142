// lcmethod as a user runs it: real files in a temporary folder, the exit
// status, standard output and standard error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// Runs the tool's commands on real files and checks the exit status, what goes to which output
// stream and the bytes left on disk. Tests start from NewMethod, which holds the defaults, or
// EditedMethod, which departs from them, and many compare ReadBytes before and after to show that
// a refused command wrote nothing. Status 0 is success, 1 a diff that found differences, 2 a fault
// in the command line and 3 a file that cannot be used or may not be replaced. Crc32c lets tests
// alter a stored file and seal it again, so that the loader gets past the checksum.
const char kUvVoltage[] = "VelMarisUVDetectorMethod/Maximum Output Voltage";
// The surrounding spaces are part of the constant: the diff test cuts out the new value directly
// behind it, using its length.
const char kArrow[] = " \xE2\x86\x92 ";

class LcMethodTest : public ::testing::Test {
 protected:
  // The name must be unused within the test, since "new" refuses to replace an existing file
  // without --force.
  std::string NewMethod(const std::string& name) {
    std::string path = m_Folder.File(name);
    ToolRun run = RunTool({"new", path});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    return path;
  }

  // A method with values away from the defaults in every component and a
  // timetable of three rows.
  std::string EditedMethod(const std::string& name) {
    // The arguments use the tool's own escapes: "\\t" in this source is a backslash and a t on the
    // command line, and a tab once stored. The -0.0 is there because its bytes differ from those
    // of 0.0 although the two compare equal.
    std::string path = NewMethod(name);
    ToolRun run = RunTool(
        {"set", path, std::string(kUvVoltage) + "=12.5",
         "VelMarisPumpInitialConditions/SolventA=Wasser \xC2\xB5 \\t tab",
         "VelMarisPumpInitialConditions/FlowRate=1.25",
         "TavikSamplerInitialCons/InjectionVolume=-0.0",
         "TavikSamplerMethodConfig/Wash Volumn=75",
         "VelMarisPumpInitialEvents/Events Enabled=1"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    // Added out of order on purpose: add sorts by time, so the rows end up as 0.5, 2 and 5 with
    // indexes 0, 1 and 2. With B=30 and no A, each row stores A as 70. Later tests rely on these
    // indexes and values.
    for (const char* row : {"time=5", "time=0.5", "time=2"}) {
      run = RunTool({"gradient", path, "add", row, "B=30", "flow=0.7", "eventB=1"});
      EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    }
    return path;
  }

  // Returns the tool's output unchanged, so it can be written to a file and imported again.
  std::string ShowJson(const std::string& path) {
    ToolRun run = RunTool({"show", "--json", path});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    return run.m_Out;
  }

  ScratchFolder m_Folder;
};

// Every way a stored file can be unusable, made from a good one.
struct Damage {
  const char* m_Name;
  // Gets the bytes of a good file and returns the damaged ones. A plain function pointer is enough
  // because the lambdas capture nothing; a null pointer is used by one test for a file that is
  // never written.
  std::string (*m_Make)(const std::string& good);
};

// The order matters: the folder test takes entry 1, the flipped byte, and expects a checksum
// message for it. New kinds of damage belong at the end.
const Damage kDamages[] = {
    {"truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
    {"flipped byte", [](const std::string& good) {
       std::string bad = good;
       // XOR with a nonzero mask is certain to change the byte, and the length stays the same, so
       // the content alone is wrong.
       bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x40);
       return bad;
     }},
    {"foreign", [](const std::string&) { return std::string("REGEDIT4\n\n[x]\n"); }},
    {"empty", [](const std::string&) { return std::string(); }},
};

TEST_F(LcMethodTest, WithoutArgumentsPrintsTheWholeReportOfADefaultMethod) {
  // No command at all must give a report just as "demo" does, without needing a method file.
  ToolRun run = RunTool({});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  for (const char* heading :
       {"VelMaris HPLC Pump Initial Conditions", "Initial Events",
        "VelMaris HPLC Pump Gradient Timetable",
        "Tavik Autosampler Initial Conditions", "VelMaris Detector"}) {
    EXPECT_NE(run.m_Out.find(heading), std::string::npos) << heading;
  }
  EXPECT_NE(run.m_Out.find("\xC2\xB5l"), std::string::npos) << "UTF-8 micro sign";
  EXPECT_TRUE(run.m_Err.empty());

  // Raw output keeps the code page, where the micro sign is the single byte B5; in UTF-8 it is C2
  // B5. Searching for B5 alone would also match inside the UTF-8 pair, so the first check, that
  // the pair is absent, is what makes the second one mean something.
  ToolRun raw = RunTool({"demo", "--raw"});
  ASSERT_EQ(raw.m_Status, 0);
  EXPECT_EQ(raw.m_Out.find("\xC2\xB5"), std::string::npos);
  EXPECT_NE(raw.m_Out.find("\xB5l"), std::string::npos);
}

TEST_F(LcMethodTest, ReportOfAFileShowsWhatWasSet) {
  std::string path = EditedMethod("m.vmm");
  ToolRun run = RunTool({"report", path});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_NE(run.m_Out.find("12.5"), std::string::npos);
  EXPECT_NE(run.m_Out.find("3 entries"), std::string::npos);

  // With two files the report puts a "==> path <==" line into the output, so the reader can tell
  // them apart.
  ToolRun two = RunTool({"report", path, NewMethod("d.vmm")});
  ASSERT_EQ(two.m_Status, 0) << two.m_Err;
  EXPECT_NE(two.m_Out.find("==> " + path + " <=="), std::string::npos);
}

TEST_F(LcMethodTest, ExportWritesTheRecordBytesToStdoutOrAFile) {
  std::string path = EditedMethod("m.vmm");
  ToolRun all = RunTool({"export", path});
  ASSERT_EQ(all.m_Status, 0) << all.m_Err;
  // The single section must be a contiguous piece of the full record, which the last search for
  // uv.m_Out in all.m_Out proves; the two searches before it show that it is the detector's part
  // and not the whole.
  ToolRun uv = RunTool({"export", path, "--section", "UVDETECTOR"});
  ASSERT_EQ(uv.m_Status, 0) << uv.m_Err;
  // The record keeps the code page: the micro sign is one byte, tabs stay.
  EXPECT_NE(all.m_Out.find("Wasser \xB5 \t tab"), std::string::npos);
  EXPECT_NE(uv.m_Out.find("Maximum Output Voltage"), std::string::npos);
  EXPECT_EQ(uv.m_Out.find("Gradient Timetable"), std::string::npos);
  EXPECT_NE(all.m_Out.find(uv.m_Out), std::string::npos);

  std::string out = m_Folder.File("record.txt");
  ToolRun to_file = RunTool({"export", path, "-o", out});
  ASSERT_EQ(to_file.m_Status, 0) << to_file.m_Err;
  EXPECT_EQ(ReadBytes(out), all.m_Out);

  // An unknown section name is a usage error, and no partial record may reach standard output.
  ToolRun bad = RunTool({"export", path, "--section", "pump"});
  EXPECT_EQ(bad.m_Status, 2);
  EXPECT_TRUE(bad.m_Out.empty());
}

TEST_F(LcMethodTest, ShowListsEveryStoredValueByComponentAndField) {
  std::string path = EditedMethod("m.vmm");
  ToolRun run = RunTool({"show", path});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // Each expected line ends with its line break, so 12.5 cannot match a longer number. Floats show
  // a decimal point even when whole (2.0) and integers do not (30). Row 1 having time 2.0 also
  // confirms the sorting of rows added as 5, 0.5, 2.
  for (const std::string& line :
       {std::string(kUvVoltage) + ": 12.5\n",
        std::string("VelMarisUVDetectorMethod/Wavelength 2 : 254\n"),
        std::string("VelMarisPumpInitialConditions/SolventA: \"Wasser \xC2\xB5 \\t tab\"\n"),
        std::string("TavikSamplerInitialCons/InjectionVolume: -0.0\n"),
        std::string("VelMarisPumpGradient/Gradient Table/Gradient Array: 3 rows\n"),
        std::string("VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient Time: 2.0\n"),
        std::string("VelMarisPumpGradient/Gradient Table/Gradient Array/2/Gradient\\tB: 30\n")}) {
    EXPECT_NE(run.m_Out.find(line), std::string::npos) << line;
  }
}

// Four stored bytes do not say int or float; the tool keeps a list. A field
// on the wrong side of it shows a default as nonsense (0.3 read as an int is
// 1050253722, 254 read as a float about 3.6e-43), so plain defaults catch it.
TEST_F(LcMethodTest, DefaultsShowAsPlainNumbers) {
  std::string path = NewMethod("m.vmm");
  // The one row brings the timetable's fields into the check; an empty table would leave them out.
  ASSERT_EQ(RunTool({"gradient", path, "add", "time=1"}).m_Status, 0);
  ToolRun run = RunTool({"show", "--json", path});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  std::istringstream lines(run.m_Out);
  std::string line;
  int numbers = 0;
  while (std::getline(lines, line)) {
    // Takes the last quote, colon and space on the line, the end of the field's name; the three
    // characters are then skipped to reach the value.
    std::size_t colon = line.rfind("\": ");
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 3);
    if (!value.empty() && value.back() == ',') value.pop_back();
    // Texts, objects and arrays are passed over, so that std::stod, which throws on input it
    // cannot convert, gets numbers only.
    if (value.empty() || value[0] == '"' || value[0] == '{' || value[0] == '[') continue;
    ++numbers;
    double number = std::stod(value);
    // The two limits catch the two kinds of mix-up: 1050253722 is far above 1e5, and 3.6e-43 is
    // far below 1e-3. Zero is let through because its bytes are zero in either type.
    EXPECT_LT(std::fabs(number), 1e5) << line;
    EXPECT_TRUE(number == 0 || std::fabs(number) > 1e-3) << line;
  }
  // Guards the loop itself: if the layout of the JSON changed and no line matched, the checks
  // above would pass without having looked at anything.
  EXPECT_GT(numbers, 40);
}

TEST_F(LcMethodTest, JsonRoundTripGivesAByteIdenticalFile) {
  std::string path = EditedMethod("m.vmm");
  std::string json = ShowJson(path);
  EXPECT_NE(json.find("\"Maximum Output Voltage\": 12.5"), std::string::npos);
  EXPECT_NE(json.find("\"Gradient\\tB\": 30"), std::string::npos);
  EXPECT_NE(json.find("\"FlowRate\": 1.25"), std::string::npos);
  WriteBytes(m_Folder.File("m.json"), json);
  // A name beyond ASCII reaches the file system as the user wrote it.
  std::string copy = m_Folder.File("Kopie-M\xC3\xA9thode.vmm");
  ToolRun run = RunTool({"import", m_Folder.File("m.json"), copy});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(ReadBytes(copy), ReadBytes(path));

  // Through standard input too.
  std::string piped = m_Folder.File("piped.vmm");
  // The third word of the command stays the output file; the second argument of RunTool names the
  // file that is fed to standard input.
  run = RunTool({"import", "-", piped}, m_Folder.File("m.json"));
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(ReadBytes(piped), ReadBytes(path));
}

// Values that only an import can make: an unsorted timetable with a
// repeated time, floats that are not plain numbers, texts with every kind
// of code-page byte. Each must come back out of the file as it went in.
TEST_F(LcMethodTest, UnusualValuesSurviveImportAndShow) {
  // JSON has no NaN or infinity, so these travel as texts, the NaN with its exact bits. 1e-45 and
  // 3.4028235e38 sit at the two ends of the 32-bit float range, and -2147483648 is the lowest
  // 32-bit integer. The last row is empty and must come out with time 0.0.
  const std::string json =
      "{\"VelMarisPumpInitialConditions\": {\"RunTime\": \"NaN:0x7FC00001\","
      " \"FlowRate\": 1e-45, \"SolventB\": \"\\u0081\\u20ac\\u00ff\\\"\\u0000x\"},"
      " \"VelMarisUVDetectorMethod\": {\"Signal Range\": \"-Infinity\","
      " \"Time Constant\": 3.4028235e38, \"Wavelength 2 \": -2147483648},"
      " \"VelMarisPumpGradient\": {\"Gradient Table\": {\"Gradient Array\": ["
      "{\"Gradient Time\": 5.0}, {\"Gradient Time\": 1.0, \"Gradient Flow\": 0.1},"
      " {\"Gradient Time\": 5.0, \"Gradient\\tEvent8\": 7}, {}]}}}";
  WriteBytes(m_Folder.File("in.json"), json);
  std::string first = m_Folder.File("first.vmm");
  ToolRun run = RunTool({"import", m_Folder.File("in.json"), first});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;

  std::string shown = ShowJson(first);
  // The spelling may change while the value does not: 3.4028235e38 returns as 3.4028235e+38, and
  // the euro sign and U+00FF return as UTF-8 characters, whereas U+0081 and the zero byte stay
  // escapes.
  for (const char* piece :
       {"\"RunTime\": \"NaN:0x7FC00001\"", "\"FlowRate\": 1e-45",
        "\"SolventB\": \"\\u0081\xE2\x82\xAC\xC3\xBF\\\"\\u0000x\"",
        "\"Signal Range\": \"-Infinity\"", "\"Time Constant\": 3.4028235e+38",
        "\"Wavelength 2 \": -2147483648"}) {
    EXPECT_NE(shown.find(piece), std::string::npos) << piece;
  }
  ToolRun list = RunTool({"gradient", first, "list"});
  ASSERT_EQ(list.m_Status, 0) << list.m_Err;
  // Stored order is kept: 5.0, 1.0, 5.0, 0.0.
  EXPECT_LT(list.m_Out.find("\n0   5.0"), list.m_Out.find("\n1   1.0"));
  // The line break in front ties each number to the start of a row, so an index cannot match a
  // digit elsewhere in the table.
  EXPECT_LT(list.m_Out.find("\n1   1.0"), list.m_Out.find("\n2   5.0"));
  EXPECT_NE(list.m_Out.find("\n3   0.0"), std::string::npos);

  WriteBytes(m_Folder.File("again.json"), shown);
  std::string second = m_Folder.File("second.vmm");
  run = RunTool({"import", m_Folder.File("again.json"), second});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // Comparing bytes also covers what printed text could hide, such as the bits of the NaN.
  EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

TEST_F(LcMethodTest, ImportErrorsNameTheJsonPathAndWriteNothing) {
  struct Case {
    const char* m_Json;
    const char* m_Error;
  };
  // The range cases stand just past the limit: 2147483648 is one more than the largest 32-bit
  // integer, and 1e39 exceeds the largest float, about 3.4e38. A quoted "1.0" is refused, although
  // the quoted names for NaN and infinity are accepted. Where an expected text ends in a colon or
  // in "malformed JSON", the rest of the message is left open.
  const Case cases[] = {
      {"{\"VelMarisUVDetectorMethod\": {\"Wavelength 3\": 1}}",
       "/VelMarisUVDetectorMethod/Wavelength 3: unknown name"},
      {"{\"NoSuchComponent\": {}}", "/NoSuchComponent: unknown name"},
      {"{\"VelMarisUVDetectorMethod\": {\"Wavelength 1\": 1.5}}",
       "/VelMarisUVDetectorMethod/Wavelength 1: expected an integer, found 1.5"},
      {"{\"VelMarisUVDetectorMethod\": {\"Wavelength 1\": 2147483648}}",
       "/VelMarisUVDetectorMethod/Wavelength 1: 2147483648 is out of range"},
      {"{\"VelMarisUVDetectorMethod\": {\"Signal Range\": 1e39}}",
       "/VelMarisUVDetectorMethod/Signal Range: 1e39 is out of range for a 32-bit float"},
      {"{\"VelMarisUVDetectorMethod\": {\"Signal Range\": \"1.0\"}}",
       "/VelMarisUVDetectorMethod/Signal Range: expected a number"},
      {"{\"VelMarisPumpInitialConditions\": {\"SolventA\": 3}}",
       "/VelMarisPumpInitialConditions/SolventA: expected a text, found 3"},
      {"{\"VelMarisPumpInitialConditions\": {\"SolventA\": \"\\u0100\"}}",
       "/VelMarisPumpInitialConditions/SolventA: "},
      {"{\"VelMarisPumpGradient\": {\"Gradient Table\": {\"Gradient Array\": "
       "[{}, {\"Gradient Flow\": true}]}}}",
       "/VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient Flow: "
       "expected a number, found true"},
      {"{\"VelMarisPumpGradient\": {\"Gradient Table\": {\"Gradient Array\": {}}}}",
       "/VelMarisPumpGradient/Gradient Table/Gradient Array: expected an array"},
      {"{\"VelMarisUVDetectorMethod\": {\"Wavelength 1\": 1, \"Wavelength 1\": 2}}",
       "/VelMarisUVDetectorMethod/Wavelength 1: given twice"},
      {"[]", "/: expected an object"},
      {"{\"VelMarisUVDetectorMethod\": {", "malformed JSON"},
      {"{} {}", "malformed JSON"},
      {"", "malformed JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Json);
    std::string json = m_Folder.File("bad.json");
    std::string out = m_Folder.File("out.vmm");
    WriteBytes(json, c.m_Json);
    ToolRun run = RunTool({"import", json, out});
    EXPECT_EQ(run.m_Status, 3);
    EXPECT_NE(run.m_Err.find(json + ": "), std::string::npos) << run.m_Err;
    EXPECT_NE(run.m_Err.find(c.m_Error), std::string::npos) << run.m_Err;
    // The first line break must also be the last character, so the whole message fits on one line.
    EXPECT_EQ(run.m_Err.find('\n'), run.m_Err.size() - 1) << "one line";
    // The same output name serves all cases, so a file written by one wrongly accepted case would
    // be noticed at once.
    EXPECT_FALSE(Exists(out));
  }
}

// show --json writes every control byte as an escape, never raw, and import
// reads the bytes back.
TEST_F(LcMethodTest, ShowJsonEscapesEveryControlByteAndImportReadsItBack) {
  const std::string method = NewMethod("m.vmm");
  std::string value;
  std::string expected;
  for (int byte = 1; byte < 0x20; ++byte) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    value += escape;
    std::snprintf(escape, sizeof escape, "\\u%04X", byte);
    expected += byte == '\t' ? "\\t" : byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : escape;
  }
  value += "\\x7F";
  expected += "\\u007F";
  ASSERT_EQ(RunTool({"set", method, "VelMarisPumpInitialConditions/SolventA=" + value}).m_Status, 0);
  const std::string shown = ShowJson(method);
  EXPECT_NE(shown.find("\"SolventA\": \"" + expected + "\""), std::string::npos) << shown;
  // The line feeds that lay out the JSON are the one raw control byte allowed. The cast matters
  // where char is signed: bytes of 0x80 and above would be negative and wrongly count as below
  // 0x20.
  for (const char c : shown) {
    const unsigned char u = static_cast<unsigned char>(c);
    EXPECT_FALSE((u < 0x20 && c != '\n') || u == 0x7F) << "a raw byte " << static_cast<int>(u);
  }
  WriteBytes(m_Folder.File("m.json"), shown);
  const std::string again = m_Folder.File("again.vmm");
  ASSERT_EQ(RunTool({"import", m_Folder.File("m.json"), again}).m_Status, 0);
  EXPECT_EQ(ReadBytes(again), ReadBytes(method));
}

// What import refuses it names by its JSON pointer, with "~0" and "~1" for
// the tilde and the slash inside a name, and nothing is written.
TEST_F(LcMethodTest, ImportNamesWhatItRefusesByItsJsonPointer) {
  struct Case {
    const char* m_What;
    std::string m_Json;
    std::string m_Error;
  };
  const std::string rows =
      "{\"VelMarisPumpGradient\": {\"Gradient Table\": {\"Gradient Array\": [";
  // In a JSON pointer the slash separates names, so one inside a name has to be escaped: "a/b~c"
  // becomes "a~1b~0c". A row is named by its index counted from 0.
  const Case kCases[] = {
      {"a name with a slash and a tilde",
       "{\"VelMarisPumpInitialConditions\": {\"a/b~c\": 1}}",
       "/VelMarisPumpInitialConditions/a~1b~0c: unknown name"},
      {"a value given twice", "{\"VelMarisPumpInitialConditions\": {\"RunTime\": 1.0, \"RunTime\": 2.0}}",
       "/VelMarisPumpInitialConditions/RunTime: given twice"},
      {"a row value given twice", rows + "{\"Gradient Time\": 1.0, \"Gradient Time\": 2.0}]}}}",
       "/VelMarisPumpGradient/Gradient Table/Gradient Array/0/Gradient Time: given twice"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.m_What);
    const std::string json = m_Folder.File("in.json");
    WriteBytes(json, c.m_Json);
    const std::string out = m_Folder.File("out.vmm");
    const ToolRun run = RunTool({"import", json, out});
    EXPECT_EQ(run.m_Status, 3);
    // The complete line is compared here, unlike the import test above that looks for pieces, so
    // the program's name and the closing line break are fixed too.
    EXPECT_EQ(run.m_Err, "lcmethod: " + json + ": " + c.m_Error + "\n");
    EXPECT_FALSE(Exists(out));
  }
}

TEST_F(LcMethodTest, DeeplyNestedJsonIsRefusedNotRecursedInto) {
  std::string json = m_Folder.File("deep.json");
  // The brackets are balanced, so depth is the reason for the refusal. A parser that recursed once
  // per level could run out of stack at 100000 levels and crash instead of exiting with 3.
  WriteBytes(json, std::string(100000, '[') + std::string(100000, ']'));
  ToolRun run = RunTool({"import", json, m_Folder.File("out.vmm")});
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_NE(run.m_Err.find("nested deeper"), std::string::npos) << run.m_Err;
}

TEST_F(LcMethodTest, DiffListsChangedValuesAndExitsByEquality) {
  std::string a = NewMethod("a.vmm");
  std::string b = NewMethod("b.vmm");
  // Equal methods print nothing and exit 0, so a script can rely on the status alone.
  ToolRun same = RunTool({"diff", a, b});
  EXPECT_EQ(same.m_Status, 0) << same.m_Err;
  EXPECT_TRUE(same.m_Out.empty());

  ASSERT_EQ(RunTool({"set", b, std::string(kUvVoltage) + "=12"}).m_Status, 0);
  ASSERT_EQ(RunTool({"gradient", b, "add", "time=1.5", "B=20"}).m_Status, 0);
  // Status 1 means that differences were found, which is not a failure. With --by-index rows are
  // paired by position.
  ToolRun differ = RunTool({"diff", "--by-index", a, b});
  EXPECT_EQ(differ.m_Status, 1) << differ.m_Err;
  EXPECT_NE(differ.m_Out.find(std::string(kUvVoltage) + ": 10.0" + kArrow + "12.0\n"),
            std::string::npos)
      << differ.m_Out;
  EXPECT_NE(differ.m_Out.find("Gradient Array: 0 rows" + std::string(kArrow) + "1 rows\n"),
            std::string::npos);
  // A row that one side lacks is printed whole on one line against "(none)". A is 80 because add
  // stored the remainder of 100 - 20.
  EXPECT_NE(differ.m_Out.find("Gradient Array/0: (none)" + std::string(kArrow) +
                              "{Gradient Time: 1.5, Gradient\\tA: 80, Gradient\\tB: 20"),
            std::string::npos)
      << differ.m_Out;

  // Equality is what is stored: -0.0 and 0.0 are different bytes.
  ASSERT_EQ(RunTool({"set", a, "TavikSamplerInitialCons/Tubing Volume=0.0"}).m_Status, 0);
  std::string c = m_Folder.File("c.vmm");
  ASSERT_EQ(RunTool({"new", c}).m_Status, 0);
  ASSERT_EQ(RunTool({"set", c, "TavikSamplerInitialCons/Tubing Volume=-0.0"}).m_Status, 0);
  // Makes sure the two files really differ before diff is asked; a diff that compared the floats
  // with == would call 0.0 and -0.0 equal and exit 0.
  EXPECT_NE(ReadBytes(a), ReadBytes(c));
  ToolRun zeros = RunTool({"diff", a, c});
  EXPECT_EQ(zeros.m_Status, 1);
  EXPECT_EQ(zeros.m_Out, "TavikSamplerInitialCons/Tubing Volume: 0.0" + std::string(kArrow) +
                             "-0.0\n");
}

// Every path a diff prints is one that set takes back: given the new values,
// set makes the first method the second, names with a tab among them.
TEST_F(LcMethodTest, EveryPathADiffPrintsIsOneThatSetTakesBack) {
  const std::string a = EditedMethod("a.vmm");
  const std::string b = m_Folder.File("b.vmm");
  WriteBytes(b, ReadBytes(a));
  // The "1" is a row index here, the row at 2 min. The command changes B from 30 to 40, event A
  // from 0 to 1 and the flow from 0.7 to 0.5.
  ASSERT_EQ(RunTool({"gradient", b, "set", "1", "B=40", "eventA=1", "flow=0.5"}).m_Status, 0);
  ASSERT_EQ(RunTool({"set", b, "VelMarisUVDetectorMethod/Wavelength 1=300"}).m_Status, 0);
  const ToolRun differ = RunTool({"diff", a, b});
  ASSERT_EQ(differ.m_Status, 1) << differ.m_Err;
  const std::string rows = "VelMarisPumpGradient/Gradient Table/Gradient Array/1/";
  EXPECT_NE(differ.m_Out.find(rows + "Gradient\\tB: 30" + std::string(kArrow) + "40\n"),
            std::string::npos)
      << differ.m_Out;
  std::vector<std::string> assignments{"set", a};
  std::size_t start = 0;
  while (start < differ.m_Out.size()) {
    const std::size_t end = differ.m_Out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = differ.m_Out.substr(start, end - start);
    start = end + 1;
    // The last colon and space on a line separate the path from the old value. The new values here
    // are numbers, so nothing behind the arrow can be mistaken for it.
    const std::size_t colon = line.rfind(": ");
    const std::size_t arrow = line.find(kArrow);
    ASSERT_TRUE(colon != std::string::npos && arrow != std::string::npos) << line;
    // A tab inside a field name must be printed as a backslash and a t, the form in which set
    // accepts it on the command line.
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    assignments.push_back(line.substr(0, colon) + "=" +
                          line.substr(arrow + std::string(kArrow).size()));
  }
  // Two words of the command plus four changes: three in the row and the wavelength. A is not
  // among them, so it stayed at 70: gradient set changes the named values and does not work out
  // the remainder again as add does.
  EXPECT_EQ(assignments.size(), 6u) << differ.m_Out;
  const ToolRun set = RunTool(assignments);
  ASSERT_EQ(set.m_Status, 0) << set.m_Err;
  const ToolRun after = RunTool({"diff", a, b});
  EXPECT_EQ(after.m_Status, 0) << after.m_Out;
}

TEST_F(LcMethodTest, SetChecksTypesAndChangesNothingUnlessAllHold) {
  std::string path = NewMethod("m.vmm");
  const std::string before = ReadBytes(path);
  // Covers fractions, words, numbers out of range, an empty value, unknown names, a component
  // without a field, a row that does not exist yet, a bad escape, a character outside the code
  // page and a missing equals sign. Such faults lie in the command line and exit 2; the same kind
  // of fault in a JSON file makes import exit 3.
  const char* bad[] = {
      "VelMarisUVDetectorMethod/Wavelength 1=1.5",
      "VelMarisUVDetectorMethod/Wavelength 1=abc",
      "VelMarisUVDetectorMethod/Wavelength 1=4294967296",
      "VelMarisUVDetectorMethod/Signal Range=1e39",
      "VelMarisUVDetectorMethod/Signal Range=",
      "VelMarisUVDetectorMethod/Wavelength 3=1",
      "VelMarisUVDetectorMethod=1",
      "VelMarisPumpGradient/Gradient Table/Gradient Array/0/Gradient Time=1",
      "VelMarisPumpInitialConditions/SolventA=\\q",
      "VelMarisPumpInitialConditions/SolventA=\xC4\x80",
      "no equals sign",
  };
  for (const char* assignment : bad) {
    SCOPED_TRACE(assignment);
    // A good assignment before the bad one is not saved either.
    ToolRun run = RunTool({"set", path, std::string(kUvVoltage) + "=12", assignment});
    EXPECT_EQ(run.m_Status, 2);
    EXPECT_NE(run.m_Err.find(path + ": "), std::string::npos) << run.m_Err;
    EXPECT_TRUE(run.m_Out.empty());
    EXPECT_EQ(ReadBytes(path), before);
  }

  // Names count to their last byte: "Wavelength 2 " is the second
  // wavelength, "Wavelength 2" the dual ratio.
  ToolRun run = RunTool({"set", path, "VelMarisUVDetectorMethod/Wavelength 2 =300",
                         "VelMarisUVDetectorMethod/Wavelength 2=3"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // Each change is echoed as old and new value, in the order given on the command line. The two
  // names differ by one trailing space, so trimming names anywhere would send both values to the
  // same field.
  EXPECT_EQ(run.m_Out, "VelMarisUVDetectorMethod/Wavelength 2 : 254" + std::string(kArrow) +
                          "300\nVelMarisUVDetectorMethod/Wavelength 2: 1" + kArrow + "3\n");
  ToolRun shown = RunTool({"show", path});
  EXPECT_NE(shown.m_Out.find("VelMarisUVDetectorMethod/Wavelength 2 : 300\n"), std::string::npos);
  EXPECT_NE(shown.m_Out.find("VelMarisUVDetectorMethod/Wavelength 2: 3\n"), std::string::npos);

  // Rows by index, names with their tab written as \t; the row keeps its
  // place (a set does not sort).
  ASSERT_EQ(RunTool({"gradient", path, "add", "time=1"}).m_Status, 0);
  ASSERT_EQ(RunTool({"gradient", path, "add", "time=2"}).m_Status, 0);
  const std::string row = "VelMarisPumpGradient/Gradient Table/Gradient Array/0/";
  run = RunTool({"set", path, row + "Gradient Time=9", row + "Gradient\\tEventA=4"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  ToolRun list = RunTool({"gradient", path, "list"});
  EXPECT_NE(list.m_Out.find("\n0   9.0  100   0   0   0   0.3       4"), std::string::npos)
      << list.m_Out;
}

TEST_F(LcMethodTest, GradientEditsGoThroughTheTable) {
  std::string path = NewMethod("m.vmm");
  ToolRun run = RunTool({"gradient", path, "list"});
  EXPECT_EQ(run.m_Status, 0);
  EXPECT_EQ(run.m_Out, "no rows in the gradient timetable\n");

  // The reported index is the place the row took after sorting. The row at 5 starts as row 0;
  // adding time 1 takes that place and moves it to row 1, which is why the later replacement names
  // row 1.
  EXPECT_EQ(RunTool({"gradient", path, "add", "time=5", "B=50"}).m_Out,
            path + ": added row 0 at time 5.0\n");
  // A given is stored as given; without A a row stores 100 - B - C - D.
  EXPECT_EQ(RunTool({"gradient", path, "add", "time=1", "flow=1.5", "A=40", "B=10"}).m_Out,
            path + ": added row 0 at time 1.0\n");
  // An equal time replaces that row whole.
  EXPECT_EQ(RunTool({"gradient", path, "add", "time=5", "C=10"}).m_Out,
            path + ": replaced row 1 at time 5.0\n");
  run = RunTool({"gradient", path, "list"});
  // The first row keeps A=40 and B=10 although they add up to 50. The second was replaced by an
  // add with C=10 alone, so its earlier B=50 is gone and A is 100 - 10 = 90.
  EXPECT_EQ(run.m_Out,
            "#  Time  A%  B%  C%  D%  Flow  EventA  EventB  Loading  Event3  Event6  Event7  Event8\n"
            "0   1.0  40  10   0   0   1.5       0       0      0.3       0       0       0       0\n"
            "1   5.0  90   0  10   0   0.3       0       0      0.3       0       0       0       0\n");

  const std::string before = ReadBytes(path);
  // Checked against rows at times 1 and 5: delete takes a time, so "2" matches no row, and index=7
  // lies beyond the two rows. The others lack a time, give it twice, name an unknown column, use a
  // fractional share or ask for an unknown action.
  const std::vector<std::vector<std::string>> bad = {
      {"add", "B=20"},          {"add", "time=x"},      {"add", "time=1", "Z=1"},
      {"add", "time=1", "A=1.5"}, {"add", "time=1", "time=2"}, {"delete", "2"},
      {"delete"},               {"delete", "index=7"},  {"sort"},
  };
  for (const auto& arguments : bad) {
    std::vector<std::string> command = {"gradient", path};
    command.insert(command.end(), arguments.begin(), arguments.end());
    run = RunTool(command);
    EXPECT_EQ(run.m_Status, 2) << arguments[0];
    EXPECT_EQ(ReadBytes(path), before);
  }

  // A bare number is a time for delete, so "1" removes the row at 1.0, which has index 0. The row
  // at 5.0 then moves up to index 0, and the next call removes it by that index.
  EXPECT_EQ(RunTool({"gradient", path, "delete", "1"}).m_Out,
            path + ": deleted row 0 at time 1.0\n");
  EXPECT_EQ(RunTool({"gradient", path, "delete", "index=0"}).m_Status, 0);
  EXPECT_EQ(RunTool({"gradient", path, "list"}).m_Out,
            "no rows in the gradient timetable\n");
}

TEST_F(LcMethodTest, EditsThroughALinkChangeTheFileItNames) {
  std::string path = NewMethod("m.vmm");
  std::string link = m_Folder.File("link.vmm");
  std::error_code error;
  // The overload with an error code does not throw for a refused link, so a system or account
  // without symbolic links skips the test instead of failing it.
  std::filesystem::create_symlink(path, link, error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  ASSERT_EQ(RunTool({"set", link, std::string(kUvVoltage) + "=12"}).m_Status, 0);
  ASSERT_EQ(RunTool({"gradient", link, "add", "time=1"}).m_Status, 0);
  // A save that put a new file in place under the given name would turn the link into a regular
  // file and leave the real method unchanged. This check and the look at the target below rule out
  // both.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  ToolRun shown = RunTool({"show", path});
  EXPECT_NE(shown.m_Out.find(std::string(kUvVoltage) + ": 12.0\n"), std::string::npos);
  EXPECT_NE(shown.m_Out.find("Gradient Array: 1 row\n"), std::string::npos);
}

TEST_F(LcMethodTest, CommandsThatWriteANewFileRefuseToReplaceOne) {
  std::string method = NewMethod("m.vmm");
  WriteBytes(m_Folder.File("m.json"), ShowJson(method));
  // Each command is given without its output file. The loop appends that as the last word and
  // later adds --force behind it.
  const std::vector<std::vector<std::string>> commands = {
      {"new"},
      {"import", m_Folder.File("m.json")},
      {"export", method, "-o"},
      {"config", "init"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    std::string target = m_Folder.File("taken");
    // Written anew in each round, because the forced run of the previous command has replaced the
    // content.
    WriteBytes(target, "keep me");
    std::vector<std::string> arguments = command;
    arguments.push_back(target);
    ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, 3);
    EXPECT_NE(run.m_Err.find(target + ": already exists"), std::string::npos) << run.m_Err;
    EXPECT_EQ(ReadBytes(target), "keep me");
    arguments.push_back("--force");
    run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    EXPECT_NE(ReadBytes(target), "keep me");
  }
}

TEST_F(LcMethodTest, EveryCommandThatReadsAMethodRefusesADamagedOne) {
  const std::string good = ReadBytes(EditedMethod("good.vmm"));
  const std::string other = NewMethod("other.vmm");
  // The "@" stands for the damaged file's path and is filled in below. Diff appears twice so that
  // the damage is met as its first file and as its second.
  const std::vector<std::vector<std::string>> commands = {
      {"report", "@"},         {"export", "@"},
      {"show", "@"},           {"show", "--json", "@"},
      {"diff", "@", other},    {"diff", other, "@"},
      {"set", "@", std::string(kUvVoltage) + "=1"},
      {"gradient", "@", "list"}, {"gradient", "@", "add", "time=1"},
      {"gradient", "@", "delete", "0.5"},
      {"check", "@"},
  };
  std::vector<Damage> damages(std::begin(kDamages), std::end(kDamages));
  // No file is written for this entry, so the commands meet a path that does not exist, and they
  // must not create it either.
  damages.push_back({"missing", nullptr});
  for (const Damage& damage : damages) {
    std::string path = m_Folder.File(std::string("damaged-") + damage.m_Name);
    if (damage.m_Make != nullptr) WriteBytes(path, damage.m_Make(good));
    const std::string before = damage.m_Make != nullptr ? ReadBytes(path) : "";
    for (const auto& command : commands) {
      std::vector<std::string> arguments = command;
      for (std::string& argument : arguments) {
        if (argument == "@") argument = path;
      }
      SCOPED_TRACE(std::string(damage.m_Name) + ": " + command[0]);
      ToolRun run = RunTool(arguments);
      // Diff must exit 3 as well, not 1, so a file that cannot be read is never taken for one that
      // merely differs.
      EXPECT_EQ(run.m_Status, 3);
      // For check, a bad file is a result and goes to standard output; the other commands report
      // it as an error on standard error.
      const std::string& message = command[0] == "check" ? run.m_Out : run.m_Err;
      EXPECT_NE(message.find(path + ": "), std::string::npos) << message;
      if (command[0] != "check") {
        EXPECT_EQ(run.m_Err.find('\n'), run.m_Err.size() - 1) << "one line";
      }
      EXPECT_EQ(Exists(path), damage.m_Make != nullptr);
      if (damage.m_Make != nullptr) {
        EXPECT_EQ(ReadBytes(path), before);
      }
    }
  }
}

TEST_F(LcMethodTest, CheckSaysWhyAndCopesWithAFolderOfManyFiles) {
  const std::string good = ReadBytes(EditedMethod("good.vmm"));
  std::string folder = m_Folder.File("lab");
  std::filesystem::create_directories(folder + "/sub");
  // Odd numbers go to the subfolder and even ones to the folder itself, so the count at the end
  // comes out right only if check goes into subfolders.
  const int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i) {
    WriteBytes(folder + (i % 2 ? "/sub/" : "/") + "m" + std::to_string(i) + ".vmm", good);
  }
  std::string bad = folder + "/sub/zz-bad.vmm";
  // Entry 1 is the flipped byte: the file keeps its length, and the checksum is what gives it
  // away.
  WriteBytes(bad, kDamages[1].m_Make(good));

  ToolRun run = RunTool({"check", folder});
  EXPECT_EQ(run.m_Status, 3);
  // Windows names the files below the folder with its own separator.
  for (char& c : run.m_Out) {
    if (c == '\\') c = '/';
  }
  EXPECT_NE(run.m_Out.find(bad + ": bad checksum at byte "), std::string::npos) << run.m_Err;
  // One bad file among 2001 makes the whole run exit 3, but the good ones are still checked and
  // counted.
  EXPECT_NE(run.m_Out.find(std::to_string(kFiles + 1) + " files: " +
                           std::to_string(kFiles) + " ok, 1 failed\n"),
            std::string::npos);

  ToolRun ok = RunTool({"check", folder + "/m0.vmm"});
  EXPECT_EQ(ok.m_Status, 0);
  // A single file named directly gets its own line and no summary.
  EXPECT_EQ(ok.m_Out, folder + "/m0.vmm: ok\n");
}

// CRC-32C (Castagnoli), as method files end with it: lets a test damage the
// inside of a file that still passes its checksum.
std::uint32_t Crc32c(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    // Without the cast, a negative char would be sign-extended and change the upper 24 bits of the
    // checksum too.
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      // The expression 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise,
      // so the constant is mixed in for a set bit only, without a branch. Bits are taken lowest
      // first, which is why the register shifts to the right.
      crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

TEST_F(LcMethodTest, CheckNamesTheFieldAndByteOfADamagedValue) {
  std::string bytes = ReadBytes(NewMethod("m.vmm"));
  const std::string name = "Wavelength 1";
  std::size_t at = bytes.find(name);
  ASSERT_NE(at, std::string::npos);
  // The type code that follows the name: a text now, where an int belongs.
  const std::size_t code = at + name.size();
  const char text_code[4] = {'\xFD', '\xFF', '\xFF', '\xFF'};
  // Four bytes replace four, so the offsets behind them and the file's length stay as they were.
  bytes.replace(code, 4, text_code, 4);
  // The checksum covers everything but its own last four bytes. It has to be computed after the
  // change, or check would stop at a bad checksum and not get as far as the field.
  std::uint32_t crc = Crc32c(bytes.substr(0, bytes.size() - 4));
  // The checksum is stored with its lowest byte first.
  for (int i = 0; i < 4; ++i) {
    bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] =
        static_cast<char>((crc >> (8 * i)) & 0xFF);
  }
  std::string path = m_Folder.File("mismatch.vmm");
  WriteBytes(path, bytes);
  ToolRun run = RunTool({"check", path});
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_NE(run.m_Out.find(path + ": type mismatch at byte "), std::string::npos) << run.m_Out;
  EXPECT_NE(run.m_Out.find(" in VelMarisUVDetectorMethod/Wavelength 1"), std::string::npos)
      << run.m_Out;
}

// A file as a later version might write it: one more top-level field.
std::string WithExtraField(std::string bytes) {
  // Cuts off the old checksum, so the new field can be appended directly behind the stored ones.
  bytes.resize(bytes.size() - 4);
  std::uint32_t count = 0;
  for (int i = 3; i >= 0; --i) {
    // The count of top-level fields is a four-byte number at offset 12, lowest byte first. Reading
    // from the highest byte down lets each step shift the earlier ones up by eight bits. It must
    // grow by one to match the appended field.
    count = (count << 8) | static_cast<unsigned char>(bytes[12 + static_cast<std::size_t>(i)]);
  }
  ++count;
  for (int i = 0; i < 4; ++i) {
    bytes[12 + static_cast<std::size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
  }
  const std::string name = "FutureComponent";
  // The name is preceded by its length in two bytes, 0x0F for the 15 letters of "FutureComponent";
  // a different name needs a different length. The explicit sizes keep the zero bytes, at which a
  // C string would end.
  bytes += std::string("\x0F\x00", 2) + name + std::string("\x04\x00\x00\x00", 4) +
           std::string("\x04\x00\x00\x00", 4) + std::string("\x2A\x00\x00\x00", 4);
  // Computed last, so that it covers the raised count and the new field as well as the old
  // content.
  std::uint32_t crc = Crc32c(bytes);
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((crc >> (8 * i)) & 0xFF);
  return bytes;
}

TEST_F(LcMethodTest, RewritingAnotherVersionsFileNeedsForce) {
  std::string path = m_Folder.File("later.vmm");
  WriteBytes(path, WithExtraField(ReadBytes(NewMethod("m.vmm"))));
  const std::string before = ReadBytes(path);
  // It loads (the unknown field is skipped) and reads as usual.
  EXPECT_EQ(RunTool({"check", path}).m_Status, 0);
  EXPECT_EQ(RunTool({"gradient", path, "list"}).m_Status, 0);

  const std::string voltage = std::string(kUvVoltage) + "=12";
  // Saving would drop the field this version did not load. Commands that save therefore refuse the
  // file, while the reading commands above accept it.
  const std::vector<std::vector<std::string>> rewrites = {
      {"set", path, voltage}, {"gradient", path, "add", "time=1"}};
  for (const auto& command : rewrites) {
    SCOPED_TRACE(command[0]);
    ToolRun run = RunTool(command);
    EXPECT_EQ(run.m_Status, 3);
    EXPECT_NE(run.m_Err.find(path + ": stored in a form this version would not write back"),
              std::string::npos)
        << run.m_Err;
    EXPECT_EQ(ReadBytes(path), before);
  }
  ToolRun forced = RunTool({"set", "--force", path, voltage});
  EXPECT_EQ(forced.m_Status, 0) << forced.m_Err;
  // The price of --force: the unknown field is no longer in the file.
  EXPECT_EQ(ReadBytes(path).find("FutureComponent"), std::string::npos);
  // Now in this version's form, it is rewritten without --force.
  EXPECT_EQ(RunTool({"gradient", path, "add", "time=1"}).m_Status, 0);
}

TEST_F(LcMethodTest, DiffComparesStoredValuesSideBySide) {
  const std::string a = EditedMethod("a.vmm");
  const std::string b = m_Folder.File("b.vmm");
  WriteBytes(b, ReadBytes(a));
  // The two commands select rows differently: delete takes the time 5, which is row 2, while set
  // takes the index 0, which is the row at 0.5.
  ASSERT_EQ(RunTool({"gradient", b, "delete", "5"}).m_Status, 0);
  ASSERT_EQ(RunTool({"gradient", b, "set", "0", "flow=0.5"}).m_Status, 0);
  // Other bytes, the same stored values: the unknown field is not loaded.
  const std::string later = m_Folder.File("later.vmm");
  WriteBytes(later, WithExtraField(ReadBytes(a)));

  const std::string rows = "VelMarisPumpGradient/Gradient Table/Gradient Array";
  // This row is printed whole, with each field in its stored order, because the other method has
  // no partner for it. A is 70 from 100 - 30.
  const std::string last_row =
      "{Gradient Time: 5.0, Gradient\\tA: 70, Gradient\\tB: 30, Gradient\\tC: 0, "
      "Gradient\\tD: 0, Gradient Flow: 0.7, Gradient  Loading Flow: 0.3, "
      "Gradient\\tEventA: 0, Gradient\\tEventB: 1, Gradient\\tEvent3: 0, "
      "Gradient\\tEvent6: 0, Gradient\\tEvent7: 0, Gradient\\tEvent8: 0}";
  struct Case {
    const char* m_What;
    std::string m_A;
    std::string m_B;
    int m_Status;
    std::string m_Out;
  };
  // The expected order is the row count, then the changed fields of paired rows, then the rows
  // that one side lacks. Swapping the two files must swap the sides of the arrow and nothing else.
  const Case cases[] = {
      {"a row fewer", a, b, 1,
       rows + ": 3 rows" + kArrow + "2 rows\n" + rows + "/0/Gradient Flow: 0.7" + kArrow +
           "0.5\n" + rows + "/2: " + last_row + kArrow + "(none)\n"},
      {"a row more", b, a, 1,
       rows + ": 2 rows" + kArrow + "3 rows\n" + rows + "/0/Gradient Flow: 0.5" + kArrow +
           "0.7\n" + rows + "/2: (none)" + kArrow + last_row + "\n"},
      {"another version's file of the same values", a, later, 0, ""},
      {"the same file", later, later, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_What);
    const ToolRun run = RunTool({"diff", "--by-index", c.m_A, c.m_B});
    EXPECT_EQ(run.m_Status, c.m_Status) << run.m_Err;
    EXPECT_EQ(run.m_Out, c.m_Out);
    EXPECT_EQ(run.m_Err, "");
  }
}

TEST_F(LcMethodTest, ConfigurationComesFromTheNamedFile) {
  std::string reg = m_Folder.File("line.reg");
  ASSERT_EQ(RunTool({"config", "init", reg}).m_Status, 0);
  const std::string config = ReadBytes(reg);
  EXPECT_EQ(config.compare(0, 9, "REGEDIT4\n"), 0);
  EXPECT_NE(config.find("\"Sampler Type\"=\"TAVIK Carousel\""), std::string::npos);

  ToolRun set = RunTool({"--registry", reg, "config", "set", "Gradient", "2"});
  ASSERT_EQ(set.m_Status, 0) << set.m_Err;
  ToolRun pump = RunTool({"--registry", reg, "config", "set",
                          "Inlets\\InletKernel\\Instruments\\PUMP\\Make", "Other"});
  ASSERT_EQ(pump.m_Status, 0) << pump.m_Err;
  // The file was changed through --registry and is read here through the environment variable, so
  // both ways must lead to the same configuration.
  ToolRun shown = RunTool({"config", "show"}, "", {{"VELMARIS_REGISTRY", reg}});
  EXPECT_NE(shown.m_Out.find("\"Gradient\"=dword:00000002"), std::string::npos) << shown.m_Out;
  // No VelMaris pump any more: the report leaves the pump sections out.
  ToolRun report = RunTool({"demo"}, "", {{"VELMARIS_REGISTRY", reg}});
  ASSERT_EQ(report.m_Status, 0) << report.m_Err;
  EXPECT_EQ(report.m_Out.find("VelMaris HPLC Pump"), std::string::npos);
  EXPECT_NE(report.m_Out.find("VelMaris Detector"), std::string::npos);

  struct Case {
    std::vector<std::string> m_Arguments;
    int m_Status;
    const char* m_Error;
  };
  WriteBytes(m_Folder.File("broken.reg"), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\x]\nnot a value\n");
  // A configuration file that is missing or malformed exits 3; a setting that cannot be accepted
  // exits 2. The fault in broken.reg is on its fourth line, the blank one included, hence
  // "broken.reg:4". The third case names no file, so it meets the built-in configuration, which is
  // read-only. "1,5" shows that a decimal comma is not accepted.
  const Case cases[] = {
      {{"--registry", m_Folder.File("missing.reg"), "demo"}, 3, "missing.reg: configuration file not found"},
      {{"--registry", m_Folder.File("broken.reg"), "demo"}, 3, "broken.reg:4"},
      {{"config", "set", "Gradient", "2"}, 2, "embedded default cannot be changed"},
      {{"--registry", reg, "config", "set", "Gradient", "two"}, 2, "not an integer"},
      {{"--registry", reg, "config", "set", "Column\\CRP", "1,5"}, 2, "is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Error);
    ToolRun run = RunTool(c.m_Arguments);
    EXPECT_EQ(run.m_Status, c.m_Status);
    EXPECT_NE(run.m_Err.find(c.m_Error), std::string::npos) << run.m_Err;
  }
}

TEST_F(LcMethodTest, UsageErrorsExitTwoAndHelpAndVersionExitZero) {
  // An unknown command, missing operands and an unknown option. The files named here need not
  // exist, because the count of arguments is already wrong.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{
           {"frobnicate"}, {"new"}, {"diff", "a"}, {"set", "x"}, {"--no-such-flag"}}) {
    ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, 2) << arguments[0];
    EXPECT_EQ(run.m_Err.find('\n'), run.m_Err.size() - 1) << run.m_Err;
  }
  for (const char* command :
       {"new", "report", "export", "show", "import", "diff", "set", "gradient",
        "check", "config"}) {
    ToolRun run = RunTool({command, "--help"});
    EXPECT_EQ(run.m_Status, 0) << command;
    EXPECT_NE(run.m_Out.find("Usage"), std::string::npos) << command;
  }
  ToolRun version = RunTool({"--version"});
  EXPECT_EQ(version.m_Status, 0);
  // Compares the nine characters of the name and the space behind it, so a new version number does
  // not break the test.
  EXPECT_EQ(version.m_Out.compare(0, 9, "lcmethod "), 0);
}

}  // namespace
