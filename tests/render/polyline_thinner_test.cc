#include "render/polyline_thinner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace velmaris {
namespace {

using Pixel = PolylineThinner::Pixel;

// Exact comparison is intended: a kept point must be an input point, not an average or a rounded
// copy.
bool Holds(const PolylineThinner::Run& run, const Pixel& pixel) {
  return std::any_of(run.begin(), run.end(), [&](const Pixel& p) {
    return p.m_X == pixel.m_X && p.m_Y == pixel.m_Y;
  });
}

TEST(PolylineThinnerTest, ManyPointsKeepAtMostFourPerColumnAndEveryExtreme) {
  std::vector<Pixel> line;
  const int count = 100000;
  for (int i = 0; i < count; ++i) {
    // x runs from 64 to 720 inclusive, which touches 657 whole-number columns with roughly 152
    // points in each.
    const double x = 64 + 656.0 * i / (count - 1);
    line.push_back({x, 150 + 40 * std::sin(i * 0.37) + (i % 13)});
  }
  // The other points stay between 110 and 202, so 44 and 296 are the extremes of their columns and
  // of the whole line.
  line[31415].m_Y = 44;   // one spike to the top
  line[77777].m_Y = 296;  // one to the bottom
  const std::vector<PolylineThinner::Run> runs = PolylineThinner::Thin(line);
  ASSERT_EQ(runs.size(), 1u);
  const PolylineThinner::Run& run = runs[0];
  std::map<double, int> per_column;
  for (const Pixel& pixel : run) ++per_column[std::floor(pixel.m_X)];
  for (const auto& column : per_column) EXPECT_LE(column.second, 4) << column.first;
  EXPECT_LE(run.size(), 4u * 657u);
  EXPECT_TRUE(Holds(run, line[31415]));
  EXPECT_TRUE(Holds(run, line[77777]));
  EXPECT_TRUE(Holds(run, line.front()));
  EXPECT_TRUE(Holds(run, line.back()));
  // The kept points are still in order.
  EXPECT_TRUE(std::is_sorted(run.begin(), run.end(),
                             [](const Pixel& a, const Pixel& b) { return a.m_X < b.m_X; }));
}

// Extremes are kept exactly, however close to each other they lie.
TEST(PolylineThinnerTest, ExtremesWithinAPixelAreKeptExactly) {
  std::vector<Pixel> line;
  for (int i = 0; i < 40; ++i) line.push_back({100 + i * 0.02, 150 + 0.01 * (i % 7)});
  line[11].m_Y = 150.5;  // the lowest on the screen, half a pixel down
  line[23].m_Y = 149.7;  // the highest, a third of a pixel up
  const std::vector<PolylineThinner::Run> runs = PolylineThinner::Thin(line);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_LE(runs[0].size(), 4u);
  EXPECT_TRUE(Holds(runs[0], line[11]));
  EXPECT_TRUE(Holds(runs[0], line[23]));
  EXPECT_TRUE(Holds(runs[0], line.front()));
  EXPECT_TRUE(Holds(runs[0], line.back()));
}

TEST(PolylineThinnerTest, FewPointsStayAsTheyAre) {
  // A vertical step: two points in one column, both kept in order.
  const std::vector<Pixel> line = {{10, 50}, {20.2, 50}, {20.2, 90}, {30, 90}};
  const std::vector<PolylineThinner::Run> runs = PolylineThinner::Thin(line);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 4u);
  for (std::size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ(runs[0][i].m_X, line[i].m_X);
    EXPECT_EQ(runs[0][i].m_Y, line[i].m_Y);
  }
}

TEST(PolylineThinnerTest, ANonFiniteValueBreaksTheLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The NaN and the infinity are dropped and end the run before them, leaving points 1-2, point 4
  // alone, and points 6-7. A run of one point is kept.
  const std::vector<Pixel> line = {{1, 1}, {2, 2}, {3, nan}, {4, 4}, {5, inf}, {6, 6}, {7, 7}};
  const std::vector<PolylineThinner::Run> runs = PolylineThinner::Thin(line);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].size(), 2u);
  EXPECT_EQ(runs[1].size(), 1u);
  EXPECT_EQ(runs[2].size(), 2u);
  EXPECT_TRUE(PolylineThinner::Thin({}).empty());
  // Input with no finite point gives no runs at all, rather than one empty run.
  EXPECT_TRUE(PolylineThinner::Thin({{1, nan}}).empty());
}

}  // namespace
}  // namespace velmaris
