/*
 * Turns short lists of rows into gradient tables, builds courses from them and compares points,
 * interpolated values and solvent shares with hand-written numbers. The rows reach a table through
 * a stored image and not through AddTableEntry, so unsorted, repeated and NaN times get as far as
 * the course. In all but the last test the pump's start comes from Initial. The last test swaps
 * the registry backend, which outlives the test, and so has to put the earlier one back.
 */
#include "pump/gradient_course.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/configuration/configuration_values.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "method/velmaris_method.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"
#include "tests/pump/gradient_test_support.h"

namespace velmaris {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Row {
  float m_Time;
  int m_B;
  float m_Flow;
  int m_C;
  int m_D;
};

Row R(float time, int b, float flow, int c = 0, int d = 0) {
  return Row{time, b, flow, c, d};
}

// A table holding `rows` in exactly that order, as loading leaves it, so
// that rows of one time stay rows of their own; A is the remainder.
CVelMarisGradientTable TableOf(const std::vector<Row>& rows) {
  std::vector<CVelMarisGradientEntry> entries;
  for (const Row& row : rows) {
    CVelMarisGradientEntry entry;
    entry.Time() = row.m_Time;
    entry.PercentB() = row.m_B;
    entry.PercentC() = row.m_C;
    entry.PercentD() = row.m_D;
    // R(0, 30, 1, 20, 10) gives A 100 - 30 - 20 - 10 = 40. Nothing clamps the result.
    entry.PercentA() = 100 - row.m_B - row.m_C - row.m_D;
    entry.Flow() = row.m_Flow;
    entries.push_back(entry);
  }
  CVelMarisGradientTable table;
  // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a function
  // that returns a table.
  EXPECT_EQ(component_test::LoadFromBuffer(
                gradient_test::StoredTable(
                    entries, static_cast<std::int32_t>(entries.size())),
                table),
            1);
  return table;
}

CVelMarisInitialConditions Initial(float run_time, int b = 0, float flow = 0.5f) {
  CVelMarisInitialConditions initial;
  initial.m_RunTime = run_time;
  initial.m_PumpBComp = b;
  // B is switched on only when it has a share: Initial(5, 20) gives B 20 on and A 80, Initial(5)
  // gives A 100 with B off.
  initial.m_PumpBStatus = b != 0;
  initial.m_PumpAComp = 100 - b;
  initial.m_FlowRate = flow;
  return initial;
}

// Time, B and flow of every point, to compare with a written list.
struct Seen {
  double m_Time;
  double m_B;
  double m_Flow;
  bool operator==(const Seen& o) const {
    return m_Time == o.m_Time && m_B == o.m_B &&
           (m_Flow == o.m_Flow || (std::isnan(m_Flow) && std::isnan(o.m_Flow)));
  }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.m_Time << ", " << s.m_B << ", " << s.m_Flow << "}";
}

std::vector<Seen> SeenOf(const GradientCourse& course) {
  std::vector<Seen> seen;
  for (const GradientPoint& p : course.Points()) {
    // Share 1 is B; the shares are indexed A, B, C, D from 0.
    seen.push_back(Seen{p.m_Time, p.m_Share[1], p.m_Flow});
  }
  return seen;
}

struct CourseCase {
  const char* m_Name;
  float m_RunTime;
  std::vector<Row> m_Rows;  // stored order
  std::vector<Seen> m_Points;
  int m_Unplaced;
  bool m_HasStopTime;
};

// Flows are binary fractions so that every expected value is exact.
TEST(GradientCourseTest, PointsFollowTheRulesOfTheHeader) {
  // In the cut case the line from B 0, flow 1 at 0 to B 80, flow 2 at 8 is half way at the stop
  // time 4, hence B 40 and flow 1.5. With rows at -2 and 2, time 0 is again half way: B 20, flow
  // 1.5. The initial conditions have B 20 too, so there the flow, 1.5 and not 0.5, shows where the
  // point came from.
  const std::vector<CourseCase> cases = {
      {"empty table: the initial conditions hold", 5, {},
       {{0, 20, 0.5}, {5, 20, 0.5}}, 0, true},
      {"first row at 0 replaces the initial conditions", 10,
       {R(0, 5, 1), R(8, 95, 1)},
       {{0, 5, 1}, {8, 95, 1}, {10, 95, 1}}, 0, true},
      {"first row after 0: a ramp from the initial conditions", 10,
       {R(2, 60, 1)},
       {{0, 20, 0.5}, {2, 60, 1}, {10, 60, 1}}, 0, true},
      {"a step is two points at one time, in table order", 12,
       {R(0, 5, 1), R(8, 100, 1), R(8, 5, 1), R(10, 5, 1)},
       {{0, 5, 1}, {8, 100, 1}, {8, 5, 1}, {10, 5, 1}, {12, 5, 1}}, 0, true},
      {"stored out of order: the table's sort", 4,
       {R(3, 40, 1), R(0, 10, 1)},
       {{0, 10, 1}, {3, 40, 1}, {4, 40, 1}}, 0, true},
      {"cut at the stop time on the way to a later row", 4,
       {R(0, 0, 1), R(8, 80, 2), R(9, 90, 2)},
       {{0, 0, 1}, {4, 40, 1.5}}, 0, true},
      {"a row at the stop time ends the course", 8,
       {R(0, 0, 1), R(8, 80, 2)},
       {{0, 0, 1}, {8, 80, 2}}, 0, true},
      {"a row before 0: the line stands at 0 where it crosses it", 4,
       {R(-2, 0, 1), R(2, 40, 2)},
       {{0, 20, 1.5}, {2, 40, 2}, {4, 40, 2}}, 0, true},
      {"every row before 0: the last one holds", 2,
       {R(-2, 0, 1), R(-1, 40, 2)},
       {{0, 40, 2}, {2, 40, 2}}, 0, true},
      {"NaN and infinite times are left out and counted", 4,
       {R(kNaN, 90, 1), R(1, 40, 1), R(kInf, 90, 1), R(-kInf, 90, 1)},
       {{0, 20, 0.5}, {1, 40, 1}, {4, 40, 1}}, 3, true},
      {"rows on both sides of a NaN row sort as one", 4,
       {R(3, 30, 1), R(kNaN, 0, 1), R(1, 10, 1)},
       {{0, 20, 0.5}, {1, 10, 1}, {3, 30, 1}, {4, 30, 1}}, 1, true},
      {"a stop time of NaN: the course ends at the last row", kNaN,
       {R(0, 0, 1), R(6, 60, 1)},
       {{0, 0, 1}, {6, 60, 1}}, 0, false},
      {"a stop time below 0, no rows: only the start", -1, {},
       {{0, 20, 0.5}}, 0, false},
      {"a stop time of 0", 0, {R(0, 10, 1), R(3, 30, 1)},
       {{0, 10, 1}}, 0, true},
      {"a time of -0 is the start", 2, {R(-0.0f, 10, 1)},
       {{0, 10, 1}, {2, 10, 1}}, 0, true},
  };
  for (const CourseCase& c : cases) {
    SCOPED_TRACE(c.m_Name);
    const CVelMarisGradientTable stored = TableOf(c.m_Rows);
    // B 20 and the default flow 0.5 are the start that the expected lists show wherever no placed
    // row stands at or before 0.
    const GradientCourse course(Initial(c.m_RunTime, 20), stored);
    EXPECT_EQ(SeenOf(course), c.m_Points);
    EXPECT_EQ(course.UnplacedRows(), c.m_Unplaced);
    EXPECT_EQ(course.HasStopTime(), c.m_HasStopTime);
    // -0 equals 0 in the list comparison, so only the sign bit shows that a row at -0 became a
    // start at plain 0.
    EXPECT_FALSE(std::signbit(course.Points().front().m_Time));

    // Over the caller's own table: the same course, and the table left as
    // its Sort leaves it.
    CVelMarisGradientTable own = stored;
    const GradientCourse sorting =
        GradientCourse::SortingIn(Initial(c.m_RunTime, 20), own);
    EXPECT_EQ(SeenOf(sorting), c.m_Points);
    EXPECT_EQ(sorting.Rows().size(), course.Rows().size());
    EXPECT_EQ(sorting.UnplacedRows(), c.m_Unplaced);
    CVelMarisGradientTable sorted = stored;
    sorted.Sort();
    ASSERT_EQ(own.GetSize(), sorted.GetSize());
    for (int i = 0; i < own.GetSize(); ++i) {
      // By bits: a NaN time equals nothing, itself included.
      CVelMarisGradientEntry mine;
      CVelMarisGradientEntry theirs;
      own.GetTableEntry(i, mine);
      sorted.GetTableEntry(i, theirs);
      std::uint32_t mine_time = 0;
      std::uint32_t their_time = 0;
      std::memcpy(&mine_time, &mine.Time(), 4);
      std::memcpy(&their_time, &theirs.Time(), 4);
      EXPECT_EQ(mine_time, their_time) << "row " << i;
      EXPECT_EQ(mine.PercentB(), theirs.PercentB()) << "row " << i;
    }
  }
}

TEST(GradientCourseTest, AtIsLinearBetweenPointsAndTakesTheLaterAtAStep) {
  // At 5 the course is half way from B 40 at 2 to B 100 at 8, so B is 70; at 7.5 it is 40 + 60 *
  // 5.5 / 6 = 95. At 8 the second row of the step counts, so B is 0. Times before 0 take the first
  // point, times after the stop time 20 the last.
  const GradientCourse course(
      Initial(20, 0, 1),
      TableOf({R(2, 40, 2), R(8, 100, 2), R(8, 0, 1), R(10, 0, 1)}));
  struct Probe {
    double m_Time;
    double m_B;
    double m_Flow;
  };
  const Probe probes[] = {
      {-1, 0, 1},   {0, 0, 1},     {1, 20, 1.5}, {2, 40, 2},  {5, 70, 2},
      {7.5, 95, 2}, {8, 0, 1},     {9, 0, 1},    {15, 0, 1},  {20, 0, 1},
      {25, 0, 1},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.m_Time);
    const GradientPoint at = course.At(probe.m_Time);
    // The point carries the time asked for, even outside the course: -1 comes back as -1 and not
    // as 0.
    EXPECT_EQ(at.m_Time, probe.m_Time);
    EXPECT_DOUBLE_EQ(at.m_Share[1], probe.m_B);
    EXPECT_DOUBLE_EQ(at.m_Share[0], 100 - probe.m_B);
    EXPECT_DOUBLE_EQ(at.m_Flow, probe.m_Flow);
  }
  EXPECT_EQ(course.At(std::nan("")).m_Share[1], 0);
}

