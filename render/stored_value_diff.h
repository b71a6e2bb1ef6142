// Every stored value in which two versions of a method differ, from the
// library's walk over stored values (host/persistence/stored_values.h):
// the path as the tool prints it, and both values as text. Values compare
// as stored, bit for bit (a NaN equals the same NaN, -0.0 differs from
// 0.0), as `diff` compares. A timetable row that one version lacks gives
// its every value against an empty text.
//
// Order: the values outside the timetable in stored order, then the rows by
// index, each in field order. Memory: a few words per stored value of each
// version, whatever the paths. Not thread-safe: the walk may settle a
// table's order bookkeeping.
#ifndef VELMARIS_RENDER_STORED_VALUE_DIFF_H_
#define VELMARIS_RENDER_STORED_VALUE_DIFF_H_

#include <cstddef>
#include <string>
#include <vector>

#include "method/velmaris_method.h"
#include "render/diff_page.h"

namespace velmaris {

class StoredValueDiff {
 public:
  // Texts of the changes are UTF-8; at most `limit` of them, in order,
  // with `*total` the number of differing values. An empty list when the
  // versions are stored alike. `complete` is false when a walk could not
  // describe a method, and the list is then what it could compare.
  static std::vector<DiffPage::Change> Changes(const CVelMarisMethod& before,
                                               const CVelMarisMethod& after,
                                               std::size_t limit, bool* complete,
                                               std::size_t* total);
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_STORED_VALUE_DIFF_H_
