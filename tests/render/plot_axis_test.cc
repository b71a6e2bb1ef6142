/*
 * Checks the axis that PlotAxis::Covering builds from two data values and a tick limit. Table
 * cases pin the ends and the step for ordinary ranges, then the same call is stressed with
 * extreme, reversed, equal and non-finite values. Labels and the mapping to pixels are read from
 * axes built the same way.
 */
#include "render/plot_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmaris {
namespace {

TEST(PlotAxisTest, DomainsEndOnRoundTicks) {
  struct Case {
    double m_Low, m_High;
    int m_MaxTicks;
    double m_From, m_To, m_Step;
  };
  // The tick limit is not a hard cap: -3..7 with 5 gives -4..8 in steps of 2, which is seven
  // ticks. Equal values still get a domain with a width.
  const Case cases[] = {
      {0, 12.5, 8, 0, 14, 2},    {0, 1.04, 8, 0, 1.2, 0.2}, {0, 100, 5, 0, 100, 20},
      {-3, 7, 5, -4, 8, 2},      {0, 31.2, 8, 0, 35, 5},    {0, 0.33, 5, 0, 0.4, 0.1},
      {5, 5, 8, 4.5, 6, 0.5},    {0, 0, 8, -0.1, 0.2, 0.1},
  };
  for (const Case& c : cases) {
    const PlotAxis axis = PlotAxis::Covering(c.m_Low, c.m_High, c.m_MaxTicks);
    EXPECT_DOUBLE_EQ(axis.Low(), c.m_From) << c.m_Low << ".." << c.m_High;
    EXPECT_DOUBLE_EQ(axis.High(), c.m_To) << c.m_Low << ".." << c.m_High;
    EXPECT_DOUBLE_EQ(axis.Step(), c.m_Step) << c.m_Low << ".." << c.m_High;
  }
}

TEST(PlotAxisTest, AnyDataGivesAFewTicksAndAWidth) {
  const double big = std::numeric_limits<double>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double lows[] = {0, -1e-30, -3.4e38, -big, 1e-7, 123456.7, nan, 0.1};
  const double highs[] = {1e-30, 3.4e38, big, 0.30000001, 123456.8, inf, 7, 0.1};
  for (const double low : lows) {
    for (const double high : highs) {
      for (const int max_ticks : {4, 5, 8}) {
        const PlotAxis axis = PlotAxis::Covering(low, high, max_ticks);
        EXPECT_LT(axis.Low(), axis.High()) << low << ".." << high;
        EXPECT_TRUE(std::isfinite(axis.High() - axis.Low())) << low << ".." << high;
        const std::size_t ticks = axis.Ticks().size();
        EXPECT_GE(ticks, 2u) << low << ".." << high;
        EXPECT_LE(ticks, static_cast<std::size_t>(max_ticks) + 3) << low << ".." << high;
        // NaN and infinity fail this test, and so does the largest double: an axis from -max to
        // max would have an infinite width, which the check above forbids.
        if (std::fabs(low) <= 1e300 && std::fabs(high) <= 1e300) {
          EXPECT_LE(axis.Low(), std::min(low, high));
          EXPECT_GE(axis.High(), std::max(low, high));
        }
      }
    }
  }
}

// A value far smaller than the step divides to zero: the axis still covers it.
TEST(PlotAxisTest, AValueThatDividesToZeroIsStillCovered) {
  // 1e-300 over a step near 1e299 underflows to 0, and an axis ending at 0 would miss the value.
  const PlotAxis up = PlotAxis::Covering(-1e300, 1e-300, 5);
  EXPECT_GE(up.High(), 1e-300);
  EXPECT_LE(up.Low(), -1e300);
  const PlotAxis down = PlotAxis::Covering(-1e-300, 1e300, 5);
  EXPECT_LE(down.Low(), -1e-300);
  EXPECT_GE(down.High(), 1e300);
}

TEST(PlotAxisTest, LabelsHaveTheStepsDecimalsAndNoNegativeZero) {
  const PlotAxis tenths = PlotAxis::Covering(0, 1, 5);
  std::vector<std::string> labels;
  for (const double tick : tenths.Ticks()) labels.push_back(tenths.Label(tick));
  EXPECT_EQ(labels, (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
  EXPECT_EQ(tenths.Label(-0.0), "0.0");
  // Rounded to one decimal this is minus zero, which must lose its sign.
  EXPECT_EQ(tenths.Label(-0.01), "0.0");
  const PlotAxis whole = PlotAxis::Covering(-3, 7, 5);
  EXPECT_EQ(whole.Label(-4), "-4");
  EXPECT_EQ(whole.Label(8), "8");
  // 2 lies 6 of 12 units into -4..8, so it maps halfway.
  EXPECT_DOUBLE_EQ(whole.Map(2, 100, 200), 150);
}

}  // namespace
}  // namespace velmaris