TEST(GradientCourseTest, SharesAreThoseTheGradientTypeMixes) {
  // Stored B 30, C 20, D 10, A left at 0: A is always the remainder.
  CVelMarisGradientTable table = TableOf({R(0, 30, 1, 20, 10)});
  CVelMarisInitialConditions initial = Initial(1);
  initial.m_PumpCComp = 50;  // status off: the pump does not mix it
  struct TypeCase {
    int m_Type;
    double m_Shares[4];
  };
  // A takes what the mixed solvents leave: type 2 drops C and D, so A is 100 - 30 = 70; type 3
  // drops D, so A is 100 - 30 - 20 = 50. Type 7 mixes all four like type 4, yet the course must
  // still report 7.
  const TypeCase types[] = {{1, {100, 0, 0, 0}}, {2, {70, 30, 0, 0}},
                            {3, {50, 30, 20, 0}}, {4, {40, 30, 20, 10}},
                            {7, {40, 30, 20, 10}}};
  for (const TypeCase& t : types) {
    SCOPED_TRACE(t.m_Type);
    const GradientCourse course(initial, table, t.m_Type);
    EXPECT_EQ(course.GradientType(), t.m_Type);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(course.Points().front().m_Share[i], t.m_Shares[i]) << i;
    }
  }
  // With no rows the start is the initial conditions alone. C has a share of 50 there but is off,
  // so it counts 0 and A stays at 100.
  const GradientCourse empty(initial, CVelMarisGradientTable(), 4);
  EXPECT_EQ(empty.Points().front().m_Share[0], 100);
  EXPECT_EQ(empty.Points().front().m_Share[2], 0);
}

