#include "pump/gradient_course.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "host/configuration/configuration_values.h"
#include "host/configuration/registry.h"
#include "method/velmaris_method.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"

namespace velmaris {

namespace {

// B, C and D as the pump mixes them under `type`, A the remainder; widened
// first, so that stored extremes cannot overflow.
GradientPoint Mixed(int type, double time, std::int64_t b, std::int64_t c,
                    std::int64_t d, double flow) {
  const std::int64_t mixed_b = type == 1 ? 0 : b;
  const std::int64_t mixed_c = (type == 1 || type == 2) ? 0 : c;
  const std::int64_t mixed_d = (type >= 1 && type <= 3) ? 0 : d;
  GradientPoint point;
  point.m_Time = time;
  point.m_Share[0] = static_cast<double>(100 - mixed_b - mixed_c - mixed_d);
  point.m_Share[1] = static_cast<double>(mixed_b);
  point.m_Share[2] = static_cast<double>(mixed_c);
  point.m_Share[3] = static_cast<double>(mixed_d);
  point.m_Flow = flow;
  return point;
}

// The point at `time` on the straight line from `from` to `to`
// (from.m_Time <= time < to.m_Time).
GradientPoint Between(const GradientPoint& from, const GradientPoint& to,
                      double time) {
  const double part = (time - from.m_Time) / (to.m_Time - from.m_Time);
  GradientPoint point;
  point.m_Time = time;
  for (int i = 0; i < 4; ++i) {
    point.m_Share[i] = from.m_Share[i] + (to.m_Share[i] - from.m_Share[i]) * part;
  }
  point.m_Flow = from.m_Flow + (to.m_Flow - from.m_Flow) * part;
  return point;
}

GradientPoint Moved(const GradientPoint& point, double time) {
  GradientPoint moved = point;
  moved.m_Time = time;
  return moved;
}

}  // namespace

GradientCourse::GradientCourse(const CVelMarisInitialConditions& initial,
                               const CVelMarisGradientTable& table,
                               int gradient_type)
    : m_GradientType(gradient_type) {
  CVelMarisGradientTable sorted = table;
  Build(initial, sorted);
}

GradientCourse GradientCourse::SortingIn(const CVelMarisInitialConditions& initial,
                                         CVelMarisGradientTable& table,
                                         int gradient_type) {
  GradientCourse course;
  course.m_GradientType = gradient_type;
  course.Build(initial, table);
  return course;
}

void GradientCourse::Build(const CVelMarisInitialConditions& initial,
                           CVelMarisGradientTable& sorted) {
  const int gradient_type = m_GradientType;
  sorted.Sort();

  // The table's Sort orders each run between NaN times on its own; the
  // placed rows are put in one time order, keeping Sort's order where times
  // are equal.
  const int count = sorted.GetSize();
  std::vector<GradientPoint> rows;
  rows.reserve(static_cast<std::size_t>(count) + 1);
  CVelMarisGradientEntry entry;
  for (int i = 0; i < count; ++i) {
    sorted.GetTableEntry(i, entry);
    const double time = entry.Time();
    if (!std::isfinite(time)) {
      ++m_UnplacedRows;
      continue;
    }
    // + 0.0 makes a time of -0 the start of the run.
    rows.push_back(Mixed(gradient_type, time + 0.0, entry.PercentB(),
                         entry.PercentC(), entry.PercentD(), entry.Flow()));
  }
  const auto earlier = [](const GradientPoint& a, const GradientPoint& b) {
    return a.m_Time < b.m_Time;
  };
  if (!std::is_sorted(rows.begin(), rows.end(), earlier)) {
    std::stable_sort(rows.begin(), rows.end(), earlier);
  }

  m_Rows = std::move(rows);
  // The course runs through the rows, from the pump's initial conditions
  // at 0 when no row is due there or earlier: that point is the course's
  // first row then, without a copy of the others to put it in front of.
  const bool from_initial = m_Rows.empty() || m_Rows.front().m_Time > 0;
  const GradientPoint start =
      Mixed(gradient_type, 0.0, initial.PercentB(), initial.PercentC(),
            initial.PercentD(), initial.m_FlowRate);
  const std::size_t size = m_Rows.size() + (from_initial ? 1 : 0);
  const auto row = [&](std::size_t i) -> const GradientPoint& {
    if (!from_initial) return m_Rows[i];
    return i == 0 ? start : m_Rows[i - 1];
  };

  const double run_time = initial.m_RunTime;
  m_HasStopTime = std::isfinite(run_time) && run_time >= 0;
  const double end =
      m_HasStopTime ? run_time : std::max(0.0, row(size - 1).m_Time);

  // The first row at or after 0, and the state at 0 when rows before it
  // were due earlier.
  std::size_t first = 0;
  while (first < size && row(first).m_Time < 0) ++first;
  m_Points.reserve(size - first + 2);
  if (first > 0) {
    if (first == size) {
      m_Points.push_back(Moved(row(size - 1), 0.0));
    } else if (row(first).m_Time > 0) {
      m_Points.push_back(Between(row(first - 1), row(first), 0.0));
    }
  }
  std::size_t next = first;
  for (; next < size && row(next).m_Time <= end; ++next) {
    m_Points.push_back(row(next));
  }
  if (m_Points.back().m_Time < end) {
    m_Points.push_back(next < size ? Between(m_Points.back(), row(next), end)
                                   : Moved(m_Points.back(), end));
  }
}

GradientCourse GradientCourse::Of(const CVelMarisMethod& method) {
  return Of(method, ConfiguredGradientType());
}

GradientCourse GradientCourse::Of(const CVelMarisMethod& method,
                                  int gradient_type) {
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  CVelMarisGradientTable table = method.GetGradient();
  return SortingIn(initial, table, gradient_type);
}

int GradientCourse::ConfiguredGradientType() {
  int type = 4;
  if (!ReadRegistryPath(kGradientTypeValue.Path(), type, HKEY_LOCAL_MACHINE)) {
    return 4;
  }
  return type;
}

GradientPoint GradientCourse::At(double t) const {
  if (!(t >= m_Points.front().m_Time)) {
    return Moved(std::isnan(t) ? m_Points.back() : m_Points.front(), t);
  }
  // The last point at or before t: at a step, the later of its two.
  const auto after = std::upper_bound(
      m_Points.begin(), m_Points.end(), t,
      [](double time, const GradientPoint& point) { return time < point.m_Time; });
  const GradientPoint& from = *(after - 1);
  if (after == m_Points.end()) return Moved(from, t);
  return Between(from, *after, t);
}

}  // namespace velmaris
