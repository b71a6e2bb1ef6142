#include "render/report_page.h"

#include <gtest/gtest.h>

#include <string>

#include "render/markup_text.h"
#include "render/pictures.h"
#include "tests/render/render_fixture.h"
#include "tests/support/recording_sinks.h"

namespace velmaris {
namespace {

using render_test::MethodWith;
using render_test::Occurrences;

class ReportPageTest : public render_test::RenderTest {};

std::string Trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

TEST_F(ReportPageTest, EverySectionLabelAndValueOfTheReportIsOnThePage) {
  CVelMarisMethod method = EditedMethod();
  const std::string html = MethodHtml(method, "Example");

  // What the library prints, recorded call by call on its own.
  CVelMarisMethod copy(method);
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
      for (const std::string& cell : ReportDocument::Cells(text)) {
        ++cells;
        const std::string shown = MarkupText::FromCodePage(cell);
        EXPECT_TRUE(html.find("<td>" + shown + "</td>") != std::string::npos ||
                    html.find(">" + shown + "</th>") != std::string::npos)
            << cell;
      }
    } else if (call.op.rfind("PrintLine", 0) == 0) {
      const std::size_t tab = text.find('\t');
      if (tab == std::string::npos) {
        EXPECT_NE(html.find(">" + MarkupText::FromCodePage(text) + "</th>"), std::string::npos)
            << text;
        continue;
      }
      ++values;
      const std::size_t value = text.find_first_not_of('\t', tab);
      const std::string label = MarkupText::FromCodePage(Trimmed(text.substr(0, tab)));
      const std::string shown =
          MarkupText::FromCodePage(value == std::string::npos ? "" : text.substr(value));
      EXPECT_NE(html.find(">" + label + "</th><td>" + shown + "</td>"), std::string::npos)
          << text;
    }
  }
  EXPECT_EQ(headings, 6);
  EXPECT_GT(values, 30);
  EXPECT_GT(cells, 8);
  // µ and ° as characters, the picture inline, nothing that runs.
  EXPECT_NE(html.find("Injection Volume(\xC2\xB5l)"), std::string::npos);
  EXPECT_NE(html.find("Temperature (\xC2\xB0" "C)"), std::string::npos);
  EXPECT_EQ(Occurrences(html, "<svg "), 1u);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.find("<title>Example</title>"), std::string::npos);
}

TEST_F(ReportPageTest, AMarkedCellCarriesItsReasonAndIsListedUnderItsSection) {
  ReportPage page(MethodWith({{1, 20, 0, 0, 9.5f, 0, 0}}, 5));
  // Section 0 is the pump's initial conditions; its sixth line the flow.
  const ReportDocument& document = page.Document();
  ASSERT_GE(document.Sections().size(), 3u);
  std::size_t flow_line = 0;
  const auto& lines = document.Sections()[0].m_Lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].m_Text.rfind("Flow (ml/min)", 0) == 0) flow_line = i;
  }
  ASSERT_NE(flow_line, 0u);
  page.AddMark({0, flow_line, 1, "flow-high", "above <10> & rising"});
  page.AddSectionNote(2, "A note on the timetable");
  const std::string html = page.Html();
  EXPECT_NE(html.find("<td class=\"finding\" title=\"flow-high: above &lt;10&gt; &amp; rising\">"
                      "0.300</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<li>flow-high: above &lt;10&gt; &amp; rising</li>"), std::string::npos);
  EXPECT_NE(html.find("<li>A note on the timetable</li>"), std::string::npos);
  EXPECT_EQ(Occurrences(html, "<ul class=\"findings\">"), 2u);
}

TEST_F(ReportPageTest, WithoutConfiguredInstrumentsThePageHasOnlyThePicture) {
  ScopedRegistry empty(std::make_shared<MemoryRegistry>());
  const std::string html = MethodHtml(CVelMarisMethod());
  EXPECT_EQ(html.find("<h2>"), std::string::npos);
  EXPECT_EQ(Occurrences(html, "<svg "), 1u);
  EXPECT_NE(html.find("<title>Method report</title>"), std::string::npos);
}

}  // namespace
}  // namespace velmaris
