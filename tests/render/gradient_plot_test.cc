/*
 * Checks the SVG picture that MethodSvg, MethodDiffSvg and GradientPlot draw of a gradient. Some
 * tests search the text for exact fragments, others take the tree parsed by ExpectXml and compare
 * the points found by LinesOf with positions worked out from the rows. The expected numbers rest
 * on one plot area: x starts at 64 and is 656 wide, y runs from 296 at zero up to 44 at full
 * scale. Tests that need the parsed tree skip themselves when m_Skipped holds a reason, while text
 * searches run regardless.
 */
#include "render/gradient_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>
#include <string>

#include "render/pictures.h"
#include "tests/render/render_fixture.h"

namespace velmaris {
namespace {

using render_test::ExpectXml;
using render_test::MethodWith;
using render_test::Occurrences;

class GradientPlotTest : public render_test::RenderTest {};

using test_support::XmlDocument;
using test_support::XmlElement;

struct Pixel {
  double m_X;
  double m_Y;
};

// Lets a failed expectation print a point as coordinates.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << p.m_X << ", " << p.m_Y << ")";
}

// The points of every polyline whose class is exactly `classes`, one list
// per line, from the parsed picture.
std::vector<std::vector<Pixel>> LinesOf(const XmlDocument& svg, const std::string& classes) {
  std::vector<std::vector<Pixel>> lines;
  for (const XmlElement* line : svg.m_Root.All("polyline")) {
    const std::string* class_name = line->Attribute("class");
    const std::string* points = line->Attribute("points");
    // The class must match as a whole: asking for "vm-line vm-b" must not also return the earlier
    // version's line, whose class goes on with vm-before.
    if (class_name == nullptr || *class_name != classes || points == nullptr) continue;
    // The list is opened before any point is read, so a polyline with empty points still counts as
    // a line and fails on its size.
    lines.emplace_back();
    std::istringstream in(*points);
    std::string pair;
    while (in >> pair) {
      const std::size_t comma = pair.find(',');
      lines.back().push_back(
          {std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
    }
  }
  return lines;
}

// Points as the picture writes them: to a tenth of a pixel.
void ExpectPoints(const std::vector<Pixel>& drawn, const std::vector<Pixel>& expected,
                  const std::string& what) {
  // The size check must be fatal, since the loop indexes both lists by the same i. It leaves just
  // this helper; the calling test carries on.
  ASSERT_EQ(drawn.size(), expected.size()) << what;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    // Rounding to a tenth moves a coordinate by up to 0.05; the extra 0.001 absorbs floating-point
    // error.
    EXPECT_NEAR(drawn[i].m_X, expected[i].m_X, 0.051) << what << " point " << i;
    EXPECT_NEAR(drawn[i].m_Y, expected[i].m_Y, 0.051) << what << " point " << i;
  }
}

// Walks the text one sequence at a time: the lead byte gives the length, and the bytes after it
// must be continuation bytes. For E2 82 AC the lead gives 3, 82 and AC both pass, and the walk
// moves on by 3.
bool ValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned lead = static_cast<unsigned char>(text[i]);
    // Leads from 0x80 to 0xC1 get length 0 and are refused: they are continuation bytes out of
    // place, or C0 and C1, which could only begin overlong forms.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // A sequence cut off by the end of the text is refused here, before the inner loop could read
    // past it.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Builds a timetable of any length with a single peak to look for. The rows lie 0.001 min apart,
// so at the sizes used here no two share a time and none replaces another.
CVelMarisMethod LongMethod(int rows) {
  CVelMarisMethod method;
  CVelMarisGradientTable table;
  for (int i = 0; i < rows; ++i) {
    CVelMarisGradientEntry entry;
    entry.Time() = 0.001f * static_cast<float>(i);
    // The pattern stays at 59 or below, so the middle row is the only one at 100 %. With 1000 rows
    // that is row 500.
    entry.PercentB() = i == rows / 2 ? 100 : (i * 7) % 60;
    entry.Flow() = 0.3f + 0.0001f * static_cast<float>(i % 100);
    entry.EventA() = i % 2;
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);
  return method;
}

TEST_F(GradientPlotTest, OneMethodGivesOneSelfContainedPicture) {
  // A row reads time, B, C, D, flow, event A, event B; A is not given, being what the others leave
  // of 100. The number after the rows is the run time.
  const CVelMarisMethod method =
      MethodWith({{2, 10, 5, 0, 0.4f, 1, 0}, {12, 60, 10, 5, 0.6f, 0, 3}}, 20);
  const std::string svg = MethodSvg(method, "Example");
  ExpectXml(svg);
  // Drawing the same method twice must give the same text, so nothing such as a counter or the
  // clock may enter the picture.
  EXPECT_EQ(svg, MethodSvg(method, "Example"));
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
  EXPECT_NE(svg.find("<title>Example</title>"), std::string::npos);
  EXPECT_NE(svg.find("<desc>Solvent composition in percent of channels A (Solvent A), "
                     "B (Solvent B), C (Solvent C) and D (Solvent D)"),
            std::string::npos);
  // Nothing in the picture may run, load or point to anything else. Ids are barred as well, since
  // they would clash once several pictures stand in one page.
  for (const char* absent : {"<script", "href", "url(", "@import", "<image", "<foreignObject",
                             " id=\"", "on" "load"}) {
    EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
  }
  // One line per channel and one for the flow; a mark per row and channel.
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-line vm-"), 4u);
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-flow"), 1u);
  EXPECT_EQ(Occurrences(svg, "<circle "), 8u);
  // The event value that is neither 0 nor 1 is written.
  EXPECT_NE(svg.find(">3</text>"), std::string::npos);
}

TEST_F(GradientPlotTest, TheStopMarkStandsWhereRunTimeMapsTo) {
  // Axis 0 to 25 (20 and 4 % more, to the next tick of 5): 20 min maps to
  // 64 + 20 / 25 * 656.
  const std::string svg = MethodSvg(MethodWith({{5, 50, 0, 0, 1, 0, 0}}, 20));
  ExpectXml(svg);
  // The mark spans the full height of the plot, from 44 to 296.
  EXPECT_NE(svg.find("<line class=\"vm-stop\" x1=\"588.8\" y1=\"44\" x2=\"588.8\" y2=\"296\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find(">Stop 20.0 min</text>"), std::string::npos);
  // Channel B at 50 % of the 0 to 100 axis, at 5 min: y 170, x 195.2.
  EXPECT_NE(svg.find("195.2,170"), std::string::npos);
}

// Every line the picture draws, read from the parsed picture, against the
// method's numbers mapped by the drawing rules: the channels on the share
// axis (0 to 100 %), the flow on its own (0 to 0.8 ml/min, the round number
// above 1.1 times the highest flow), the time axis 0 to 35 min (RunTime 30
// and 4 % more, to the next tick of 5).
TEST_F(GradientPlotTest, EveryLineRunsThroughItsRowsOnItsOwnAxis) {
  struct Step {
    double m_Time;
    int m_B, m_C, m_D;
    double m_Flow;
  };
  // The five rows of the method and a sixth step at the run time of 30, where the last row's
  // values are held. The first row is at 0, so no point from the initial conditions comes before
  // it.
  const Step kSteps[] = {{0, 5, 0, 0, 0.4},     {12, 60, 10, 5, 0.4}, {15, 80, 10, 10, 0.6},
                         {20, 80, 10, 10, 0.6}, {22, 5, 0, 0, 0.4},   {30, 5, 0, 0, 0.4}};
  const CVelMarisMethod method =
      MethodWith({{0, 5, 0, 0, 0.4f, 0, 0},
                  {12, 60, 10, 5, 0.4f, 1, 0},
                  {15, 80, 10, 10, 0.6f, 1, 1},
                  {20, 80, 10, 10, 0.6f, 0, 1},
                  {22, 5, 0, 0, 0.4f, 0, 0}},
                 30);
  const XmlDocument svg = ExpectXml(MethodSvg(method));
  if (!svg.m_Skipped.empty()) GTEST_SKIP() << svg.m_Skipped;
  // For the row at 12 min, x is 64 + 12 * 656 / 35 = 288.9; its B of 60 % lies at y 296 - 60 * 252
  // / 100 = 144.8. A flow of 0.6 lies at 296 - 0.6 * 252 / 0.8 = 107.
  auto x = [](double time) { return 64 + time * 656 / 35; };
  auto share_y = [](double share) { return 296 - share * 252 / 100; };
  auto flow_y = [](double flow) { return 296 - flow * 252 / 0.8; };
  std::vector<Pixel> flow;
  std::vector<Pixel> channels[4];
  for (const Step& s : kSteps) {
    flow.push_back({x(s.m_Time), flow_y(s.m_Flow)});
    // A is the remainder: at 12 min, 100 - 60 - 10 - 5 = 25.
    const int shares[4] = {100 - s.m_B - s.m_C - s.m_D, s.m_B, s.m_C, s.m_D};
    for (int c = 0; c < 4; ++c) channels[c].push_back({x(s.m_Time), share_y(shares[c])});
  }
  const std::vector<std::vector<Pixel>> flow_lines = LinesOf(svg, "vm-flow");
  ASSERT_EQ(flow_lines.size(), 1u);
  ExpectPoints(flow_lines[0], flow, "flow");
  for (int c = 0; c < 4; ++c) {
    const std::string letter(1, static_cast<char>('a' + c));
    const std::vector<std::vector<Pixel>> lines = LinesOf(svg, "vm-line vm-" + letter);
    ASSERT_EQ(lines.size(), 1u) << letter;
    ExpectPoints(lines[0], channels[c], "channel " + letter);
  }
  // A mark on each row of each channel, where its line passes.
  std::size_t marks = 0;
  for (const XmlElement* circle : svg.m_Root.All("circle")) {
    const std::string* class_name = circle->Attribute("class");
    ASSERT_NE(class_name, nullptr);
    ASSERT_EQ(class_name->rfind("vm-m", 0), 0u) << *class_name;
    // The fifth character of the class names the channel, so "vm-mb" gives 1. If the class ended
    // after "vm-m", index 4 would read the string's terminator, c would be negative and the range
    // check below would fail.
    const int c = (*class_name)[4] - 'a';
    ASSERT_TRUE(c >= 0 && c < 4) << *class_name;
    const Pixel at{std::stod(*circle->Attribute("cx")), std::stod(*circle->Attribute("cy"))};
    bool on_a_row = false;
    // The last step is left out because it is the stop time, not a row, and carries no mark.
    for (std::size_t row = 0; row + 1 < std::size(kSteps); ++row) {
      on_a_row = on_a_row || (std::fabs(at.m_X - channels[c][row].m_X) < 0.051 &&
                              std::fabs(at.m_Y - channels[c][row].m_Y) < 0.051);
    }
    EXPECT_TRUE(on_a_row) << *class_name << " " << at;
    ++marks;
  }
  EXPECT_EQ(marks, 4u * 5u);
}

// Both labels of a comparison are text wherever they stand: a label that
// reached the legend unescaped would break the picture.
TEST_F(GradientPlotTest, BothVersionLabelsAreTextInTheLegend) {
  const CVelMarisMethod before = MethodWith({{5, 50, 0, 0, 1, 0, 0}}, 10);
  const CVelMarisMethod after = MethodWith({{5, 60, 0, 0, 1, 0, 0}}, 20);
  const std::string before_label = "v1 <old> & \"x\"";
  const std::string after_label = "v2 <new> & 'y'";
  // The parser turns entities back into characters, so the labels are compared in their raw form.
  // An unescaped label would either break the parse or end up as an element instead of text.
  const XmlDocument svg =
      ExpectXml(MethodDiffSvg(before, after, before_label, after_label, "a <b> & c"));
  if (!svg.m_Skipped.empty()) GTEST_SKIP() << svg.m_Skipped;
  std::vector<std::string> texts;
  for (const XmlElement* text : svg.m_Root.All("text")) texts.push_back(text->m_Text);
  // The title is looked for as visible text here and as the title element below. It is wrapped in
  // std::string so that the braced list has one element type.
  for (const std::string& label : {before_label, after_label, std::string("a <b> & c")}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
  }
  const std::vector<const XmlElement*> titles = svg.m_Root.All("title");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0]->m_Text, "a <b> & c");
  EXPECT_EQ(svg.m_Root.All("desc").size(), 1u);
}

TEST_F(GradientPlotTest, SolventNamesAreTextNeverMarkup) {
  CVelMarisMethod method;
  CVelMarisInitialConditions initial;
  // The conditions are read out first and set back whole, so the fields not touched here keep
  // their values.
  method.GetInitialCons(initial);
  initial.m_SolventA = "<script>alert(1)</script>";
  initial.m_SolventB = "A & B";
  std::string high;
  // The counter is an int because an unsigned char could never go past 0xFF and the loop would not
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
  initial.m_SolventC = high.substr(0, 20);
  // The explicit length of 12 keeps the zero byte and the three letters after it; built from the
  // literal alone, the string would stop at "here".
  initial.m_SolventD = std::string("tab\there\0nul", 12);
  method.SetInitialCons(initial);
  const std::string svg = MethodSvg(method);
  ExpectXml(svg);
  EXPECT_TRUE(ValidUtf8(svg));
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_NE(svg.find("A: &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(svg.find("B: A &amp; B"), std::string::npos);
  // The first three bytes are read as Windows-1252: 0x80 becomes the euro sign, 0x81 has no
  // character there and becomes U+FFFD, and 0x82 becomes the low quote U+201A.
  EXPECT_NE(svg.find("C: \xE2\x82\xAC\xEF\xBF\xBD\xE2\x80\x9A"), std::string::npos);
  EXPECT_NE(svg.find("D: tab\xE2\x90\x89here\xE2\x90\x80nul"), std::string::npos);
}

TEST_F(GradientPlotTest, PicturesStayBoundedHoweverManyRows) {
  const std::string small = MethodSvg(LongMethod(1000));
  ExpectXml(small);
  const std::string large = MethodSvg(LongMethod(100000));
  ExpectXml(large);
  EXPECT_LT(large.size(), 160000u);
  // A hundred times the rows may not even double the size, which holds only if long lines are
  // thinned out.
  EXPECT_LT(large.size(), small.size() * 2);
  // The one row at 100 % in the middle is kept: channel B touches the top.
  const std::size_t b = large.find("<polyline class=\"vm-line vm-b\"");
  ASSERT_NE(b, std::string::npos);
  // The search is confined to channel B's own element. Channel A also reaches y 44, wherever B is
  // 0, and would satisfy it without the peak being kept.
  const std::string b_line = large.substr(b, large.find("/>", b) - b);
  EXPECT_NE(b_line.find(",44 "), std::string::npos);
  // At this many rows the marks are dropped altogether.
  EXPECT_EQ(Occurrences(large, "<circle "), 0u);
}

TEST_F(GradientPlotTest, OddTimetablesGiveAPictureWithNotes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In order: no rows at all, a run of no length, times and a flow that are not numbers along with
  // a negative run time, and times near the limit of float. The last two times lie 6.0e38 apart,
  // more than a float can hold, so a span worked out in float would become infinite.
  const CVelMarisMethod cases[] = {
      CVelMarisMethod(),
      MethodWith({{0, 30, 0, 0, 1, 0, 0}}, 0),
      MethodWith({{nan, 30, 0, 0, 1, 0, 0}, {-1, 5, 0, 0, nan, 7, 0}}, -4),
      MethodWith({{3.0e38f, 30, 0, 0, 3.0e38f, 0, 0}, {-3.0e38f, 0, 0, 0, 1, 0, 0}}, 1),
  };
  for (const CVelMarisMethod& method : cases) {
    const std::string svg = MethodSvg(method);
    ExpectXml(svg);
    EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
    EXPECT_TRUE(ValidUtf8(svg));
    // This searches the whole text, so neither a coordinate nor a label or note may contain these
    // letters.
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
  }
  const std::string odd = MethodSvg(cases[2]);
  ExpectXml(odd);
  EXPECT_NE(odd.find("1 row has a time that is not a finite number and is not drawn."),
            std::string::npos);
  EXPECT_NE(odd.find("no stop mark"), std::string::npos);
  // The legend's swatch is the one stop line left.
  EXPECT_EQ(Occurrences(odd, "<line class=\"vm-stop\""), 1u);
  // A default method has a usable run time, so its own mark is drawn beside the legend's swatch.
  EXPECT_EQ(Occurrences(MethodSvg(cases[0]), "<line class=\"vm-stop\""), 2u);
}

TEST_F(GradientPlotTest, TwoVersionsShareTheAxesTheEarlierDashed) {
  const CVelMarisMethod before = MethodWith({{5, 50, 0, 0, 1, 0, 0}}, 10);
  const CVelMarisMethod after = MethodWith({{5, 60, 0, 0, 1, 0, 0}}, 20);
  // Type 2 draws channels A and B, so the earlier version adds two dashed lines. Both profiles
  // stay in scope until Svg has run; the plot is handed the earlier one by pointer.
  const GradientProfile old_profile(before, 2);
  const GradientProfile new_profile(after, 2);
  GradientPlot plot(new_profile);
  plot.SetBefore(&old_profile, "v1 <old>", "v2");
  const std::string svg = plot.Svg();
  ExpectXml(svg);
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-line vm-a vm-before\""), 1u);
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-line vm-b vm-before\""), 1u);
  EXPECT_EQ(Occurrences(svg, "<polyline class=\"vm-line vm-b\""), 1u);
  EXPECT_NE(svg.find("v1 &lt;old&gt;"), std::string::npos);
  // Both stop marks on the one time axis of 0 to 25.
  EXPECT_NE(svg.find("x1=\"588.8\""), std::string::npos);
  // The longer run sets the axis for both: the later version stops at 20 min, x 588.8, and the
  // earlier at 10 min, x 64 + 10 / 25 * 656 = 326.4.
  EXPECT_NE(svg.find("x1=\"326.4\""), std::string::npos);
}

}  // namespace
}  // namespace velmaris
