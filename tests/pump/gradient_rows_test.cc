/*
 * Exercises a table of gradient rows that keeps time order but may put off the work: added rows
 * can wait for their place, and loaded rows have an unknown order until an add or a sort. A NaN
 * time splits the table into runs, each ordered by itself; a new time goes into the last run
 * unless an earlier one already holds it. Most checks are scripts: Loaded() builds the starting
 * rows, Apply() carries out each step, and Text() prints the outcome from a copy. The remaining
 * tests cover copies, comparison and clearing.
 */
#include "pump/gradient_rows.h"

#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/pump/gradient_test_support.h"

namespace {

using gradient_test::Entry;
using velmaris::CVelMarisGradientRows;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Find gives this when no row has the time, and Add gives it for a row whose time is NaN.
constexpr std::size_t kNone = CVelMarisGradientRows::kNone;

// Each row as time:seed, in table order; the seed tells rows of one time
// apart. Read from a copy, so that the rows under test are not settled.
std::string Text(const CVelMarisGradientRows& rows) {
  CVelMarisGradientRows copy(rows);
  std::ostringstream text;
  for (std::size_t i = 0; i < copy.Size(); ++i) {
    CVelMarisGradientEntry row = copy.At(i);
    // The stream prints a negative zero as -0 and a NaN as nan, and the expected texts count on
    // both.
    text << (i == 0 ? "" : " ") << row.Time() << ':' << row.EventA();
  }
  return text.str();
}

// Rows standing as given, of unknown order, as loading leaves them; seeds
// 1, 2, 3 ... unless one `seed` is given for all. No times: a new table.
CVelMarisGradientRows Loaded(const std::vector<float>& times, int seed = 0) {
  CVelMarisGradientRows rows;
  if (times.empty()) return rows;
  rows.Resize(times.size());
  // Resize leaves rows at 0.0, which count as being in order. The order has to be declared unknown
  // because Stored then puts arbitrary times into them.
  rows.ForgetOrder();
  for (std::size_t i = 0; i < times.size(); ++i) {
    rows.Stored(i) =
        Entry(times[i], seed != 0 ? seed : static_cast<int>(i) + 1);
  }
  return rows;
}

// One step of a script. {kAdd, 3, 1, 0} adds time 3 with seed 1 and expects index 0; {kErase, 1,
// 0, 0} removes the row at index 1. Steps other than Add and Find leave the expected value unread.
struct Step {
  enum Op { kAdd, kFind, kErase, kResize, kSort, kSettle } m_Op;
  float m_Value;    // the time, or the index or count
  int m_Seed;       // of an added row
  long m_Expected;  // what Add and Find give (-1 for kNone)
};

long Apply(CVelMarisGradientRows& rows, const Step& step) {
  // Turns kNone into -1 so that the scripts can state a missing row as a plain number.
  auto result = [](std::size_t index) {
    return index == kNone ? -1L : static_cast<long>(index);
  };
  // Only the steps that take an index or count read the value as one.
  auto index = [&step] { return static_cast<std::size_t>(step.m_Value); };
  // The index is converted inside the cases that need it, because Add and Find also carry NaN
  // times, and converting a NaN to an integer is undefined.
  switch (step.m_Op) {
    case Step::kAdd:
      return result(rows.Add(Entry(step.m_Value, step.m_Seed)));
    case Step::kFind:
      return result(rows.Find(step.m_Value));
    case Step::kErase:
      rows.Erase(index());
      break;
    case Step::kResize:
      rows.Resize(index());
      break;
    case Step::kSort:
      rows.Sort();
      break;
    case Step::kSettle:
      rows.Settle();
      break;
  }
  return 0;
}

TEST(GradientRowsTest, KeepsTableOrder) {
  // The steps of a case act on one table in turn, so each expected index depends on the steps
  // before it.
  struct Case {
    const char* what;
    std::vector<float> loaded;  // rows to start from; none: an empty table
    std::vector<Step> steps;
    const char* rows;  // afterwards, time:seed in table order
  };
  // Indexes are places in table order at that moment. In the first case 3 enters at 0, 1 goes
  // before it at 0, 2 lands between them at 1 and 0.5 at 0, so 3 is found at 3. With 2 and a NaN
  // in the table, 1 goes to index 2, behind the NaN, and not in front of the 2. Loaded as 2 1 2 1,
  // time 1 is found at 1 as the rows stand; adding 3 then sorts them, with equal times keeping
  // their sequence.
  const std::vector<Case> cases = {
      {"rows added out of order read in time order",
       {},
       {{Step::kAdd, 3, 1, 0},
        {Step::kAdd, 1, 2, 0},
        {Step::kAdd, 2, 3, 1},
        {Step::kAdd, 0.5f, 4, 0},
        {Step::kFind, 3, 0, 3},
        {Step::kFind, 2.5f, 0, -1}},
       "0.5:4 1:2 2:3 3:1"},
      {"a waiting row found by its time, then replaced",
       {},
       {{Step::kAdd, 5, 1, 0},
        {Step::kAdd, 4, 2, 0},
        {Step::kAdd, 3, 3, 0},
        {Step::kFind, 4, 0, 1},
        {Step::kAdd, 4, 4, 1},
        {Step::kAdd, 3.5f, 5, 1}},
       "3:3 3.5:5 4:4 5:1"},
      {"an equal time replaces the row, 0.0 and -0.0 alike",
       {},
       {{Step::kAdd, 1, 1, 0},
        {Step::kAdd, 0, 2, 0},
        {Step::kAdd, -0.0f, 3, 0},
        {Step::kAdd, 1, 4, 1}},
       "-0:3 1:4"},
      {"a NaN time is never found and starts a new run",
       {},
       {{Step::kAdd, 2, 1, 0},
        {Step::kAdd, kNaN, 2, -1},
        {Step::kFind, kNaN, 0, -1},
        {Step::kAdd, 1, 3, 2},
        {Step::kAdd, 0.5f, 4, 2},
        {Step::kAdd, kNaN, 5, -1},
        {Step::kAdd, 3, 6, 5}},
       "2:1 nan:2 0.5:4 1:3 nan:5 3:6"},
      {"a time an earlier run holds is replaced there",
       {},
       {{Step::kAdd, 1, 1, 0},
        {Step::kAdd, kNaN, 2, -1},
        {Step::kAdd, 2, 3, 2},
        {Step::kAdd, 1, 4, 0},
        {Step::kFind, 2, 0, 2}},
       "1:4 nan:2 2:3"},
      {"rows loaded in order are checked, not sorted",
       {1, 1, 3},
       {{Step::kAdd, 2, 9, 2}, {Step::kFind, 1, 0, 0}},
       "1:1 1:2 2:9 3:3"},
      {"rows loaded out of order are sorted at the next add, stably",
       {2, 1, 2, 1},
       {{Step::kFind, 1, 0, 1}, {Step::kAdd, 3, 9, 4}},
       "1:2 1:4 2:1 2:3 3:9"},
      {"sorting loaded rows moves nothing past a NaN",
       {3, 1, kNaN, 2, 0},
       {{Step::kSort, 0, 0, 0}, {Step::kAdd, 1.5f, 9, 4}},
       "1:2 3:1 nan:3 0:5 1.5:9 2:4"},
      {"removing a waiting row and a settled one",
       {},
       {{Step::kAdd, 4, 1, 0},
        {Step::kAdd, 2, 2, 0},
        {Step::kAdd, 3, 3, 1},
        {Step::kErase, 1, 0, 0},
        {Step::kAdd, 1, 4, 0},
        {Step::kErase, 2, 0, 0},
        {Step::kFind, 2, 0, 1}},
       "1:4 2:2"},
      {"removing a NaN joins its runs, which are sorted at the next add",
       {},
       {{Step::kAdd, 2, 1, 0},
        {Step::kAdd, kNaN, 2, -1},
        {Step::kAdd, 1, 3, 2},
        {Step::kErase, 1, 0, 0},
        {Step::kFind, 1, 0, 1},
        {Step::kAdd, 0.5f, 4, 0}},
       "0.5:4 1:3 2:1"},
      {"removing the first of a time in an earlier run finds the next one",
       {1, 1, kNaN, 1, kNaN, 2},
       {{Step::kFind, 1, 0, 0},
        {Step::kErase, 0, 0, 0},
        {Step::kFind, 1, 0, 0},
        {Step::kFind, 2, 0, 4},
        {Step::kErase, 0, 0, 0},
        {Step::kFind, 1, 0, 1},
        {Step::kAdd, 1, 9, 1},
        {Step::kErase, 1, 0, 0},
        {Step::kFind, 1, 0, -1},
        {Step::kAdd, 1, 8, 2}},
       "nan:3 nan:5 1:8 2:6"},
      {"shortening into an earlier run moves the last run's start",
       {1, kNaN, 2, kNaN, 3},
       {{Step::kFind, 2, 0, 2},
        {Step::kResize, 3, 0, 0},
        {Step::kFind, 2, 0, 2},
        {Step::kFind, 3, 0, -1},
        {Step::kAdd, 1.5f, 9, 2},
        {Step::kAdd, 1, 8, 0},
        {Step::kResize, 1, 0, 0},
        {Step::kAdd, 0.5f, 7, 0}},
       "0.5:7 1:8"},
      {"shortening forgets the earlier times it removes",
       {1, kNaN, 2, kNaN, 3},
       {{Step::kFind, 2, 0, 2},
        {Step::kResize, 2, 0, 0},
        {Step::kFind, 2, 0, -1},
        {Step::kAdd, 2, 9, 2}},
       "1:1 nan:2 2:9"},
      {"growing appends rows at 0.0 and never sorts",
       {},
       {{Step::kAdd, 2, 1, 0},
        {Step::kAdd, 1, 2, 0},
        {Step::kResize, 3, 0, 0},
        {Step::kFind, 0, 0, 2},
        {Step::kAdd, 0.5f, 3, 1}},
       "0:0 0.5:3 1:2 2:1"},
      {"settling and sorting change no result",
       {},
       {{Step::kAdd, 2, 1, 0},
        {Step::kAdd, 1, 2, 0},
        {Step::kSettle, 0, 0, 0},
        {Step::kSort, 0, 0, 0},
        {Step::kAdd, 1.5f, 3, 1},
        {Step::kFind, 2, 0, 2}},
       "1:2 1.5:3 2:1"},
  };
  for (const Case& c : cases) {
    CVelMarisGradientRows rows = Loaded(c.loaded);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const long got = Apply(rows, step);
      // The other operations return a fixed 0; their effect shows in the later steps and in the
      // final text.
      if (step.m_Op == Step::kAdd || step.m_Op == Step::kFind) {
        EXPECT_EQ(got, step.m_Expected) << c.what << ", step " << i;
      }
    }
    // Checked at the end through a copy, so rows may still be waiting in the table itself when the
    // script finishes.
    EXPECT_EQ(Text(rows), c.rows) << c.what;
  }
}

