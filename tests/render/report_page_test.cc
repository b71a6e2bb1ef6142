/*
 * Checks the HTML report page of a method against what the method itself prints. One test records
 * the library's print calls and looks for each heading, table cell and labelled value in the page.
 * Others attach marks, notes and findings, and follow them to the cell that prints the value or to
 * the list under the section. The pages are also parsed as XML, so text that is not escaped
 * properly fails there too. The fixture's in-memory configuration must be in place before a method
 * is printed, because without configured instruments the report has no sections.
 */
#include "render/report_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/persistence/secure_archive.h"
#include "render/markup_text.h"
#include "render/pictures.h"
#include "tests/render/render_fixture.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/sample_methods.h"

namespace velmaris {
namespace {

using render_test::ExpectXml;
using render_test::MethodWith;
using render_test::Occurrences;

class ReportPageTest : public render_test::RenderTest {};

// Strips spaces at both ends but leaves tabs alone; a text of spaces alone becomes empty.
std::string Trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

TEST_F(ReportPageTest, EverySectionLabelAndValueOfTheReportIsOnThePage) {
  CVelMarisMethod method = sample_methods::Edited(4);
  // A value with a code-page byte, which the page must carry as UTF-8.
  CTavikAutoSamplerInitialCons sampler;
  // The conditions are read, changed and written back, so the other sampler values stay as the
  // sample method has them.
  method.GetSamplerInitialCons(sampler);
  sampler.m_VialReference = "Tray 2 \xB5-vial";
  method.SetSamplerInitialCons(sampler);
  const std::string html = MethodHtml(method, "Example");
  ExpectXml(html);

  // What the library prints, recorded call by call on its own.
  CVelMarisMethod copy(method);
  // The expected text comes from a recording of the print calls, so the test needs no copy of the
  // report's wording.
  RecordingReportPrinter printer;
  copy.Print(&printer);
  int headings = 0;
  int values = 0;
  int cells = 0;
  for (const SinkCall& call : printer.Calls()) {
    const std::string text = call.Rendered();
    if (call.op == "PrintHeading") {
      ++headings;
      EXPECT_NE(html.find("<h2>" + MarkupText::FromCodePage(text) + "</h2>"), std::string::npos)
          << text;
    } else if (call.op == "PrintTableLine") {
      // A table line is split by the page's own Cells, and a cell may appear as a data cell or as
      // a header cell.
      for (const std::string& cell : ReportDocument::Cells(text)) {
        ++cells;
        const std::string shown = MarkupText::FromCodePage(cell);
        // A cell may carry a finding's mark: <td class="finding" ...>.
        EXPECT_TRUE(html.find(">" + shown + "</td>") != std::string::npos ||
                    html.find(">" + shown + "</th>") != std::string::npos)
            << cell;
      }
    } else if (call.op.rfind("PrintLine", 0) == 0) {
      // The prefix test takes in the formatted variants of PrintLine as well. A tab parts label
      // from value; a line without one is expected as a header cell alone.
      const std::size_t tab = text.find('\t');
      if (tab == std::string::npos) {
        EXPECT_NE(html.find(">" + MarkupText::FromCodePage(text) + "</th>"), std::string::npos)
            << text;
        continue;
      }
      ++values;
      // Several tabs in a row count as one separator, and a label with nothing after its tabs has
      // an empty value.
      const std::size_t value = text.find_first_not_of('\t', tab);
      const std::string label = MarkupText::FromCodePage(Trimmed(text.substr(0, tab)));
      const std::string shown =
          MarkupText::FromCodePage(value == std::string::npos ? "" : text.substr(value));
      // The value cell may carry a finding's mark.
      bool found = false;
      const std::string head = ">" + label + "</th><td";
      // The same label can stand in more than one section with different values, so the search
      // goes on until one occurrence has the expected value.
      for (std::size_t at = html.find(head); at != std::string::npos && !found;
           at = html.find(head, at + 1)) {
        // The head stops inside the opening td tag, so the next closing bracket ends that tag
        // whatever attributes it carries. The 5 added to the length is for the closing td tag,
        // which makes the match cover the whole cell.
        const std::size_t open = html.find('>', at + head.size());
        found = html.compare(open + 1, shown.size() + 5, shown + "</td>") == 0;
      }
      EXPECT_TRUE(found) << text;
    }
  }
  // These counts keep the loop from passing without having compared anything.
  EXPECT_EQ(headings, 6);
  EXPECT_GT(values, 30);
  EXPECT_GT(cells, 8);
  // µ and ° as characters, the picture inline, nothing that runs.
  EXPECT_NE(html.find("Injection Volume(\xC2\xB5l)"), std::string::npos);
  // The literal is split because C is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_NE(html.find("Temperature (\xC2\xB0" "C)"), std::string::npos);
  EXPECT_EQ(Occurrences(html, "<svg "), 1u);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this means the page begins
  // with the doctype.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.find("<title>Example</title>"), std::string::npos);
}

TEST_F(ReportPageTest, AMarkedCellCarriesItsReasonAndIsListedUnderItsSection) {
  ReportPage page(MethodWith({{1, 20, 0, 0, 9.5f, 0, 0}}, 5));
  // Section 0 is the pump's initial conditions; its sixth line the flow.
  const ReportDocument& document = page.Document();
  ASSERT_GE(document.Sections().size(), 3u);
  // 0 doubles as "not found", which works because the flow is not the first line of its section.
  std::size_t flow_line = 0;
  const auto& lines = document.Sections()[0].m_Lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].m_Text.rfind("Flow (ml/min)", 0) == 0) flow_line = i;
  }
  ASSERT_NE(flow_line, 0u);
  // The mark names section, line and cell; cell 1 is the value, after the label in cell 0. The
  // marked cell reads 0.300, the flow of the initial conditions, not the 9.5 of the gradient row.
  page.AddMark({0, flow_line, 1, "flow-high", "above <10> & rising"});
  page.AddSectionNote(2, "A note on the timetable");
  const std::string html = page.Html();
  ExpectXml(html);
  EXPECT_NE(html.find("<td class=\"finding\" title=\"flow-high: above &lt;10&gt; &amp; rising\">"
                      "0.300</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<li>flow-high: above &lt;10&gt; &amp; rising</li>"), std::string::npos);
  EXPECT_NE(html.find("<li>A note on the timetable</li>"), std::string::npos);
  // One list for section 0, from the mark, and one for section 2, from the note.
  EXPECT_EQ(Occurrences(html, "<ul class=\"findings\">"), 2u);
}

