/*
 * Turns one method into the point lists that a gradient picture is drawn from. The constructor
 * copies the initial conditions and the timetable out of the method, lets GradientCourse work out
 * the pump's course, and extends it with the rows outside the run. Event values and row times come
 * from a separate reading of the timetable. The time range and the notes come last, because they
 * need the finished flow line.
 */
#include "render/gradient_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/report/format.h"
#include "pump/gradient_course.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"

namespace velmaris {

namespace {

// Type 3 gives 3, while 0, 1 and 7 all give 1, so the result never exceeds the four solvent names
// the constructor indexes.
int ChannelCount(int type) { return type >= 2 && type <= 4 ? type : 1; }

std::string Count(int count, const char* one, const char* many) {
  return FormatValue("%d", count) + (count == 1 ? one : many);
}

}  // namespace

int GradientProfile::ConfiguredGradientType() {
  return GradientCourse::ConfiguredGradientType();
}

GradientProfile::GradientProfile(const CVelMarisMethod& method,
                                 int gradient_type)
    : m_GradientType(gradient_type) {
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  CVelMarisGradientTable table = method.GetGradient();
  const GradientCourse course = GradientCourse::SortingIn(initial, table, gradient_type);

  const std::string* names[4] = {&initial.m_SolventA, &initial.m_SolventB,
                                 &initial.m_SolventC, &initial.m_SolventD};
  const int channels = ChannelCount(gradient_type);
  for (int i = 0; i < channels; ++i) {
    m_Channels.push_back(Channel{static_cast<char>('A' + i), *names[i], {}});
  }

  m_RowCount = table.GetSize();
  const std::vector<GradientPoint>& rows = course.Rows();
  const std::vector<GradientPoint>& run = course.Points();
  const std::size_t reserve = rows.size() + 3;
  for (Channel& channel : m_Channels) channel.m_Points.reserve(reserve);
  m_Flow.reserve(reserve);
  // One call extends every channel and the flow at the same time value, so all these lines keep
  // equal lengths.
  const auto add = [&](const GradientPoint& point) {
    for (Channel& channel : m_Channels) {
      channel.m_Points.push_back(Point{point.m_Time, point.m_Share[channel.m_Letter - 'A']});
    }
    m_Flow.push_back(Point{point.m_Time, point.m_Flow});
  };
  // The line is the pump's course over the run; rows due before it starts
  // or after it stops are drawn beyond it, on the same straight lines, so
  // that a mistimed row stays in sight.
  int negative = 0;
  // Stopping at the first time of zero or more relies on the rows being in time order: for -2, -1,
  // 0, 5 it adds two.
  for (const GradientPoint& row : rows) {
    if (row.m_Time >= 0) break;
    ++negative;
    add(row);
  }
  for (const GradientPoint& point : run) add(point);
  // The comparison is strict: with an end time of 10, a row at 12 is added here, but one at
  // exactly 10 is left to the course.
  for (const GradientPoint& row : rows) {
    if (row.m_Time > course.EndTime()) add(row);
  }

  // Events hold from each row to the next, in the course's order.
  struct Marked {
    double m_Time;
    int m_EventA;
    int m_EventB;
  };
  std::vector<Marked> marked;
  marked.reserve(rows.size());
  CVelMarisGradientEntry entry;
  for (int i = 0; i < m_RowCount; ++i) {
    table.GetTableEntry(i, entry);
    // A NaN time would break the ordering that the sort below needs. Adding 0.0 then turns a time
    // of -0.0 into plain zero.
    if (!std::isfinite(entry.Time())) continue;
    marked.push_back(Marked{entry.Time() + 0.0, entry.EventA(), entry.EventB()});
  }
  const auto earlier = [](const Marked& a, const Marked& b) { return a.m_Time < b.m_Time; };
  // A table in time order, as most are, needs no sorting buffer.
  if (!std::is_sorted(marked.begin(), marked.end(), earlier)) {
    // Stable, so rows sharing a time keep their table order and the later one's event values hold
    // afterwards.
    std::stable_sort(marked.begin(), marked.end(), earlier);
  }
  m_EventA.reserve(marked.size());
  m_EventB.reserve(marked.size());
  m_RowTimes.reserve(marked.size());
  for (const Marked& row : marked) {
    m_EventA.push_back(Point{row.m_Time, static_cast<double>(row.m_EventA)});
    m_EventB.push_back(Point{row.m_Time, static_cast<double>(row.m_EventB)});
    m_RowTimes.push_back(row.m_Time);
  }
  const int unplaced = course.UnplacedRows();

  m_RunTime = initial.m_RunTime;
  m_HasStopMark = course.HasStopTime();

  // Needs at least one flow point, even for an empty timetable. Front and back are the extremes
  // because points were added in time order.
  m_FirstTime = std::min(0.0, m_Flow.front().m_Time);
  // Without a stop mark 0 stands in for RunTime, so an infinite one cannot stretch the range.
  m_LastTime = std::max(m_Flow.back().m_Time, m_HasStopMark ? m_RunTime : 0.0);

  if (m_RowCount == 0) {
    m_Notes.push_back("No timetable rows: the initial conditions hold for the whole run.");
  }
  if (unplaced > 0) {
    m_Notes.push_back(Count(unplaced, " row has", " rows have") +
                      " a time that is not a finite number and " +
                      (unplaced == 1 ? "is" : "are") + " not drawn.");
  }
  if (negative > 0) {
    m_Notes.push_back(Count(negative, " row is", " rows are") +
                      " timed before the start of the run.");
  }
  if (!m_HasStopMark) {
    m_Notes.push_back("The stop time (RunTime) is not a time of zero or more: no stop mark.");
  }
  bool flow_gap = false;
  for (const Point& point : m_Flow) {
    if (!std::isfinite(point.m_Value)) flow_gap = true;
  }
  if (flow_gap) {
    m_Notes.push_back("A flow that is not a finite number leaves a gap in the flow line.");
  }
}

}  // namespace velmaris
