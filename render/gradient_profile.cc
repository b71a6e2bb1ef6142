/*
 * Turns a method's timetable into point lists that a plot can join with straight lines. The
 * constructor does the work in one pass: it sorts its own copy of the gradient table, sends each
 * placeable row through one lambda that extends the share lists and the flow list together, then
 * derives the time range and the notes from the result. The flow list has at least one point once
 * the rows are done, and the later steps rely on that.
 */
#include "render/gradient_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/configuration/configuration_values.h"
#include "host/configuration/registry.h"
#include "host/report/format.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"

namespace velmaris {

namespace {

struct Shares {
  std::int64_t m_Percent[4];  // A to D
};

// The shares the timetable report prints for stored B, C and D under the
// type `type`. Widened, so that stored extremes cannot overflow.
Shares ShownShares(int type, std::int64_t b, std::int64_t c, std::int64_t d) {
  // A type outside 1 to 4 zeroes nothing here, so A is still reduced by B, C and D although
  // ChannelCount then gives A alone. Type 2 with stored B 30 and C 20 drops C and gives A 70.
  const std::int64_t shown_b = type == 1 ? 0 : b;
  const std::int64_t shown_c = (type == 1 || type == 2) ? 0 : c;
  const std::int64_t shown_d = (type >= 1 && type <= 3) ? 0 : d;
  // A is not clamped: B 80 and C 40 under type 3 give A -20, which goes into the profile as it is.
  return Shares{{100 - shown_b - shown_c - shown_d, shown_b, shown_c, shown_d}};
}

int ChannelCount(int type) { return type >= 2 && type <= 4 ? type : 1; }

std::string Count(int count, const char* one, const char* many) {
  return FormatValue("%d", count) + (count == 1 ? one : many);
}

}  // namespace

int GradientProfile::ConfiguredGradientType() {
  int type = 4;
  if (!ReadRegistryPath(kGradientTypeValue.Path(), type, HKEY_LOCAL_MACHINE)) {
    return 4;
  }
  // A stored value outside 1 to 4 is returned unchanged; ShownShares and ChannelCount both accept
  // it.
  return type;
}

GradientProfile::GradientProfile(const CVelMarisMethod& method,
                                 int gradient_type)
    : m_GradientType(gradient_type) {
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  CVelMarisGradientTable table = method.GetGradient();
  table.Sort();

  // The order must stay A to D, because the index picks both the letter and the name.
  const std::string* names[4] = {&initial.m_SolventA, &initial.m_SolventB,
                                 &initial.m_SolventC, &initial.m_SolventD};
  const int channels = ChannelCount(gradient_type);
  for (int i = 0; i < channels; ++i) {
    m_Channels.push_back(Channel{static_cast<char>('A' + i), *names[i], {}});
  }

  m_RowCount = table.GetSize();
  int unplaced = 0;
  int negative = 0;
  CVelMarisGradientEntry entry;
  // Two more than the rows: one point for the initial conditions at time 0 and one for the values
  // held until the stop time.
  const std::size_t reserve = static_cast<std::size_t>(m_RowCount) + 2;
  for (Channel& channel : m_Channels) channel.m_Points.reserve(reserve);
  m_Flow.reserve(reserve);
  m_EventA.reserve(reserve);
  m_EventB.reserve(reserve);
  m_RowTimes.reserve(reserve);

  const auto add = [&](double time, const Shares& shares, double flow) {
    for (Channel& channel : m_Channels) {
      channel.m_Points.push_back(Point{
          time, static_cast<double>(shares.m_Percent[channel.m_Letter - 'A'])});
    }
    m_Flow.push_back(Point{time, flow});
  };

  bool started = false;
  for (int i = 0; i < m_RowCount; ++i) {
    table.GetTableEntry(i, entry);
    const double time = entry.Time();
    if (!std::isfinite(time)) {
      ++unplaced;
      // Skipping before `started` is set means that an unplaceable first row does not suppress the
      // initial point at time 0.
      continue;
    }
    if (time < 0) ++negative;
    if (!started && time > 0) {
      // The pump runs the initial conditions until the first row.
      add(0, ShownShares(gradient_type, initial.PercentB(), initial.PercentC(),
                         initial.PercentD()),
          initial.m_FlowRate);
    }
    // Rows at 2 and 5 with RunTime 10 give points at 0, 2, 5 and 10; a first row at 0 or earlier
    // gets no initial point.
    started = true;
    add(time, ShownShares(gradient_type, entry.PercentB(), entry.PercentC(),
                          entry.PercentD()),
        entry.Flow());
    // Events get no point for the initial conditions or the stop time, so these lists can be
    // shorter than the flow list.
    m_EventA.push_back(Point{time, static_cast<double>(entry.EventA())});
    m_EventB.push_back(Point{time, static_cast<double>(entry.EventB())});
    m_RowTimes.push_back(time);
  }
  if (!started) {
    add(0, ShownShares(gradient_type, initial.PercentB(), initial.PercentC(),
                       initial.PercentD()),
        initial.m_FlowRate);
  }

  m_RunTime = initial.m_RunTime;
  m_HasStopMark = std::isfinite(m_RunTime) && m_RunTime >= 0;
  const double last_row = m_Flow.back().m_Time;
  if (m_HasStopMark && m_RunTime > last_row) {
    // The last values hold until the pump stops.
    for (Channel& channel : m_Channels) {
      channel.m_Points.push_back(
          Point{m_RunTime, channel.m_Points.back().m_Value});
    }
    m_Flow.push_back(Point{m_RunTime, m_Flow.back().m_Value});
  }

  m_FirstTime = std::min(0.0, m_Flow.front().m_Time);
  // A stop time before the last row does not cut the range: RunTime 3 with a last row at 5 gives
  // 5.
  m_LastTime = std::max(m_Flow.back().m_Time, m_HasStopMark ? m_RunTime : 0.0);

  // Counts the table's rows, drawn or not, so a table holding only unplaceable rows gets the next
  // note instead.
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
  // The scan covers the initial and held points too, and the flag keeps it to one note.
  for (const Point& point : m_Flow) {
    if (!std::isfinite(point.m_Value)) flow_gap = true;
  }
  if (flow_gap) {
    m_Notes.push_back("A flow that is not a finite number leaves a gap in the flow line.");
  }
}

}  // namespace velmaris