TEST_F(ReportPageTest, FindingsAreMarkedOnTheCellsThatPrintTheirValue) {
  // Two rows stored out of time order (as a file may hold them): stored
  // row 0 at 6 min, stored row 1 at 3 min, which the report prints first.
  CVelMarisMethod sorted = MethodWith({{3, 30, 0, 0, 0.5f, 0, 0}, {6, 20, 0, 0, 25.0f, 0, 0}}, 10);
  // The name with angle brackets shows later that a marked cell is still escaped.
  CVelMarisInitialConditions initial;
  sorted.GetInitialCons(initial);
  initial.m_FlowRate = 12.5f;
  initial.m_SolventC = "<C>";
  sorted.SetInitialCons(initial);
  std::vector<unsigned char> bytes;
  {
    // The block ends the archive's life before its bytes are searched and patched.
    SecureArchive save(bytes, kModeSave);
    ASSERT_EQ(sorted.Archive(save), 1);
  }
  // Replaces each four-byte run equal to the first float, at any offset, and returns how many it
  // replaced. With the loop's own increment, the extra 3 steps over the bytes just written.
  const auto swap_float = [&](float from, float to) {
    unsigned char a[4];
    std::memcpy(a, &from, 4);
    int found = 0;
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
      if (std::memcmp(&bytes[i], a, 4) == 0) {
        std::memcpy(&bytes[i], &to, 4);
        ++found;
        i += 3;
      }
    }
    return found;
  };
  // AddTableEntry sorts by time, so the times are exchanged in the saved bytes. The detour through
  // -1 keeps them apart: changing 3 straight to 6 would leave two sixes. A count of 1 proves that
  // no other stored float was hit.
  ASSERT_EQ(swap_float(3.0f, -1.0f), 1);
  ASSERT_EQ(swap_float(6.0f, 3.0f), 1);
  ASSERT_EQ(swap_float(-1.0f, 6.0f), 1);
  CVelMarisMethod method;
  {
    SecureArchive load(bytes, kModeLoad);
    ASSERT_EQ(method.Archive(load), 1);
  }

  // Row -1 is used for findings that belong to no single gradient row.
  const auto finding = [](const char* code, const std::string& path, int row) {
    Finding f;
    f.m_Code = code;
    f.m_Severity = Severity::kError;
    f.m_Path = path;
    f.m_Row = row;
    f.m_Message = "why <not>";
    return f;
  };
  const std::string rows = "VelMarisPumpGradient/Gradient Table/Gradient Array/";
  ReportPage page(method);
  // The number in a gradient path is the stored index, not the printed position: row 1 is the one
  // at 3 min with flow 25.
  page.AddFindings(method, {finding("P102", "VelMarisPumpInitialConditions/FlowRate", -1),
                            finding("P900", "VelMarisPumpInitialConditions/SolventC", -1),
                            finding("P901", "VelMarisPumpInitialConditions/PumpDStatus", -1),
                            finding("G112", rows + "1/Gradient Flow", 1),
                            finding("G900", rows + "0/Gradient\tB", 0),
                            finding("G901", rows + "0/Gradient\tEvent8", 0),
                            finding("G902", rows, -1)});
  const std::string html = page.Html();
  ExpectXml(html);
  // Finds the title by its code, skips to the end of that tag and compares the whole cell, so a
  // mark on the wrong cell fails.
  const auto marked = [&](const std::string& code, const std::string& cell) {
    const std::string title = " title=\"" + code + ": error, ";
    const std::size_t at = html.find(title);
    if (at == std::string::npos) return false;
    const std::size_t close = html.find("\">", at);
    return html.compare(close + 2, cell.size() + 5, cell + "</td>") == 0;
  };
  EXPECT_TRUE(marked("P102", "12.500")) << html;
  EXPECT_TRUE(marked("P900", "  0  &lt;C&gt;")) << html;
  // Stored row 1 prints first, with its flow marked; stored row 0 second,
  // its B marked and not the A computed from it.
  EXPECT_NE(html.find("<tr><td>3.00</td><td>80</td><td>20</td><td>0</td><td>0</td>"
                      "<td class=\"finding\" title=\"G112: "),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr><td>6.00</td><td>70</td><td class=\"finding\" title=\"G900: "),
            std::string::npos)
      << html;
  // Values the report does not print: listed under their section only.
  for (const char* code : {"P901", "G901", "G902"}) {
    EXPECT_NE(html.find(std::string("<li>") + code + ": error, "), std::string::npos) << code;
    EXPECT_EQ(html.find(std::string("title=\"") + code), std::string::npos) << code;
  }
  EXPECT_NE(html.find("why &lt;not&gt;"), std::string::npos);
}

