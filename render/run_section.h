// The "Run" section of the report page: what one run consumes, from the
// run arithmetic (transfer/run_summary.h) on the course the pump runs, so
// that the page's numbers and its picture say the same. A method whose
// course cannot be summed (a NaN time) gets a line saying why instead.
//
// Past kMaxSegments segments, the rest are counted in one line: a page of
// a 100 000-row table's segments helps no reader.
#ifndef VELMARIS_RENDER_RUN_SECTION_H_
#define VELMARIS_RENDER_RUN_SECTION_H_

#include <cstddef>
#include <string>

#include "method/velmaris_method.h"

namespace velmaris {

class RunSection {
 public:
  static constexpr std::size_t kMaxSegments = 200;

  explicit RunSection(const CVelMarisMethod& method);

  // A <section> with its <h2>Run</h2>, UTF-8.
  const std::string& Html() const { return m_Html; }

 private:
  std::string m_Html;
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_RUN_SECTION_H_
