// Thins a polyline to what a screen can show: of the points that fall into
// one pixel column, it keeps the first, the lowest, the highest and the
// last, in their order. The line then covers the same pixels, every
// extreme stays exactly where it was, and a line of any length keeps at
// most four points per column of the plot.
//
// Points with a non-finite y break the line: the result is a list of
// separate runs, none of them holding such a point. Points must come in
// non-decreasing x. Plain functions on values; thread-safe.
#ifndef VELMARIS_RENDER_POLYLINE_THINNER_H_
#define VELMARIS_RENDER_POLYLINE_THINNER_H_

#include <vector>

namespace velmaris {

class PolylineThinner {
 public:
  struct Pixel {
    double m_X;
    double m_Y;
  };
  using Run = std::vector<Pixel>;

  static std::vector<Run> Thin(const std::vector<Pixel>& line);
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_POLYLINE_THINNER_H_