TEST_F(ReportPageTest, FindingsPastTheLimitOfASectionAreCounted) {
  CVelMarisGradientTable table;
  const int rows = static_cast<int>(ReportPage::kMaxFindingsPerSection) + 50;
  for (int i = 0; i < rows; ++i) {
    // The times are all different because a row at a time already present would replace the
    // earlier one.
    table.AddTableEntry(render_test::EntryOf({static_cast<float>(i), 10, 0, 0, 1, 0, 0}));
  }
  CVelMarisMethod method;
  method.SetGradient(table);
  std::vector<Finding> findings;
  for (int i = 0; i < rows; ++i) {
    Finding finding;
    finding.m_Code = "G112";
    finding.m_Path = "VelMarisPumpGradient/Gradient Table/Gradient Array/" +
                     std::to_string(i) + "/Gradient Flow";
    finding.m_Row = i;
    finding.m_Message = "too fast";
    findings.push_back(finding);
  }
  ReportPage page(method);
  page.AddFindings(method, findings);
  const std::string html = page.Html();
  ExpectXml(html);
  // The limit holds for the marked cells as well as for the list; the 50 findings beyond it are
  // only counted.
  EXPECT_EQ(Occurrences(html, "<td class=\"finding\""), ReportPage::kMaxFindingsPerSection);
  EXPECT_EQ(Occurrences(html, "<li>G112: "), ReportPage::kMaxFindingsPerSection);
  EXPECT_NE(html.find("<li>and 50 more findings, not shown here (validation lists every one)</li>"),
            std::string::npos);
}

TEST_F(ReportPageTest, WithoutConfiguredInstrumentsThePageHasOnlyThePicture) {
  // Being local, this empty configuration goes away before TearDown releases the fixture's scope.
  ScopedRegistry empty(std::make_shared<velmaris::MemoryRegistry>());
  const std::string html = MethodHtml(CVelMarisMethod());
  ExpectXml(html);
  EXPECT_EQ(html.find("<h2>"), std::string::npos);
  EXPECT_EQ(Occurrences(html, "<svg "), 1u);
  EXPECT_NE(html.find("<title>Method report</title>"), std::string::npos);
}

}  // namespace
}  // namespace velmaris
