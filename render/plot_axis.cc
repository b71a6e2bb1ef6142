/*
 * Chooses round bounds, a step and tick labels for one plot axis. Covering makes every choice:
 * RoundStep turns the wanted interval width into a round step with its decimals, and the bounds
 * are then moved outwards to multiples of that step. Ticks, Label and Map only read the stored
 * result, so they can be called in any order.
 */
#include "render/plot_axis.h"

#include <algorithm>
#include <cmath>

#include "host/report/format.h"

namespace velmaris {

namespace {

// The smallest of 1, 2, 5 times a power of ten that is at least `raw`.
double RoundStep(double raw, int* decimals) {
  // `raw` must be above zero for the logarithm to be finite. For 0.03 the magnitude is 0.01; 0.01
  // and 0.02 are too small, so the step is 0.05 with 2 decimals.
  const double power = std::floor(std::log10(raw));
  double magnitude = std::pow(10.0, power);
  double step = magnitude;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    // The slack keeps a `raw` that is a rounding error above 2 from jumping to 5.
    if (step >= raw * (1 - 1e-12)) break;
  }
  int wanted = static_cast<int>(-std::floor(std::log10(step) + 1e-9));
  *decimals = std::max(0, std::min(wanted, 9));
  return step;
}

}  // namespace

PlotAxis::PlotAxis(double low, double high, double step, int decimals)
    : m_Low(low), m_High(high), m_Step(step), m_Decimals(decimals) {}

PlotAxis PlotAxis::Covering(double low, double high, int max_ticks) {
  if (!std::isfinite(low) || !std::isfinite(high)) return PlotAxis(0, 1, 0.2, 1);
  if (low > high) std::swap(low, high);
  // Guards the division by max_ticks below.
  max_ticks = std::max(max_ticks, 1);
  // Far beyond any float a method stores; keeps every width finite.
  low = std::max(-1e300, std::min(1e300, low));
  high = std::max(-1e300, std::min(1e300, high));
  const double width = high - low;
  if (width <= std::max(std::fabs(low), std::fabs(high)) * 1e-12 ||
      width == 0) {
    // A single value 5 gets step 0.5 and the domain 4.5 to 6. The minimum of 1 keeps the step
    // above zero when the value is 0.
    const double around = std::max(std::fabs(low), 1.0);
    int decimals = 0;
    const double step = RoundStep(around / 10, &decimals);
    const double base = std::floor(low / step) * step;
    return PlotAxis(base - step, base + 2 * step, step, decimals);
  }
  int decimals = 0;
  const double step = RoundStep(width / max_ticks, &decimals);
  double from = std::floor(low / step) * step;
  double to = std::ceil(high / step) * step;
  // A quotient too small for a double rounds to zero.
  if (from > low) from -= step;
  if (to < high) to += step;
  return PlotAxis(from, to, step, decimals);
}

std::vector<double> PlotAxis::Ticks() const {
  std::vector<double> ticks;
  const double count = std::round((m_High - m_Low) / m_Step);
  // The negated test also rejects NaN; more than 100 intervals give no ticks at all.
  if (!(count >= 0) || count > 100) return ticks;
  for (int i = 0; i <= static_cast<int>(count); ++i) {
    double tick = m_Low + m_Step * i;
    // No "-0" and no 0.30000000000000004 from accumulated steps.
    if (std::fabs(tick) < m_Step * 1e-9) tick = 0;
    ticks.push_back(tick);
  }
  return ticks;
}

std::string PlotAxis::Label(double tick) const {
  std::string format = "%." + FormatValue("%d", m_Decimals) + "f";
  std::string text = FormatValue(format, tick);
  // With one decimal, -0.04 is formatted as "-0.0" and becomes "0.0".
  if (text.size() > 1 && text[0] == '-' &&
      text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

double PlotAxis::Map(double value, double from, double to) const {
  // Nothing is clamped, and `from` may exceed `to`: on a domain 0 to 14, 7 mapped to 200..0 gives
  // 100.
  return from + (value - m_Low) / (m_High - m_Low) * (to - from);
}

}  // namespace velmaris