TEST(GradientRowsTest, CopiesAreIndependentValuesComparedInTableOrder) {
  // Rows waiting for their place, and an index of the earlier runs.
  CVelMarisGradientRows rows = Loaded({1, kNaN, 5, 6});
  // Times 4 and 3 both belong before the loaded 5, in the run behind the NaN, and arrive in
  // falling order.
  rows.Add(Entry(4, 7));
  rows.Add(Entry(3, 8));
  EXPECT_EQ(rows.Find(1), 0u);
  CVelMarisGradientRows copy(rows);
  // A NaN row equals nothing, so neither do rows holding one.
  EXPECT_FALSE(copy == rows);
  EXPECT_EQ(Text(copy), "1:1 nan:2 3:8 4:7 5:3 6:4");

  // Time 1 is held by the run before the NaN, so it is replaced there; 2 is new and opens the last
  // run at index 2. Neither change may show in the source.
  copy.Add(Entry(1, 9));
  copy.Add(Entry(2, 10));
  EXPECT_EQ(Text(copy), "1:9 nan:2 2:10 3:8 4:7 5:3 6:4");
  EXPECT_EQ(Text(rows), "1:1 nan:2 3:8 4:7 5:3 6:4");
  EXPECT_EQ(rows.Find(2), kNone);

  // The target already has rows of unknown order. Assignment must replace that state along with
  // the rows, or the add of 3.5 below would not land at 3, between the 3 and the 4.
  CVelMarisGradientRows assigned = Loaded({7, 8});
  assigned = rows;
  EXPECT_EQ(Text(assigned), Text(rows));
  EXPECT_EQ(assigned.Find(1), 0u);
  EXPECT_EQ(assigned.Add(Entry(3.5f, 11)), 3u);
  EXPECT_EQ(rows.Find(3.5f), kNone);

  // Without a NaN: rows still waiting compare in the order they will take,
  // whichever side waits; rows of unknown order as they stand.
  CVelMarisGradientRows added;
  for (float time : {3.0f, 1.0f, 2.0f}) added.Add(Entry(time, 1));
  // The same times as the added rows but seeds 1, 2 and 3 where those all have 1, so equal times
  // alone do not make tables equal.
  const CVelMarisGradientRows in_order = Loaded({1, 2, 3});
  CVelMarisGradientRows same_values;
  for (float time : {1.0f, 2.0f, 3.0f}) same_values.Add(Entry(time, 1));
  EXPECT_TRUE(added == same_values);
  EXPECT_TRUE(same_values == added);
  CVelMarisGradientRows out_of_order;
  for (float time : {3.0f, 1.0f, 2.0f}) out_of_order.Add(Entry(time, 1));
  // Called while rows may still be waiting: they must take their places first, giving 1 2 3, and
  // not be left as 3 1 2.
  out_of_order.ForgetOrder();
  EXPECT_TRUE(added == out_of_order);
  CVelMarisGradientRows reversed = Loaded({3, 2, 1}, 1);
  // The same three rows, but an unknown order is compared as it stands, so 1 meets 3 at the first
  // place. Once sorted they are equal.
  EXPECT_FALSE(added == reversed);
  EXPECT_FALSE(reversed == added);
  reversed.Sort();
  EXPECT_TRUE(added == reversed);
  EXPECT_FALSE(added == in_order);  // other seeds
  CVelMarisGradientRows longer(added);
  longer.Add(Entry(4, 1));
  // The first three rows agree, so only the differing size makes these unequal.
  EXPECT_FALSE(added == longer);
}

TEST(GradientRowsTest, ClearLeavesAnEmptyTableInOrder) {
  CVelMarisGradientRows rows = Loaded({1, kNaN, 2});
  // The search has looked into the run before the NaN and the next add places a row in the last
  // run, so Clear has more to drop than the rows.
  rows.Find(1);
  rows.Add(Entry(1.5f, 5));
  rows.Clear();
  EXPECT_EQ(rows.Size(), 0u);
  // Time 1 stood in the earlier run, and anything remembered about that run would still find it.
  EXPECT_EQ(rows.Find(1), kNone);
  EXPECT_EQ(rows.Add(Entry(2, 1)), 0u);
  // Time 1 goes in front of 2, which shows that the cleared table orders rows as a new one does
  // and no longer counts its order as unknown.
  EXPECT_EQ(rows.Add(Entry(1, 2)), 0u);
  EXPECT_EQ(Text(rows), "1:2 2:1");
}

}  // namespace
