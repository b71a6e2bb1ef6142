/*
 * Checks the HTML comparison of two methods: the count and list of stored values that differ, the
 * old and new marks, and the one picture both versions share. MethodDiffHtml gives the page in a
 * single call, while a DiffPage also lets a test read ReportChanges or replace the list with
 * SetChanges before Html renders it. The page goes through ExpectXml before its text is searched,
 * so the fragments looked for come from well-formed markup.
 */
#include "render/diff_page.h"

#include <gtest/gtest.h>

#include <string>

#include "render/pictures.h"
#include "tests/render/render_fixture.h"
#include "tests/support/sample_methods.h"

namespace velmaris {
namespace {

using render_test::ExpectXml;
using render_test::MethodWith;
using render_test::Occurrences;

class DiffPageTest : public render_test::RenderTest {};

TEST_F(DiffPageTest, EqualVersionsShowNoMark) {
  const CVelMarisMethod method = sample_methods::Edited(4);
  const std::string html = MethodDiffHtml(method, method, "old", "new");
  ExpectXml(html);
  EXPECT_NE(html.find("The two versions hold the same values."), std::string::npos);
  EXPECT_EQ(html.find("class=\"old\""), std::string::npos);
  EXPECT_EQ(html.find("class=\"new\""), std::string::npos);
  // Equal versions still get their picture; what falls away is the marking.
  EXPECT_EQ(Occurrences(html, "<svg "), 1u);
}

TEST_F(DiffPageTest, AValueTheReportDoesNotShowStillMakesTheVersionsDiffer) {
  CVelMarisMethod before = MethodWith({{2, 10, 0, 0, 0.4f, 0, 0}}, 10);
  CVelMarisMethod after = before;
  CVelMarisGradientTable table = after.GetGradient();
  CVelMarisGradientEntry row;
  table.GetTableEntry(0, row);
  row.Event8() = 1;
  // The row keeps its time of 2, so adding it replaces the stored row. Were it appended instead,
  // all the values of a second row would join the count and "1 value differs" would fail.
  table.AddTableEntry(row);
  after.SetGradient(table);
  const std::string html = MethodDiffHtml(before, after);
  ExpectXml(html);
  // Listed from the stored values, with the path as the tool prints it.
  EXPECT_NE(html.find("1 value differs"), std::string::npos);
  EXPECT_NE(html.find("<th scope=\"row\">VelMarisPumpGradient/Gradient Table/Gradient Array/0/"
                      "Gradient\\tEvent8</th><td class=\"old\"><del>0</del></td>"
                      "<td class=\"new\"><ins>1</ins></td>"),
            std::string::npos)
      << html;
}

TEST_F(DiffPageTest, EveryDifferingValueIsListedAndMarkedOnBothSides) {
  const CVelMarisMethod before = MethodWith({{2, 10, 0, 0, 0.4f, 0, 0}}, 10);
  const CVelMarisMethod after =
      MethodWith({{2, 15, 0, 0, 0.4f, 0, 0}, {8, 90, 0, 0, 0.5f, 1, 0}}, 12);
  DiffPage page(before, after, "A", "B");
  std::vector<std::string> where;
  // Flattening a change to one string lets a single vector comparison check the order, the place
  // and both values together.
  for (const DiffPage::Change& change : page.ReportChanges()) {
    where.push_back(change.m_Where + ": " + change.m_Before + " | " + change.m_After);
  }
  // The timetable heading is listed too, because its text holds the number of rows. Row 1 exists
  // in the later version alone, so its earlier side is empty, and its A% of 10 is what B at 90
  // leaves of 100.
  const std::vector<std::string> expected = {
      "VelMaris HPLC Pump Initial Conditions / Stop Time (mins): 10.0 | 12.0",
      "VelMaris HPLC Pump Gradient Timetable: The gradient Timetable contains 1 entry which is : | "
      "The gradient Timetable contains 2 entries which are :",
      "VelMaris HPLC Pump Gradient Timetable / row 0 / A%: 90 | 85",
      "VelMaris HPLC Pump Gradient Timetable / row 0 / B%: 10 | 15",
      "VelMaris HPLC Pump Gradient Timetable / row 1 / Time:  | 8.00",
      "VelMaris HPLC Pump Gradient Timetable / row 1 / A%:  | 10",
      "VelMaris HPLC Pump Gradient Timetable / row 1 / B%:  | 90",
      "VelMaris HPLC Pump Gradient Timetable / row 1 / C%:  | 0",
      "VelMaris HPLC Pump Gradient Timetable / row 1 / D%:  | 0",
      "VelMaris HPLC Pump Gradient Timetable / row 1 / Flow:  | 0.50",
      "VelMaris HPLC Pump Gradient Timetable / row 1 / Curve:  | 1",
      "VelMaris HPLC Pump Gradient Timetable / row 1 / 8:  | 0",
  };
  EXPECT_EQ(where, expected);
  const std::string html = page.Html();
  ExpectXml(html);
  // Every stored value: the run time, the first row's A and B, and each of
  // the thirteen values of the row only the later version has.
  EXPECT_NE(html.find("16 values differ"), std::string::npos);
  EXPECT_NE(html.find(">VelMarisPumpInitialConditions/RunTime</th><td class=\"old\"><del>10.0"
                      "</del></td><td class=\"new\"><ins>12.0</ins></td>"),
            std::string::npos);
  // A value that one version lacks still gets both cells, with an empty del on the side without
  // it.
  EXPECT_NE(html.find(">VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient Time</th>"
                      "<td class=\"old\"><del></del></td><td class=\"new\"><ins>8.0</ins></td>"),
            std::string::npos);
  EXPECT_NE(html.find("<th scope=\"row\">Stop Time (mins)</th><td class=\"old\"><del>10.0</del>"
                      "</td><td class=\"new\"><ins>12.0</ins></td>"),
            std::string::npos);
  // Both profiles in the one picture.
  EXPECT_EQ(Occurrences(html, "<svg "), 1u);
  EXPECT_EQ(Occurrences(html, "vm-line vm-b vm-before"), 1u);
}

TEST_F(DiffPageTest, GivenChangesReplaceTheReportsList) {
  // Both methods are default ones and hold the same values, so the one difference counted below
  // can come from SetChanges alone.
  DiffPage page(CVelMarisMethod(), CVelMarisMethod(), "A", "B");
  page.SetChanges({{"VelMarisPumpGradient/Gradient Table/Gradient Array/0/Gradient\tEvent8",
                    "0", "<1>"}});
  const std::string html = page.Html();
  ExpectXml(html);
  EXPECT_NE(html.find("1 value differs"), std::string::npos);
  // A real tab in a given path is shown as the visible symbol U+2409, and the angle brackets of
  // the value are escaped. The literal is split before Event8 because E is a hex digit and would
  // otherwise be read as part of the \x89 escape.
  EXPECT_NE(html.find("Gradient\xE2\x90\x89" "Event8</th><td class=\"old\"><del>0</del></td>"
                      "<td class=\"new\"><ins>&lt;1&gt;</ins></td>"),
            std::string::npos);
}

}  // namespace
}  // namespace velmaris
