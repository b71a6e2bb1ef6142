/*
 * Checks the list of differences between two methods, taken from their stored values. Each change
 * has a path, a before text and an after text, joined into one line by a helper for easy
 * comparison. The cases cover bitwise comparison of floats, rows present on one side only, and a
 * limit on the changes returned.
 */
#include "render/stored_value_diff.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"

namespace velmaris {
namespace {

using render_test::MethodWith;

class StoredValueDiffTest : public render_test::RenderTest {};

// The limit of 1000 is far above what these methods differ in, so the list must be complete and
// its size must equal the reported total.
std::vector<std::string> Lines(const CVelMarisMethod& before, const CVelMarisMethod& after) {
  bool complete = false;
  std::size_t total = 0;
  std::vector<std::string> lines;
  for (const DiffPage::Change& change :
       StoredValueDiff::Changes(before, after, 1000, &complete, &total)) {
    lines.push_back(change.m_Where + ": " + change.m_Before + " | " + change.m_After);
  }
  EXPECT_TRUE(complete);
  EXPECT_EQ(total, lines.size());
  return lines;
}

// Equality of floats would get both rows wrong: NaN never equals itself, yet equal bits are no
// change, while 0.0 equals -0.0 but differs in its sign bit.
TEST_F(StoredValueDiffTest, ValuesCompareAsStoredBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CVelMarisMethod before = MethodWith({{1, 10, 0, 0, nan, 0, 0}, {2, 10, 0, 0, 0.0f, 0, 0}}, 5);
  CVelMarisMethod after = MethodWith({{1, 10, 0, 0, nan, 0, 0}, {2, 10, 0, 0, -0.0f, 0, 0}}, 5);
  CVelMarisInitialConditions initial;
  after.GetInitialCons(initial);
  initial.m_SolventB = "Solvent \xB5";
  after.SetInitialCons(initial);
  EXPECT_EQ(Lines(before, after),
            (std::vector<std::string>{
                "VelMarisPumpInitialConditions/SolventB: \"Solvent B\" | \"Solvent \xC2\xB5\"",
                "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient Flow: 0.0 | -0.0"}));
  EXPECT_TRUE(Lines(before, before).empty());
}

TEST_F(StoredValueDiffTest, ARowOnlyOneVersionHasGivesEachOfItsValues) {
  const CVelMarisMethod before = MethodWith({{1, 10, 0, 0, 1, 0, 0}}, 5);
  const CVelMarisMethod after = MethodWith({{1, 10, 0, 0, 1, 0, 0}, {3, 20, 0, 0, 1, 0, 0}}, 5);
  const std::vector<std::string> lines = Lines(before, after);
  // The added row differs in all 13 of its stored values, and the side without the row shows empty
  // text. The tab in a stored name is written as \t.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines.front(), "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient Time:  | 3.0");
  EXPECT_EQ(lines.back(), "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient\\tEvent8:  | 0");
  const std::vector<std::string> reversed = Lines(after, before);
  ASSERT_FALSE(reversed.empty());
  EXPECT_EQ(reversed.front(),
            "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient Time: 3.0 | ");
  // A limit keeps the first changes and counts them all.
  bool complete = false;
  std::size_t total = 0;
  EXPECT_EQ(StoredValueDiff::Changes(before, after, 2, &complete, &total).size(), 2u);
  // The total is still 13 although only two changes come back.
  EXPECT_EQ(total, 13u);
}

}  // namespace
}  // namespace velmaris
