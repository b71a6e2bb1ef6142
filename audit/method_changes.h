// The stored values in which two methods differ, as the audit trail records
// them: one change per value, {path, old, new}, in stored order; paths are
// those `show` prints, values in `show`'s words (numbers in their shortest
// text, texts quoted), in UTF-8. A timetable row that only one side has is
// one change, the whole row on one line ("{Gradient Time: 1.0, ...}") and
// nothing on the other side.
//
// A timetable (a list whose items each start with a time in minutes) is
// compared by time, unless asked by index: rows of the same time pair up in
// stored order (the rows of a step one by one), a removed and an added row
// that differ in their time alone are one row moved in time, and every
// change inside or of a row says the row's time (AuditChange::m_At). A row
// inserted in the middle is then one change, not one for every row after
// it. Paths index the row on its own side (the new side for a change).
//
// Both methods are walked side by side, one object at a time (the
// library's walk over stored values, stored_values.h); values compare as
// stored, floats by their bits.
#ifndef VELMARIS_AUDIT_METHOD_CHANGES_H_
#define VELMARIS_AUDIT_METHOD_CHANGES_H_

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audit/audit_record.h"

class PersistentObject;

namespace velmaris {

struct MethodChanges {
  std::vector<AuditChange> m_Changes;  // at most `limit`
  std::size_t m_Omitted = 0;           // the changes past the limit
};

// False, with `*error`, when a method holds something the walk cannot
// describe.
// `alike`, when given, names fields of the root that are stored alike on
// both sides and need no walk (AlikeTopFields).
bool FindMethodChanges(const PersistentObject& before, const PersistentObject& after,
                       std::size_t limit, MethodChanges* changes, std::string* error,
                       bool by_time = true,
                       const std::set<std::string>* alike = nullptr);

// The root's fields that a save left byte for byte as they were, by name:
// `before` is the stored body as loaded, `changed` the ranges of it
// (ascending, apart, [first, last)) in which the new body of the same size
// differs. A component an edit left alone is then not walked, which for a
// large timetable costs more than the save. Empty when the body is not an
// object of uniquely named fields.
std::set<std::string> AlikeTopFields(
    const unsigned char* before, std::size_t size,
    const std::vector<std::pair<std::size_t, std::size_t>>& changed);

// One change in the words `diff` and `history` share:
//   "path: old → new"                       a value (of a row too: the path
//                                           names the row on the new side,
//                                           so that `set path=new` makes it)
//   "path: row added at 7.5 min: {...}"     a row only the new side has
//   "path: row removed at 7.5 min: {...}"   a row only the old side had
std::string ChangeWords(const AuditChange& change);

}  // namespace velmaris

#endif  // VELMARIS_AUDIT_METHOD_CHANGES_H_
