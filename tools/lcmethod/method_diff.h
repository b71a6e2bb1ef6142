// The differing stored values of two methods, for `diff`: one line per
// value, "path: old → new", in stored order; a timetable of another length
// gets a line for its row count, then one line per row that only one side
// has ("path/7: (none) → {Gradient Time: 1.0, ...}").
//
// Both methods are walked side by side, one object at a time, through the
// library's walk over stored values (stored_values.h): what is held at
// once is the members of one object of each side (for a list, one pointer
// per item), never a tree or a stored copy of a whole method, so that a
// diff costs the two loaded methods and little more.
//
// Values compare as stored: ints and texts by value, floats by their bits
// (a NaN equals the same NaN, -0.0 differs from 0.0). Both methods must be
// showable (MethodTree::RequireShowable); the lines are then written
// without a failure halfway.
#ifndef LCMETHOD_METHOD_DIFF_H_
#define LCMETHOD_METHOD_DIFF_H_

#include <functional>
#include <string>

#include "method/velmaris_method.h"

// Writes the lines through `write` in pieces of about a megabyte; true when
// there was at least one.
bool WriteMethodDiff(const CVelMarisMethod& a, const CVelMarisMethod& b,
                     const std::function<void(const std::string&)>& write);

#endif  // LCMETHOD_METHOD_DIFF_H_
