/*
 * Checks the SVG picture of a method's gradient as text: its structure, its coordinates, its
 * escaping and its size. Methods go through MethodSvg, or through GradientProfile objects and a
 * GradientPlot when two versions share one picture. Expected coordinates follow from the plot
 * area, which spans x 64 to 720 for time and y 296 up to 44 for 0 to 100 %. The remaining tests
 * feed in hostile names, very long tables and times that cannot be drawn, and expect a complete
 * picture each time.
 */
#include "render/gradient_plot.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "render/pictures.h"
#include "tests/render/render_fixture.h"

namespace velmaris {
namespace {

using render_test::MethodWith;
using render_test::Occurrences;

class GradientPlotTest : public render_test::RenderTest {};

// Steps through the text one character at a time, taking the length from the lead byte and
// requiring 10 in the top two bits of each following byte. For E2 82 AC the lead gives 3, and 82
// and AC both pass. A continuation byte in lead position gives length 0 and fails, and a sequence
// cut off by the end of the text fails before anything past the end is read.
bool ValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Builds a table whose rows are 0.001 min apart, so no two share a time and none replaces another.
// Channel B runs through values from 0 to 59, except for a single row of 100 at index rows / 2,
// which shows whether thinning the points keeps a lone peak.
CVelMarisMethod LongMethod(int rows) {
  CVelMarisMethod method;
  CVelMarisGradientTable table;
  for (int i = 0; i < rows; ++i) {
    CVelMarisGradientEntry entry;
    entry.Time() = 0.001f * static_cast<float>(i);
    entry.PercentB() = i == rows / 2 ? 100 : (i * 7) % 60;
    entry.Flow() = 0.3f + 0.0001f * static_cast<float>(i % 100);
    entry.EventA() = i % 2;
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);
  return method;
}

TEST_F(GradientPlotTest, OneMethodGivesOneSelfContainedPicture) {
  const CVelMarisMethod method =
      MethodWith({{2, 10, 5, 0, 0.4f, 1, 0}, {12, 60, 10, 5, 0.6f, 0, 3}}, 20);
  const std::string svg = MethodSvg(method, "Example");
  // The same method and title must give the same bytes on a second call.
  EXPECT_EQ(svg, MethodSvg(method, "Example"));
  // Searching backwards from position 0 can match only at the very start of the text.
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
  EXPECT_NE(svg.find("<title>Example</title>"), std::string::npos);
  EXPECT_NE(svg.find("<desc>Solvent composition in percent of channels A (Solvent A), "
                     "B (Solvent B), C (Solvent C) and D (Solvent D)"),
            std::string::npos);
  // The picture may not run script, load anything from elsewhere or carry ids, which could collide
  // when several pictures stand in one page. The last two literals join into one word.
  for (const char* absent : {"<script", "href", "url(", "@import", "<image", "<foreignObject",
                             " id=\"", "on" "load"}) {
    EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
  }
  // One line per channel and one for the flow; a mark per row and channel.
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-line vm-"), 4u);
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-flow"), 1u);
  // Two rows times four channels give 8 marks.
  EXPECT_EQ(Occurrences(svg, "<circle "), 8u);
  // The event value that is neither 0 nor 1 is written.
  EXPECT_NE(svg.find(">3</text>"), std::string::npos);
}

TEST_F(GradientPlotTest, TheStopMarkStandsWhereRunTimeMapsTo) {
  // Axis 0 to 25 (20 and 4 % more, to the next tick of 5): 20 min maps to
  // 64 + 20 / 25 * 656.
  const std::string svg = MethodSvg(MethodWith({{5, 50, 0, 0, 1, 0, 0}}, 20));
  EXPECT_NE(svg.find("<line class=\"vm-stop\" x1=\"588.8\" y1=\"44\" x2=\"588.8\" y2=\"296\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find(">Stop 20.0 min</text>"), std::string::npos);
  // Channel B at 50 % of the 0 to 100 axis, at 5 min: y 170, x 195.2.
  EXPECT_NE(svg.find("195.2,170"), std::string::npos);
}

TEST_F(GradientPlotTest, SolventNamesAreTextNeverMarkup) {
  CVelMarisMethod method;
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  initial.m_SolventA = "<script>alert(1)</script>";
  initial.m_SolventB = "A & B";
  std::string high;
  for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
  // The first 20 of these bytes are 0x80 to 0x93. The expected text reads them as Windows-1252:
  // 0x80 is the euro sign, 0x81 has no character and becomes U+FFFD, and 0x82 is a low quotation
  // mark.
  initial.m_SolventC = high.substr(0, 20);
  // The explicit length of 12 keeps the zero byte and the three letters after it; without it the
  // string would end at the zero. Tab and zero are expected as the visible symbols U+2409 and
  // U+2400.
  initial.m_SolventD = std::string("tab\there\0nul", 12);
  method.SetInitialCons(initial);
  const std::string svg = MethodSvg(method);
  EXPECT_TRUE(ValidUtf8(svg));
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_NE(svg.find("A: &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(svg.find("B: A &amp; B"), std::string::npos);
  EXPECT_NE(svg.find("C: \xE2\x82\xAC\xEF\xBF\xBD\xE2\x80\x9A"), std::string::npos);
  EXPECT_NE(svg.find("D: tab\xE2\x90\x89here\xE2\x90\x80nul"), std::string::npos);
}

TEST_F(GradientPlotTest, PicturesStayBoundedHoweverManyRows) {
  const std::string small = MethodSvg(LongMethod(1000));
  const std::string large = MethodSvg(LongMethod(100000));
  EXPECT_LT(large.size(), 160000u);
  EXPECT_LT(large.size(), small.size() * 2);
  // The one row at 100 % in the middle is kept: channel B touches the top.
  const std::size_t b = large.find("<polyline class=\"vm-line vm-b\"");
  ASSERT_NE(b, std::string::npos);
  const std::string b_line = large.substr(b, large.find("/>", b) - b);
  // y 44 is the 100 % line. The other rows reach 59 % at most, which is about y 147, so only the
  // peak row can give this coordinate.
  EXPECT_NE(b_line.find(",44 "), std::string::npos);
  EXPECT_EQ(Occurrences(large, "<circle "), 0u);
}

TEST_F(GradientPlotTest, OddTimetablesGiveAPictureWithNotes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In turn: no rows at all, a run of zero length, values that are not numbers beside negative
  // times, and times whose span of 6.0e38 exceeds the largest float, about 3.4e38.
  const CVelMarisMethod cases[] = {
      CVelMarisMethod(),
      MethodWith({{0, 30, 0, 0, 1, 0, 0}}, 0),
      MethodWith({{nan, 30, 0, 0, 1, 0, 0}, {-1, 5, 0, 0, nan, 7, 0}}, -4),
      MethodWith({{3.0e38f, 30, 0, 0, 3.0e38f, 0, 0}, {-3.0e38f, 0, 0, 0, 1, 0, 0}}, 1),
  };
  for (const CVelMarisMethod& method : cases) {
    const std::string svg = MethodSvg(method);
    EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
    EXPECT_TRUE(ValidUtf8(svg));
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
  }
  const std::string odd = MethodSvg(cases[2]);
  EXPECT_NE(odd.find("1 row has a time that is not a finite number and is not drawn."),
            std::string::npos);
  EXPECT_NE(odd.find("no stop mark"), std::string::npos);
  // The legend's swatch is the one stop line left.
  EXPECT_EQ(Occurrences(odd, "<line class=\"vm-stop\""), 1u);
  // The default method has a valid run time, so it shows the legend's swatch and the mark itself.
  EXPECT_EQ(Occurrences(MethodSvg(cases[0]), "<line class=\"vm-stop\""), 2u);
}

TEST_F(GradientPlotTest, TwoVersionsShareTheAxesTheEarlierDashed) {
  const CVelMarisMethod before = MethodWith({{5, 50, 0, 0, 1, 0, 0}}, 10);
  const CVelMarisMethod after = MethodWith({{5, 60, 0, 0, 1, 0, 0}}, 20);
  const GradientProfile old_profile(before, 2);
  const GradientProfile new_profile(after, 2);
  GradientPlot plot(new_profile);
  plot.SetBefore(&old_profile, "v1 <old>", "v2");
  const std::string svg = plot.Svg();
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-line vm-a vm-before\""), 1u);
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-line vm-b vm-before\""), 1u);
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-line vm-b\""), 1u);
  EXPECT_NE(svg.find("v1 &lt;old&gt;"), std::string::npos);
  // Both stop marks on the one time axis of 0 to 25.
  EXPECT_NE(svg.find("x1=\"588.8\""), std::string::npos);
  // The earlier run time of 10 min is placed on the later version's axis: 64 + 10 / 25 * 656 =
  // 326.4.
  EXPECT_NE(svg.find("x1=\"326.4\""), std::string::npos);
}

}  // namespace
}  // namespace velmaris
