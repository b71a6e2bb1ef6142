/*
 * Checks the arithmetic that turns decimal percent shares into whole percents. Share texts go
 * through ParseShare, and the resulting Share values feed Round, Deviation and Compare; ShareText
 * turns a Share back into text so that results can be compared exactly. Nothing is shared between
 * the tests.
 */
#include "pump/share_rounding.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

using velmaris::CVelMarisShareRounding;

namespace {

using Share = CVelMarisShareRounding::Share;

std::vector<Share> Shares(const std::vector<std::string>& texts) {
  std::vector<Share> shares;
  for (const std::string& text : texts) {
    Share share;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(CVelMarisShareRounding::ParseShare(text, &share)) << text;
    shares.push_back(share);
  }
  return shares;
}

// Shares stay text until ParseShare reads them, so no binary floating point blurs a tie.
struct RoundingCase {
  std::vector<std::string> m_Shares;
  std::vector<int> m_Wholes;
};

TEST(ShareRoundingTest, KeepsTheRowTotalAndMovesNoShareByAWholePercent) {
  // For 25.25 three times and 24.25, the whole parts sum to 99 and the total is 100. The
  // remainders tie at 0.25, so the missing percent goes to the smallest share, 24.25.
  const RoundingCase kCases[] = {
      {{"99.5", "0.5"}, {99, 1}},          // a tie goes to the trace channel
      {{"0.5", "99.5"}, {1, 99}},
      {{"99.9", "0.1"}, {100, 0}},         // largest remainder wins
      {{"87.5", "12.5"}, {87, 13}},
      {{"33.3", "33.3", "33.4"}, {33, 33, 34}},
      {{"33.4", "33.3", "33.3"}, {34, 33, 33}},
      {{"25.25", "25.25", "25.25", "24.25"}, {25, 25, 25, 25}},
      {{"50.6", "49.3"}, {51, 49}},        // total 99.9 becomes 100
      {{"50.2", "49.2"}, {50, 49}},        // total 99.4 stays 99
      {{"49.75", "49.75"}, {50, 50}},      // total 99.5 rounds up
      {{"40", "60"}, {40, 60}},
      {{"30", "30"}, {30, 30}},            // a short row is kept short
      {{"60.5", "60.5"}, {61, 60}},        // as is a long one; equal shares: first
      {{"0", "100"}, {0, 100}},
      {{"33.333333333333336", "33.333333333333336", "33.33333333333333"},
       {34, 33, 33}},
      {{"0.5"}, {1}},
      {{"0.4"}, {0}},
  };
  for (const RoundingCase& c : kCases) {
    std::string name;
    for (const std::string& s : c.m_Shares) name += s + " ";
    EXPECT_EQ(CVelMarisShareRounding::Round(Shares(c.m_Shares)), c.m_Wholes) << name;
  }
}

TEST(ShareRoundingTest, ReadsPlainDecimalsOnly) {
  struct ParseCase {
    const char* m_Text;
    bool m_Ok;
    // Expected ShareText output, compared only when m_Ok is true.
    const char* m_Shortest;
  };
  // Sixteen decimals are accepted and seventeen refused; 100 is the inclusive upper bound.
  const ParseCase kCases[] = {
      {"99.5", true, "99.5"},   {"0.50", true, "0.5"},   {".5", true, "0.5"},
      {"5.", true, "5"},        {"+3", true, "3"},       {"100", true, "100"},
      {"100.0", true, "100"},   {"007", true, "7"},      {"0.0000000000000001", true, "0.0000000000000001"},
      {"100.01", false, ""},    {"101", false, ""},      {"-1", false, ""},
      {"1e1", false, ""},       {"", false, ""},         {".", false, ""},
      {"0,5", false, ""},       {"NA", false, ""},       {"0.00000000000000001", false, ""},
      {"1000000000000000000000", false, ""},
  };
  for (const ParseCase& c : kCases) {
    Share share;
    // ASSERT ends the test before ShareText could read a share that failed to parse.
    ASSERT_EQ(CVelMarisShareRounding::ParseShare(c.m_Text, &share), c.m_Ok) << c.m_Text;
    if (c.m_Ok) {
      EXPECT_EQ(CVelMarisShareRounding::ShareText(share), c.m_Shortest);
    }
  }
}

TEST(ShareRoundingTest, DeviationIsExact) {
  const Share share = Shares({"12.25"})[0];
  EXPECT_EQ(CVelMarisShareRounding::ShareText(CVelMarisShareRounding::Deviation(share, 12)), "0.25");
  // The deviation has no sign: 12.25 against 13 gives 0.75.
  EXPECT_EQ(CVelMarisShareRounding::ShareText(CVelMarisShareRounding::Deviation(share, 13)), "0.75");
  EXPECT_EQ(CVelMarisShareRounding::Compare(Shares({"0.75"})[0], Shares({"0.7500"})[0]), 0);
  // Digits alone would rank 49 above 5; the comparison must align the decimals.
  EXPECT_EQ(CVelMarisShareRounding::Compare(Shares({"0.5"})[0], Shares({"0.49"})[0]), 1);
}

}  // namespace
