// lcmethod plot, report --html and diff --html as a user runs them. What a
// browser makes of the pages is the browser stage's (scripts/test.d).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/xml_document.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// Runs the tool on method files built in a scratch folder and checks exit status, output bytes
// and, for pictures and pages, whether the text parses as XML. The two helpers build the inputs:
// one makes a default method, the other adds two gradient rows to it, and both hand back the path
// for the next command line. Text searches pin down particular cells and labels, while the parsed
// tree proves the markup around them is well formed. GoogleTest builds a new fixture for each
// test, so names such as m.vmm can be reused.
class PictureCommandsTest : public ::testing::Test {
 protected:
  std::string NewMethod(const std::string& name) {
    const std::string path = m_Folder.File(name);
    const ToolRun run = RunTool({"new", path});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failure the path still goes back to the caller.
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    return path;
  }

  std::string GradientMethod(const std::string& name) {
    const std::string path = NewMethod(name);
    // The rows get indices 0 and 1. The second lies beyond the default stop time on purpose: the
    // report test needs the finding it raises.
    for (const char* row : {"time=0", "time=10"}) {
      const ToolRun run = RunTool({"gradient", path, "add", row, "B=40", "flow=0.5"});
      EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    }
    return path;
  }

  ScratchFolder m_Folder;
};

// What the tool wrote, parsed as the XML it claims to be.
test_support::XmlDocument ExpectXml(const std::string& text) {
  test_support::XmlDocument document = test_support::ParseXml(text);
  // The failure text is cut to 2000 characters so that a broken page does not flood the log.
  EXPECT_EQ(document.m_Error, "") << text.substr(0, 2000);
  return document;
}

TEST_F(PictureCommandsTest, PlotWritesTheSameSvgToStandardOutputAndToAFile) {
  const std::string method = GradientMethod("m.vmm");
  const ToolRun to_stdout = RunTool({"plot", method});
  ASSERT_EQ(to_stdout.m_Status, 0) << to_stdout.m_Err;
  // rfind with position 0 can match only at the very start, so nothing may come before the svg
  // element.
  EXPECT_EQ(to_stdout.m_Out.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  const std::string out = m_Folder.File("m.svg");
  const ToolRun to_file = RunTool({"plot", method, "-o", out});
  ASSERT_EQ(to_file.m_Status, 0) << to_file.m_Err;
  EXPECT_EQ(to_file.m_Out, "");
  EXPECT_EQ(ReadBytes(out), to_stdout.m_Out);
  ExpectXml(to_stdout.m_Out);

  // The earlier method gets no gradient rows, yet a line for its B must still be drawn.
  const ToolRun both = RunTool({"plot", method, "--before", NewMethod("old.vmm")});
  ASSERT_EQ(both.m_Status, 0) << both.m_Err;
  EXPECT_NE(both.m_Out.find("<polyline class=\"vm-line vm-b vm-before\""), std::string::npos);
  EXPECT_NE(both.m_Out.find("old.vmm"), std::string::npos);
  ExpectXml(both.m_Out);
  const ToolRun missing = RunTool({"plot", method, "--before", m_Folder.File("none.vmm")});
  EXPECT_EQ(missing.m_Status, 3);
  // A failed plot leaves standard output empty, so a redirect never receives part of a picture.
  EXPECT_EQ(missing.m_Out, "");
}

TEST_F(PictureCommandsTest, AnExistingOutputIsReplacedOnlyWithForce) {
  const std::string method = NewMethod("m.vmm");
  const std::string out = m_Folder.File("old.html");
  WriteBytes(out, "keep");
  // The diff compares the method with itself so that a forced run ends with 0; differing files
  // would give 1 and fail the shared check below.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"plot", method, "-o", out},
        std::vector<std::string>{"report", "--html", method, "-o", out},
        std::vector<std::string>{"diff", "--html", method, method, "-o", out}}) {
    const ToolRun refused = RunTool(command);
    EXPECT_EQ(refused.m_Status, 3) << command[0];
    EXPECT_NE(refused.m_Err.find(out), std::string::npos) << refused.m_Err;
    EXPECT_EQ(ReadBytes(out), "keep");
    std::vector<std::string> forced = command;
    forced.push_back("--force");
    const ToolRun replaced = RunTool(forced);
    EXPECT_EQ(replaced.m_Status, 0) << replaced.m_Err;
    EXPECT_NE(ReadBytes(out), "keep");
    // Puts the old content back, so that the next command also meets an existing file.
    WriteBytes(out, "keep");
  }
}

TEST_F(PictureCommandsTest, ReportHtmlIsOnePageOfOneFile) {
  const std::string method = GradientMethod("m.vmm");
  const ToolRun page = RunTool({"report", "--html", method});
  ASSERT_EQ(page.m_Status, 0) << page.m_Err;
  EXPECT_EQ(page.m_Out.rfind("<!DOCTYPE html>\n", 0), 0u);
  ExpectXml(page.m_Out);
  EXPECT_NE(page.m_Out.find("<h2>VelMaris HPLC Pump Gradient Timetable</h2>"), std::string::npos);
  // The row after the one-minute stop time is a finding, marked on its time.
  EXPECT_NE(page.m_Out.find("<tr><td class=\"finding\" title=\"G106: warning, "), std::string::npos);
  // A is printed as what B leaves over: 100 - 40 = 60.
  EXPECT_NE(page.m_Out.find(">10.00</td><td>60</td><td>40</td>"), std::string::npos);
  EXPECT_NE(page.m_Out.find("<li>G106: warning, "), std::string::npos);
  EXPECT_NE(page.m_Out.find("Injection Volume(\xC2\xB5l)"), std::string::npos);

  // Misuse ends with status 2, unlike the 3 of a file that cannot be read or written. The last two
  // cases show that -o and --force need --html in report and diff.
  const struct {
    std::vector<std::string> m_Arguments;
    const char* m_Reason;
  } misuses[] = {
      {{"report", "--html", method, method}, "report --html takes one FILE"},
      {{"report", "--html", "--raw", method}, "--raw and --html exclude each other"},
      {{"report", method, "-o", m_Folder.File("r.txt")}, "add --html"},
      {{"diff", method, method, "--force"}, "add --html"},
  };
  for (const auto& misuse : misuses) {
    const ToolRun run = RunTool(misuse.m_Arguments);
    EXPECT_EQ(run.m_Status, 2) << misuse.m_Reason;
    EXPECT_NE(run.m_Err.find(misuse.m_Reason), std::string::npos) << run.m_Err;
    EXPECT_EQ(run.m_Out, "");
  }
  // The refusal comes before the output file is created.
  EXPECT_FALSE(Exists(m_Folder.File("r.txt")));
}

