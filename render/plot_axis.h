// One axis of a plot: a domain that ends on round numbers and the ticks
// inside it.
//
// Covering(low, high) picks the step from 1, 2 and 5 times a power of ten
// that gives at most `max_ticks` intervals over [low, high], then widens the
// domain outwards to the nearest multiples of the step (which may add an
// interval at each end): data from 0 to 12.5
// gives the domain 0 to 14 with ticks every 2. A domain of no width (one
// value) is widened to a step around it, so that every domain has width.
// Non-finite bounds give the domain 0 to 1, bounds beyond 1e300 are taken
// as 1e300. There are at most max_ticks + 3 ticks whatever the data.
//
// Labels are written with as many decimals as the step needs, with '.' as
// the separator whatever the locale. Values are plain; thread-safe.
#ifndef VELMARIS_RENDER_PLOT_AXIS_H_
#define VELMARIS_RENDER_PLOT_AXIS_H_

#include <string>
#include <vector>

namespace velmaris {

class PlotAxis {
 public:
  static PlotAxis Covering(double low, double high, int max_ticks);

  double Low() const { return m_Low; }
  double High() const { return m_High; }
  double Step() const { return m_Step; }
  std::vector<double> Ticks() const;
  std::string Label(double tick) const;

  // `value` mapped linearly from [Low, High] to [from, to].
  double Map(double value, double from, double to) const;

 private:
  PlotAxis(double low, double high, double step, int decimals);

  double m_Low;
  double m_High;
  double m_Step;
  int m_Decimals;
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_PLOT_AXIS_H_
