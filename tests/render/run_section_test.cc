/*
 * Checks the section that sums up what a run consumes, first at the end of the full report page
 * and then on its own. Gradient rows and a run time go in through MethodWith, and the expected
 * volumes and slopes can be worked out by hand.
 */
#include "render/run_section.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "render/pictures.h"
#include "tests/render/render_fixture.h"

namespace velmaris {
namespace {

using render_test::MethodWith;

class RunSectionTest : public render_test::RenderTest {};

TEST_F(RunSectionTest, TheReportPageEndsWithWhatARunConsumes) {
  // 0.5 ml/min for 12 min, B from 10 to 90 % over the first 10.
  const CVelMarisMethod method =
      MethodWith({{0.0f, 10, 0, 0, 0.5f, 0, 0}, {10.0f, 90, 0, 0, 0.5f, 0, 0}}, 12.0f);
  const std::string html = MethodHtml(method);
  const std::size_t run = html.find("<h2>Run</h2>");
  ASSERT_NE(run, std::string::npos);
  // After every section of the report.
  EXPECT_EQ(html.find("<h2>", run + 1), std::string::npos);
  EXPECT_NE(html.rfind("<h2>", run - 1), std::string::npos);
  // B averages 50 % over the first 10 min, which gives 2.5 ml at 0.5 ml/min; 2 more minutes at 90
  // % add 0.9 ml.
  EXPECT_NE(html.find("<th scope=\"row\">Volume B (ml)</th><td>3.4000</td>", run),
            std::string::npos);
  EXPECT_NE(html.find("<th scope=\"row\">Volume, all channels (ml)</th><td>6.0000</td>", run),
            std::string::npos);
  // B climbs 80 % in 10 min, so 8 per minute, while A falls as fast; channels that do not change
  // stay blank.
  EXPECT_NE(html.find("<tr><td>0.000</td><td>10.000</td><td>-8</td><td>8</td><td></td><td></td>"
                      "</tr>",
                      run),
            std::string::npos)
      << html.substr(run);
}

// Rows count from 0, so the second row is named row 1 in the reason.
TEST_F(RunSectionTest, ACourseThatCannotBeSummedSaysWhy) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CVelMarisMethod method =
      MethodWith({{0.0f, 10, 0, 0, 0.5f, 0, 0}, {nan, 90, 0, 0, 0.5f, 0, 0}}, 12.0f);
  const std::string html = RunSection(method).Html();
  EXPECT_NE(html.find("<p>Not summed: row 1: Gradient Time NaN cannot be placed in the run</p>"),
            std::string::npos)
      << html;
}

}  // namespace
}  // namespace velmaris