TEST_F(PictureCommandsTest, DiffHtmlExitsAsDiffDoes) {
  const std::string a = GradientMethod("a.vmm");
  const std::string b = GradientMethod("b.vmm");
  const ToolRun same = RunTool({"diff", "--html", a, b});
  EXPECT_EQ(same.m_Status, 0) << same.m_Err;
  EXPECT_NE(same.m_Out.find("The two versions hold the same values."), std::string::npos);
  ExpectXml(same.m_Out);

  // Both methods already hold B=40 at time 10, so the page must show 40 struck out and 70
  // inserted.
  ASSERT_EQ(RunTool({"gradient", b, "add", "time=10", "B=70", "flow=0.5"}).m_Status, 0);
  const ToolRun changed = RunTool({"diff", "--html", a, b});
  EXPECT_EQ(changed.m_Status, 1) << changed.m_Err;
  EXPECT_NE(changed.m_Out.find("<td class=\"old\"><del>40</del></td>"), std::string::npos);
  EXPECT_NE(changed.m_Out.find("<td class=\"new\"><ins>70</ins></td>"), std::string::npos);
  ExpectXml(changed.m_Out);

  const std::string damaged = m_Folder.File("damaged.vmm");
  const std::string bytes = ReadBytes(b);
  // Half of a method's bytes cannot be loaded. The diff must then name that file and leave no
  // output behind, even though the other side reads well.
  WriteBytes(damaged, bytes.substr(0, bytes.size() / 2));
  const std::string out = m_Folder.File("d.html");
  const ToolRun failed = RunTool({"diff", "--html", a, damaged, "-o", out});
  EXPECT_EQ(failed.m_Status, 3);
  EXPECT_NE(failed.m_Err.find(damaged), std::string::npos) << failed.m_Err;
  EXPECT_FALSE(Exists(out));
}

TEST_F(PictureCommandsTest, HostileSolventNamesShowAsText) {
  const std::string method = NewMethod("m.vmm");
  // The doubled backslashes pass the escapes on to the tool, which stores them as single bytes.
  // Byte 80 tells Windows-1252, where it is the euro sign, from Latin-1, where it is a control
  // character.
  const ToolRun set = RunTool(
      {"set", method, "VelMarisPumpInitialConditions/SolventB=<script>x</script> & \\xB5\\xE9\\x80"});
  ASSERT_EQ(set.m_Status, 0) << set.m_Err;
  const ToolRun plot = RunTool({"plot", method});
  ASSERT_EQ(plot.m_Status, 0) << plot.m_Err;
  // This holds for the whole picture, so a script element of the tool's own would fail here too.
  EXPECT_EQ(plot.m_Out.find("<script"), std::string::npos);
  ExpectXml(plot.m_Out);
  // Markup characters come out as entities and the three stored bytes as UTF-8: B5 becomes C2 B5,
  // E9 becomes C3 A9 and 80 becomes E2 82 AC.
  EXPECT_NE(plot.m_Out.find("B: &lt;script&gt;x&lt;/script&gt; &amp; \xC2\xB5\xC3\xA9\xE2\x82\xAC"),
            std::string::npos);
  const ToolRun page = RunTool({"report", "--html", method});
  ASSERT_EQ(page.m_Status, 0) << page.m_Err;
  EXPECT_EQ(page.m_Out.find("<script"), std::string::npos);
  ExpectXml(page.m_Out);
}

// The names of both versions are what the legend of plot --before says,
// as text: characters of markup in a file name stay characters.
TEST_F(PictureCommandsTest, PlotBeforeNamesBothFilesAsText) {
  const std::string before = GradientMethod("old & 'v1'.vmm");
  // The name holds a literal &amp;. Written without escaping, it would still parse but read back
  // as a bare &, and the comparison below would fail. The bare & in the other name would break the
  // XML instead.
  const std::string after = GradientMethod("new &amp; (v2).vmm");
  ASSERT_EQ(RunTool({"gradient", after, "set", "1", "B=70"}).m_Status, 0);
  const ToolRun plot = RunTool({"plot", after, "--before", before});
  ASSERT_EQ(plot.m_Status, 0) << plot.m_Err;
  const test_support::XmlDocument svg = ExpectXml(plot.m_Out);
  // Without a parsed tree there are no text elements to search, so the test is skipped with the
  // parser's reason.
  if (!svg.m_Skipped.empty()) GTEST_SKIP() << svg.m_Skipped;
  std::vector<std::string> texts;
  for (const test_support::XmlElement* text : svg.m_Root.All("text")) {
    texts.push_back(text->m_Text);
  }
  for (const std::string& label : {before, after}) {
    // The label must be the entire text of one element and equal the path as given on the command
    // line, folder included.
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
  }
}

}  // namespace
