/*
 * Reduces a line of pixel points to a few per column and splits it at non-finite points. Thin
 * finds each run of finite points and, within it, each stretch of neighbours sharing a
 * whole-number x; KeepColumn then appends the points of that stretch worth keeping to the run.
 */
#include "render/polyline_thinner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velmaris {

namespace {

// Appends the kept points of line[from, to), all in one pixel column.
void KeepColumn(const std::vector<PolylineThinner::Pixel>& line,
                std::size_t from, std::size_t to, PolylineThinner::Run* run) {
  std::size_t lowest = from;
  std::size_t highest = from;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (line[i].m_Y < line[lowest].m_Y) lowest = i;
    if (line[i].m_Y > line[highest].m_Y) highest = i;
  }
  // The four indexes never decrease, so duplicates are neighbours and comparing with the previous
  // one is enough. Three points of equal y give 0, 0, 0, 2, and two are kept.
  std::size_t kept[4] = {from, std::min(lowest, highest),
                         std::max(lowest, highest), to - 1};
  std::size_t previous = to;  // none yet
  for (const std::size_t index : kept) {
    if (index != previous) run->push_back(line[index]);
    previous = index;
  }
}

}  // namespace

std::vector<PolylineThinner::Run> PolylineThinner::Thin(
    const std::vector<Pixel>& line) {
  std::vector<Run> runs;
  std::size_t i = 0;
  while (i < line.size()) {
    // Skipping here means that several broken points in a row produce no empty run.
    if (!std::isfinite(line[i].m_Y) || !std::isfinite(line[i].m_X)) {
      ++i;
      continue;
    }
    Run run;
    while (i < line.size() && std::isfinite(line[i].m_Y) &&
           std::isfinite(line[i].m_X)) {
      const double column = std::floor(line[i].m_X);
      std::size_t end = i + 1;
      while (end < line.size() && std::isfinite(line[end].m_Y) &&
             std::isfinite(line[end].m_X) &&
             std::floor(line[end].m_X) == column) {
        ++end;
      }
      KeepColumn(line, i, end, &run);
      // `end` is at least i + 1, so the loop advances.
      i = end;
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace velmaris