TEST(GradientCourseTest, OfReadsTheConfiguredTypeAndWritesNothing) {
  auto registry = std::make_shared<MemoryRegistry>();
  const auto previous = SetRegistryBackend(registry);
  CVelMarisMethod method;
  CVelMarisGradientTable table = TableOf({R(0, 30, 1, 20, 10)});
  method.SetGradient(table);
  // With no type stored, D still gets its 10, so the default type must be one that mixes D.
  EXPECT_EQ(GradientCourse::Of(method).Points().front().m_Share[3], 10);
  int stored = 0;
  // A result of 0 means no value is found: Of must fall back on the default without storing it.
  EXPECT_EQ(ReadRegistryPath(kGradientTypeValue.Path(), stored, HKEY_LOCAL_MACHINE), 0);
  ASSERT_EQ(WriteRegistryPath(kGradientTypeValue.Path(), 2, HKEY_LOCAL_MACHINE), 1);
  const GradientCourse binary = GradientCourse::Of(method);
  EXPECT_EQ(binary.GradientType(), 2);
  EXPECT_EQ(binary.Points().front().m_Share[0], 70);
  // A type passed in wins over the configured 2, so A is 40 and not 70.
  EXPECT_EQ(GradientCourse::Of(method, 4).Points().front().m_Share[0], 40);
  SetRegistryBackend(previous);
}

}  // namespace
}  // namespace velmaris
