/*
 * Checks how GradientProfile turns a method and a gradient type into lines of time and value for
 * the channels, the flow and the events, together with the stop mark and the notes. A line starts
 * from the initial conditions unless a row stands at or before 0, passes through the rows in time
 * order, and holds the last values up to a later stop time. A stop time that falls between rows
 * adds a point on the line there. One test compares the lines with GradientCourse, so a change to
 * how either reads a timetable has to be made in both.
 */
#include "render/gradient_profile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pump/gradient_course.h"
#include "tests/render/render_fixture.h"

namespace velmaris {
namespace {

using render_test::MethodWith;
using Point = GradientProfile::Point;

class GradientProfileTest : public render_test::RenderTest {};

// Reduces points to pairs, which have an equality of their own, so a whole line can be compared
// with a literal list. The comparison is exact, without tolerance.
std::vector<std::pair<double, double>> Pairs(const std::vector<Point>& points) {
  std::vector<std::pair<double, double>> pairs;
  for (const Point& point : points) pairs.emplace_back(point.m_Time, point.m_Value);
  return pairs;
}

using Pairs_t = std::vector<std::pair<double, double>>;

TEST_F(GradientProfileTest, ADefaultMethodHoldsItsInitialConditionsForTheRun) {
  const GradientProfile profile(CVelMarisMethod(), 4);
  ASSERT_EQ(profile.Channels().size(), 4u);
  EXPECT_EQ(Pairs(profile.Channels()[0].m_Points), (Pairs_t{{0, 100}, {1, 100}}));
  EXPECT_EQ(Pairs(profile.Channels()[3].m_Points), (Pairs_t{{0, 0}, {1, 0}}));
  // The f suffix matters: the stored flow is a float, and 0.3f widened to double is not equal to
  // 0.3.
  EXPECT_EQ(Pairs(profile.Flow()), (Pairs_t{{0, 0.3f}, {1, 0.3f}}));
  EXPECT_EQ(profile.Channels()[1].m_Solvent, "Solvent B");
  EXPECT_TRUE(profile.HasStopMark());
  EXPECT_EQ(profile.RunTime(), 1.0);
  EXPECT_EQ(profile.RowCount(), 0);
  ASSERT_EQ(profile.Notes().size(), 1u);
  EXPECT_NE(profile.Notes()[0].find("No timetable rows"), std::string::npos);
}

TEST_F(GradientProfileTest, RowsRunFromTheInitialConditionsToTheStopTime) {
  // Added out of order: the profile follows the table's sort.
  const CVelMarisMethod method =
      MethodWith({{10, 90, 0, 0, 0.5f, 0, 1}, {2, 10, 0, 0, 0.4f, 1, 0}}, 15);
  const GradientProfile profile(method, 2);
  ASSERT_EQ(profile.Channels().size(), 2u);
  // The first point is the initial condition, B at 0; the last holds the 90 of the row at 10 until
  // the run stops at 15.
  EXPECT_EQ(Pairs(profile.Channels()[1].m_Points),
            (Pairs_t{{0, 0}, {2, 10}, {10, 90}, {15, 90}}));
  EXPECT_EQ(Pairs(profile.Channels()[0].m_Points),
            (Pairs_t{{0, 100}, {2, 90}, {10, 10}, {15, 10}}));
  EXPECT_EQ(Pairs(profile.Flow()), (Pairs_t{{0, 0.3f}, {2, 0.4f}, {10, 0.5f}, {15, 0.5f}}));
  // Events have points at the rows alone, with none added for the start or the stop time.
  EXPECT_EQ(Pairs(profile.EventA()), (Pairs_t{{2, 1}, {10, 0}}));
  EXPECT_EQ(Pairs(profile.EventB()), (Pairs_t{{2, 0}, {10, 1}}));
  EXPECT_EQ(profile.FirstTime(), 0);
  EXPECT_EQ(profile.LastTime(), 15);
  EXPECT_TRUE(profile.Notes().empty());
}

TEST_F(GradientProfileTest, ARowAtTimeZeroReplacesTheInitialConditions) {
  // A run time before the last row: the run stops on the way to it, and
  // the row is drawn beyond, on the same line.
  const CVelMarisMethod method = MethodWith({{0, 5, 0, 0, 1, 0, 0}, {4, 50, 0, 0, 1, 0, 0}}, 3);
  const GradientProfile profile(method, 4);
  ASSERT_EQ(profile.Channels().size(), 4u);
  // The run stops at 3 min, three quarters of the way from 5 to 50: 5 + 45 * 3 / 4 = 38.75. The
  // row at 0 stands alone there, with no point from the initial conditions before it.
  EXPECT_EQ(Pairs(profile.Channels()[1].m_Points), (Pairs_t{{0, 5}, {3, 38.75}, {4, 50}}));
  EXPECT_EQ(profile.LastTime(), 4);
  EXPECT_TRUE(profile.HasStopMark());
}

TEST_F(GradientProfileTest, TheGradientTypeChoosesChannelsAndTheShareOfA) {
  // Stored B 10, C 20, D 30; the report prints A as the remainder of the
  // channels the type mixes, and for a type outside 1 to 4 of all three.
  struct Case {
    int m_Type;
    std::size_t m_Channels;
    double m_A;
  };
  // With B 10, C 20 and D 30, type 2 leaves A 100 - 10 = 90, type 3 leaves 70 and type 4 leaves
  // 40. Types 7 and 0 draw channel A alone but still subtract all three, giving 40, where type 1
  // gives 100.
  const Case cases[] = {{1, 1, 100}, {2, 2, 90}, {3, 3, 70}, {4, 4, 40}, {7, 1, 40}, {0, 1, 40}};
  const CVelMarisMethod method = MethodWith({{0, 10, 20, 30, 1, 0, 0}}, 1);
  for (const Case& c : cases) {
    const GradientProfile profile(method, c.m_Type);
    ASSERT_EQ(profile.Channels().size(), c.m_Channels) << c.m_Type;
    for (std::size_t i = 0; i < c.m_Channels; ++i) {
      // Fatal, because the checks below read the first point of the line.
      ASSERT_FALSE(profile.Channels()[i].m_Points.empty()) << c.m_Type << ", " << i;
    }
    EXPECT_EQ(profile.Channels()[0].m_Points[0].m_Value, c.m_A) << c.m_Type;
    for (std::size_t i = 1; i < c.m_Channels; ++i) {
      // The stored shares were picked as 10, 20 and 30 so that channel i is expected to hold 10 *
      // i.
      EXPECT_EQ(profile.Channels()[i].m_Points[0].m_Value, 10.0 * static_cast<double>(i))
          << c.m_Type;
    }
  }
}

TEST_F(GradientProfileTest, InitialSharesAreTheChannelsInUse) {
  CVelMarisMethod method;
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  initial.m_PumpBComp = 40;  // channel B off: no share
  initial.m_PumpCComp = 25;
  initial.m_PumpCStatus = 1;
  method.SetInitialCons(initial);
  const GradientProfile profile(method, 4);
  ASSERT_EQ(profile.Channels().size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_FALSE(profile.Channels()[i].m_Points.empty()) << i;
  }
  // A is what the channels in use leave: 100 - 25 = 75. The 40 stored for B is neither drawn nor
  // subtracted while that channel is off.
  EXPECT_EQ(profile.Channels()[0].m_Points[0].m_Value, 75);
  EXPECT_EQ(profile.Channels()[1].m_Points[0].m_Value, 0);
  EXPECT_EQ(profile.Channels()[2].m_Points[0].m_Value, 25);
}

TEST_F(GradientProfileTest, TwoRowsAtOneTimeMakeAVerticalStep) {
  CVelMarisMethod method;
  CVelMarisGradientTable table;
  // Adding a row replaces one with the same time, so two rows at 0 cannot be made by
  // AddTableEntry; growing the table can make them.
  table.SetSize(2);  // two default rows at time 0
  table.AddTableEntry(render_test::EntryOf({0, 50, 0, 0, 1, 0, 0}));  // replaces the first
  table.AddTableEntry(render_test::EntryOf({5, 20, 0, 0, 1, 0, 0}));
  method.SetGradient(table);
  // The second row at 0 is still a default one with B at 0, so the line falls from 50 to 0 at
  // once. It then climbs 20 in 5 min, which is 4 at the stop time of 1.
  const GradientProfile profile(method, 2);
  ASSERT_EQ(profile.Channels().size(), 2u);
  // The run stops at 1 min, on the way to the row at 5.
  EXPECT_EQ(Pairs(profile.Channels()[1].m_Points), (Pairs_t{{0, 50}, {0, 0}, {1, 4}, {5, 20}}));
}

TEST_F(GradientProfileTest, TimesThatCannotBePlacedAreLeftOutAndNamed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const CVelMarisMethod method = MethodWith(
      {{nan, 10, 0, 0, 1, 0, 0}, {-2, 20, 0, 0, 1, 0, 0}, {inf, 30, 0, 0, 1, 0, 0},
       {3, 40, 0, 0, nan, 0, 0}},
      nan);
  const GradientProfile profile(method, 2);
  // The count takes in the two rows that are not drawn.
  EXPECT_EQ(profile.RowCount(), 4);
  // From 20 at -2 to 40 at 3 the line rises 4 per minute, so it crosses 0 at 28. With no usable
  // stop time it ends at the last row.
  ASSERT_EQ(profile.Channels().size(), 2u);
  // The run starts where the line from the row at -2 crosses 0.
  EXPECT_EQ(Pairs(profile.Channels()[1].m_Points), (Pairs_t{{-2, 20}, {0, 28}, {3, 40}}));
  EXPECT_FALSE(profile.HasStopMark());
  EXPECT_EQ(profile.FirstTime(), -2);
  // The whole list is compared, so the order of the notes matters as well as the singular and
  // plural wording.
  const std::vector<std::string> expected = {
      "2 rows have a time that is not a finite number and are not drawn.",
      "1 row is timed before the start of the run.",
      "The stop time (RunTime) is not a time of zero or more: no stop mark.",
      "A flow that is not a finite number leaves a gap in the flow line."};
  EXPECT_EQ(profile.Notes(), expected);
}

// The value a drawn line has at `time`: straight between its points, the
// later point at a step.
double LineAt(const std::vector<Point>& line, double time) {
  // Ends as the index of the first point later than time. Points at exactly that time are passed
  // over, so of two points at a step the second one counts.
  std::size_t after = 0;
  while (after < line.size() && line[after].m_Time <= time) ++after;
  // Before the first point the line has that point's value; past the last, the last value holds.
  // The line must not be empty.
  if (after == 0) return line.front().m_Value;
  const Point& from = line[after - 1];
  if (after == line.size()) return from.m_Value;
  // This point is strictly later than time and the one before it is not, so the division below
  // cannot be by zero, even next to a step.
  const Point& to = line[after];
  return from.m_Value +
         (to.m_Value - from.m_Value) * (time - from.m_Time) / (to.m_Time - from.m_Time);
}

// The picture and the pump's course are one meaning of the gradient: at
// every row, between rows, before the first and after the last, up to the
// stop time, every drawn line has the course's value.
TEST_F(GradientProfileTest, TheLinesAreThePumpsCourseAtEveryRowAndBetween) {
  struct Case {
    const char* m_Name;
    // The list refers to rows it does not own. They live as long as the array initialised in place
    // below; a copy of a Case would not keep them alive.
    std::initializer_list<render_test::Row> m_Rows;
    float m_RunTime;
    int m_Type;
  };
  const Case cases[] = {
      {"a first row after 0", {{2, 60, 0, 0, 0.5f, 0, 0}, {10, 95, 0, 0, 1, 0, 0}}, 15, 2},
      {"a published gradient with a wash and its step back",
       {{0, 5, 0, 0, 0.3f, 0, 0}, {8, 100, 0, 0, 0.3f, 0, 0}, {8.2f, 100, 0, 0, 0.4f, 0, 0},
        {12, 5, 0, 0, 0.3f, 0, 0}},
       15, 4},
      {"rows after the stop time", {{0, 0, 10, 0, 1, 0, 0}, {6, 60, 30, 0, 2, 0, 0},
                                    {9, 90, 0, 10, 2, 0, 0}},
       4, 4},
      {"a row before 0", {{-2, 0, 0, 0, 1, 0, 0}, {2, 40, 0, 0, 2, 0, 0}}, 3, 3},
      {"no rows", {}, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Name);
    CVelMarisMethod method = MethodWith(c.m_Rows, c.m_RunTime);
    // The step is tied to the case's name, so renaming the case in one place alone would silently
    // drop it.
    if (std::string(c.m_Name) == "a published gradient with a wash and its step back") {
      // Two rows at 12: a step, as loading keeps it.
      CVelMarisGradientTable table = method.GetGradient();
      // The table is grown and its new last entry set directly, since AddTableEntry would replace
      // the row already at 12.
      table.SetSize(table.GetSize() + 1);
      table.SetTableEntry(table.GetSize() - 1, render_test::EntryOf({12, 50, 0, 0, 0.3f, 0, 0}));
      method.SetGradient(table);
    }
    const GradientProfile profile(method, c.m_Type);
    const GradientCourse course = GradientCourse::Of(method, c.m_Type);
    // The sample times are both ends of the run, the rows, and a point 0.37 min to either side of
    // a row, which tests the slopes as well as the corners.
    std::vector<double> times = {0, course.EndTime()};
    for (const GradientPoint& row : course.Rows()) {
      times.push_back(row.m_Time);
      times.push_back(row.m_Time + 0.37);
      times.push_back(row.m_Time - 0.37);
    }
    for (double time : times) {
      // Times outside the run are passed over, as the profile also draws rows beyond it. A row at
      // 0 is thus tested at 0 and 0.37 but not at -0.37.
      if (time < 0 || time > course.EndTime()) continue;
      SCOPED_TRACE(time);
      const GradientPoint at = course.At(time);
      for (const GradientProfile::Channel& channel : profile.Channels()) {
        // The letter indexes the course's shares, C giving 2. The tolerance covers rounding, since
        // the two sides may work out the same value in different steps.
        EXPECT_NEAR(LineAt(channel.m_Points, time), at.m_Share[channel.m_Letter - 'A'], 1e-9)
            << channel.m_Letter;
      }
      EXPECT_NEAR(LineAt(profile.Flow(), time), at.m_Flow, 1e-9);
    }
  }
}

TEST_F(GradientProfileTest, TheConfiguredTypeIsReadAndNeverStored) {
  // Starts from an empty registry, so that the first read has no stored setting to find.
  m_Registry = std::make_shared<velmaris::MemoryRegistry>();
  ScopedRegistry scope(m_Registry);
  EXPECT_EQ(GradientProfile::ConfiguredGradientType(), 4);
  velmaris::RegistryValue value;
  // This has to come after the read above: it shows that falling back to 4 did not write the
  // default into the registry.
  EXPECT_FALSE(
      m_Registry->Get(velmaris::kConfigurationKey, "Gradient", &value));
  m_Registry->Set(velmaris::kConfigurationKey, "Gradient",
                  velmaris::RegistryValue::Dword(2));
  // The new setting is seen at once, so the answer of the first call may not be cached.
  EXPECT_EQ(GradientProfile::ConfiguredGradientType(), 2);
}

}  // namespace
}  // namespace velmaris
