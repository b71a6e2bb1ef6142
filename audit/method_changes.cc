/*
 * Finds what differs between two stored methods and words it for the audit record.
 * FindMethodChanges starts a ChangeFinder at the root, which matches members by name, descends
 * into objects and hands lists to Rows, where rows are paired by time or by index. The walks
 * collect pointers into the compared objects instead of copies, so both objects must stay alive
 * and unchanged until the comparison ends. AlikeTopFields works beforehand on raw bytes and names
 * top fields that need no walk at all. A failed walk is thrown as WalkFailure and becomes a false
 * return at the entry point.
 */
#include "audit/method_changes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "host/persistence/persistent_object.h"
#include "host/persistence/stored_values.h"
#include "host/text/cp1252.h"
#include "host/text/value_text.h"

namespace velmaris {

namespace {

// Carries the walk's error text out through any depth of recursion, so that the comparing methods
// need no error return of their own.
struct WalkFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The root has an empty path and adds no slash: "a" under the root is "a", and "b" under that is
// "a/b".
std::string Join(const std::string& path, const std::string& name) {
  std::string step = EscapeText(name, true);
  return path.empty() ? step : path + "/" + step;
}

// One direct member of an object. Which pointer is filled depends on the kind: m_Address for a
// leaf, m_Object for an object, m_Items for a list. None of them is owned.
struct Member {
  std::string m_Name;
  StoredKind m_Kind = StoredKind::kObject;
  const void* m_Address = nullptr;
  const PersistentObject* m_Object = nullptr;
  std::vector<const PersistentObject*> m_Items;
};

bool IsLeaf(const Member& member) {
  return member.m_Kind != StoredKind::kObject && member.m_Kind != StoredKind::kList;
}

// Collects a single level. Objects are noted but not entered, because ChangeFinder walks them
// itself when it gets there, and skips those it need not look at.
class MemberList : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath& path, const StoredValue& group) override {
    // Only a list lets the walk go deeper, so a longer path here is an item of the list added
    // last.
    if (path.Size() > 1) {
      m_Members.back().m_Items.push_back(group.Object());
      return false;
    }
    Member member;
    member.m_Name = path.Back();
    member.m_Kind = group.Kind();
    if (group.Kind() == StoredKind::kList) {
      member.m_Items.reserve(group.Count());
      m_Members.push_back(std::move(member));
      return true;
    }
    member.m_Object = group.Object();
    m_Members.push_back(std::move(member));
    return false;
  }

  void Value(const StoredPath& path, const StoredValue& value) override {
    Member member;
    member.m_Name = path.Back();
    member.m_Kind = value.Kind();
    member.m_Address = value.Kind() == StoredKind::kText
                           ? static_cast<const void*>(value.Text())
                           : value.Bytes4();
    m_Members.push_back(std::move(member));
  }

  std::vector<Member> m_Members;
};

std::vector<Member> MembersOf(const PersistentObject& object) {
  MemberList list;
  std::string error;
  if (!WalkStoredValues(object, list, &error)) throw WalkFailure(error);
  return std::move(list.m_Members);
}

}  // namespace

std::set<std::string> AlikeTopFields(const unsigned char* before, std::size_t size,
                                     const std::vector<std::pair<std::size_t, std::size_t>>& changed) {
  // object = u32 field count, field*; field = u16 name length, name, i32
  // type code, u32 payload length, payload (secure_file.h), little-endian.
  // The new body is this one with the `changed` ranges (ascending, apart)
  // rewritten: while no header so far lies in a changed range, the fields
  // have the same places in both, and one whose bytes are untouched is
  // stored alike.
  std::set<std::string> alike;
  // Holds the names met so far, alike or not, so that a repeated name is caught even when its
  // first field was changed.
  std::set<std::string> seen;
  std::size_t next_change = 0;
  // Ranges are half-open, so a change of 64-128 touches 100-110 but not 128-140. The cursor only
  // moves forward, which is why the calls below must come with ascending starts.
  auto touched = [&](std::size_t begin, std::size_t end) {
    while (next_change < changed.size() && changed[next_change].second <= begin) ++next_change;
    return next_change < changed.size() && changed[next_change].first < end;
  };
  auto u32 = [](const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  };
  // A changed field count leaves no ground for matching places, so nothing is claimed alike and
  // everything is walked.
  if (size < 4 || touched(0, 4)) return alike;
  const std::uint32_t count = u32(before);
  std::size_t at = 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The bounds are tested as size - at, which cannot wrap because at never passes size; adding a
    // stored length to at first could. A body that does not parse gives the empty set, dropping
    // names already found.
    if (size - at < 2) return std::set<std::string>();
    const std::size_t name = static_cast<std::size_t>(before[at]) |
                             static_cast<std::size_t>(before[at + 1]) << 8;
    // The 8 is the type code and the payload length, 4 bytes each. A first field with a 3-byte
    // name has its header at 4-17; with a payload of 4 bytes the next field starts at 21.
    if (size - at - 2 < name + 8) return std::set<std::string>();
    const std::size_t header = at;
    std::string field(reinterpret_cast<const char*>(before + at + 2), name);
    at += 2 + name + 4;
    const std::size_t payload = u32(before + at);
    at += 4;
    if (size - at < payload) return std::set<std::string>();
    // A name stored twice is left to the walk.
    if (!seen.insert(field).second) return std::set<std::string>();
    if (touched(header, at)) break;  // the places after it may move
    // A changed payload does not end the loop: its header, and so its length, is the same in both
    // bodies, and the next field keeps its place. Changes come in whole blocks, so an unchanged
    // neighbour may count as touched, which costs only a walk.
    if (!touched(at, at + payload)) alike.insert(field);
    at += payload;
  }
  return alike;
}

// The row wording needs a time and one missing side. Rows added or removed by index outside a
// timetable have no time and are told with "(none)" on the missing side.
std::string ChangeWords(const AuditChange& change) {
  static const char kArrow[] = " \xE2\x86\x92 ";  // " → " in UTF-8
  if (change.m_At.has_value()) {
    if (!change.m_Old.has_value()) {
      return change.m_Path + ": row added at " + *change.m_At + " min: " +
             change.m_New.value_or("");
    }
    if (!change.m_New.has_value()) {
      return change.m_Path + ": row removed at " + *change.m_At + " min: " + *change.m_Old;
    }
  }
  return change.m_Path + ": " + change.m_Old.value_or("(none)") + kArrow +
         change.m_New.value_or("(none)");
}

namespace {

// The address must fit the kind: a std::string for text, four bytes for the numbers, which are
// copied out so that no alignment is assumed. Groups give an empty string without the address
// being read, as happens when a leaf is compared with a group.
std::string ShownValue(StoredKind kind, const void* address) {
  switch (kind) {
    case StoredKind::kInt32: {
      int value;
      std::memcpy(&value, address, sizeof value);
      return IntText(value);
    }
    case StoredKind::kFloat32: {
      float value;
      std::memcpy(&value, address, sizeof value);
      return FloatText(value);
    }
    case StoredKind::kNumber4: {
      std::uint32_t bits;
      std::memcpy(&bits, address, sizeof bits);
      return "0x" + [bits] {
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        // Eight digits from the highest four bits down, zeros kept: 31 is shown as 0x0000001f.
        for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(bits >> shift) & 0xF];
        return hex;
      }();
    }
    case StoredKind::kText:
      return QuotedText(*static_cast<const std::string*>(address));
    default:
      return std::string();
  }
}

// Writes one row on a single line, such as {a: 1, b: {c: 2}}. The outer braces come from the
// initial text and from Text(), since Enter adds braces only for groups inside the row.
class RowTextWriter : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath& path, const StoredValue&) override {
    Name(path);
    m_Text += '{';
    m_First.push_back(true);
    return true;
  }
  void Leave(const StoredPath&, const StoredValue&) override {
    m_Text += '}';
    m_First.pop_back();
  }
  void Value(const StoredPath& path, const StoredValue& value) override {
    Name(path);
    m_Text += ShownValue(value.Kind(), value.Kind() == StoredKind::kText
                                           ? static_cast<const void*>(value.Text())
                                           : value.Bytes4());
  }
  std::string Text() { return m_Text + '}'; }

 private:
  void Name(const StoredPath& path) {
    // m_First has one flag for each open brace, so a comma is left out only before the first entry
    // of its own group, and closing a group returns to the flag of the one around it.
    if (!m_First.back()) m_Text += ", ";
    m_First.back() = false;
    m_Text += EscapeText(path.Back(), true);
    m_Text += ": ";
  }

  std::string m_Text = "{";
  std::vector<bool> m_First{true};
};

std::string RowText(const PersistentObject& row) {
  RowTextWriter writer;
  std::string error;
  if (!WalkStoredValues(row, writer, &error)) throw WalkFailure(error);
  return writer.Text();
}

// The leaves of every item of a list, one walk per item, without their
// names: enough to pair rows by time and to tell two rows alike without a
// member list of each, which for a timetable of 100 000 rows would cost
// more than the save.
struct Leaf {
  StoredKind m_Kind;
  FieldUnit m_Unit;
  const void* m_Address;  // a group: null
};

// Lays the leaves of all items end to end in one vector. Item i covers m_Starts[i] up to
// m_Starts[i + 1]; items of 2, 0 and 3 leaves give the starts 0, 2, 2, 5. The last entry closes
// the last item, so there is always one start more than there are items.
class ItemLeaves : public StoredValueVisitor {
 public:
  explicit ItemLeaves(const std::vector<const PersistentObject*>& items) {
    m_Starts.reserve(items.size() + 1);
    for (const PersistentObject* item : items) {
      m_Starts.push_back(m_Leaves.size());
      std::string error;
      if (!WalkStoredValues(*item, *this, &error)) throw WalkFailure(error);
    }
    m_Starts.push_back(m_Leaves.size());
  }

  bool Enter(const StoredPath&, const StoredValue& group) override {
    // A group leaves a mark with no address, so Same sees where groups begin and not just the
    // values within them.
    m_Leaves.push_back({group.Kind(), FieldUnit::kNone, nullptr});
    return true;
  }
  void Value(const StoredPath&, const StoredValue& value) override {
    m_Leaves.push_back({value.Kind(), value.Unit(),
                        value.Kind() == StoredKind::kText
                            ? static_cast<const void*>(value.Text())
                            : value.Bytes4()});
  }

  std::size_t Count() const { return m_Starts.size() - 1; }
  // Whether every item starts with a time in minutes: a timetable, whose
  // rows are matched by their time.
  bool TimeKeyed() const {
    // An empty list passes, so a timetable that was empty before still has its new rows told with
    // their times.
    for (std::size_t i = 0; i < Count(); ++i) {
      if (m_Starts[i] == m_Starts[i + 1]) return false;
      const Leaf& first = m_Leaves[m_Starts[i]];
      if (first.m_Kind != StoredKind::kFloat32 || first.m_Unit != FieldUnit::kMinutes) {
        return false;
      }
    }
    return true;
  }
  // Valid only after TimeKeyed() returned true; otherwise the item may have no leaf, or a first
  // leaf that is no float.
  float Time(std::size_t i) const {
    float time;
    std::memcpy(&time, m_Leaves[m_Starts[i]].m_Address, sizeof time);
    return time;
  }
  // The bits serve as an exact key: a NaN finds a NaN of the same bits, which a float comparison
  // would not allow, while 0.0 and -0.0 are different times.
  std::uint32_t TimeBits(std::size_t i) const {
    std::uint32_t bits;
    std::memcpy(&bits, m_Leaves[m_Starts[i]].m_Address, sizeof bits);
    return bits;
  }

  // True when item `i` here and item `j` of `other` hold the same stored
  // values from leaf `from` on, compared as stored (floats by their bits).
  bool Same(std::size_t i, const ItemLeaves& other, std::size_t j,
            std::size_t from = 0) const {
    // Equal counts make it possible to step through both items with one index. Passing 1 as `from`
    // leaves out the time at the front of a timetable row.
    const std::size_t count = m_Starts[i + 1] - m_Starts[i];
    if (other.m_Starts[j + 1] - other.m_Starts[j] != count) return false;
    for (std::size_t k = from; k < count; ++k) {
      const Leaf& a = m_Leaves[m_Starts[i] + k];
      const Leaf& b = other.m_Leaves[other.m_Starts[j] + k];
      if (a.m_Kind != b.m_Kind) return false;
      if (a.m_Address == nullptr || b.m_Address == nullptr) {
        if (a.m_Address != b.m_Address) return false;
      } else if (a.m_Kind == StoredKind::kText) {
        if (*static_cast<const std::string*>(a.m_Address) !=
            *static_cast<const std::string*>(b.m_Address)) {
          return false;
        }
      } else if (std::memcmp(a.m_Address, b.m_Address, sizeof(std::uint32_t)) != 0) {
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<Leaf> m_Leaves;
  std::vector<std::size_t> m_Starts;
};

// Called when at least one side is a leaf. Once the kinds are equal both are leaves, so both
// addresses are set.
bool SameValue(const Member& a, const Member& b) {
  if (a.m_Kind != b.m_Kind) return false;
  if (a.m_Kind == StoredKind::kText) {
    return *static_cast<const std::string*>(a.m_Address) ==
           *static_cast<const std::string*>(b.m_Address);
  }
  return std::memcmp(a.m_Address, b.m_Address, sizeof(std::uint32_t)) == 0;
}

class ChangeFinder {
 public:
  ChangeFinder(std::size_t limit, bool by_time, const std::set<std::string>* alike,
               MethodChanges* changes)
      : m_Limit(limit), m_ByTime(by_time), m_Alike(alike), m_Changes(changes) {}

  // Compares the members that both sides have, in the order of `a`. Calls itself for objects and,
  // by way of Rows, for list items that differ.
  void Objects(const PersistentObject& a, const PersistentObject& b,
               const std::string& path) {
    const std::vector<Member> members_a = MembersOf(a);
    const std::vector<Member> members_b = MembersOf(b);
    for (const Member& member : members_a) {
      const Member* other = nullptr;
      for (const Member& candidate : members_b) {
        if (candidate.m_Name == member.m_Name) {
          other = &candidate;
          break;
        }
      }
      if (other == nullptr) continue;
      // The names in m_Alike are those of top fields, so they apply only while the path is empty;
      // a deeper member may bear the same name and still have changed.
      if (path.empty() && m_Alike != nullptr && m_Alike->count(member.m_Name) != 0) continue;
      const std::string step = Join(path, member.m_Name);
      if (IsLeaf(member) || IsLeaf(*other)) {
        if (!SameValue(member, *other)) {
          Add(step, ShownValue(member.m_Kind, member.m_Address),
              ShownValue(other->m_Kind, other->m_Address));
        }
      } else if (member.m_Kind == StoredKind::kList) {
        Rows(member, *other, step);
      } else if (member.m_Object != nullptr && other->m_Object != nullptr) {
        Objects(*member.m_Object, *other->m_Object, step);
      }
    }
  }

 private:
  void Rows(const Member& a, const Member& b, const std::string& path) {
    const ItemLeaves leaves_a(a.m_Items);
    const ItemLeaves leaves_b(b.m_Items);
    // One list that is not keyed by time is enough to fall back to pairing by position.
    if (!m_ByTime || !leaves_a.TimeKeyed() || !leaves_b.TimeKeyed()) {
      RowsByIndex(a, b, leaves_a, leaves_b, path);
      return;
    }
    const std::size_t rows_a = leaves_a.Count();
    const std::size_t rows_b = leaves_b.Count();
    // Rows of the same time pair up in their stored order (the second row
    // of a step with the second); rows left over are added or removed,
    // unless a removed and an added row differ in their time alone: a row
    // moved in time.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Row numbers are added in ascending order, so rows of equal time stay in stored order. With
    // old times 0, 5, 5 and new times 0, 5, 5, 5 the first three pair up and new row 3 is left
    // over.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_time;
    for (std::size_t j = 0; j < rows_b; ++j) by_time[leaves_b.TimeBits(j)].push_back(j);
    std::unordered_map<std::uint32_t, std::size_t> taken;
    std::vector<std::size_t> pair_of_a(rows_a, kNone);
    std::vector<bool> b_paired(rows_b, false);
    for (std::size_t i = 0; i < rows_a; ++i) {
      const std::uint32_t bits = leaves_a.TimeBits(i);
      const auto found = by_time.find(bits);
      if (found == by_time.end()) continue;
      // Counts how many new rows of this time are used up; a new entry starts at zero.
      std::size_t& next = taken[bits];
      if (next < found->second.size()) {
        pair_of_a[i] = found->second[next++];
        b_paired[pair_of_a[i]] = true;
      }
    }
    std::vector<std::size_t> lone_a;
    std::vector<std::size_t> lone_b;
    for (std::size_t i = 0; i < rows_a; ++i) {
      if (pair_of_a[i] == kNone) lone_a.push_back(i);
    }
    for (std::size_t j = 0; j < rows_b; ++j) {
      if (!b_paired[j]) lone_b.push_back(j);
    }
    // Bounded: a table rewritten whole is told row by row, not searched.
    if (lone_a.size() * lone_b.size() <= 100000) {
      for (std::size_t i : lone_a) {
        for (std::size_t& j : lone_b) {
          if (j != kNone && leaves_a.Same(i, leaves_b, j, 1)) {
            // `j` refers to the entry in lone_b, so its value must be used here before it is set
            // to kNone, which keeps a second old row from taking the same new one.
            pair_of_a[i] = j;
            b_paired[j] = true;
            j = kNone;
            break;
          }
        }
      }
    }
    // In time order (a NaN after every number), a removed row before what
    // takes its place.
    struct Event {
      float m_Time;
      int m_Kind;  // 0 removed, 1 paired, 2 added
      std::size_t m_Index;
    };
    std::vector<Event> events;
    for (std::size_t i = 0; i < rows_a; ++i) {
      // Removed and paired rows carry their index in the old table, added ones their index in the
      // new. A moved row therefore sorts by its old time.
      events.push_back({leaves_a.Time(i), pair_of_a[i] == kNone ? 0 : 1, i});
    }
    for (std::size_t j = 0; j < rows_b; ++j) {
      if (!b_paired[j]) events.push_back({leaves_b.Time(j), 2, j});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
      // NaN is dealt with first because it compares false with everything; without this the order
      // would not be consistent, which std::stable_sort requires. Events equal in time and kind
      // keep their stored order.
      const bool x_nan = std::isnan(x.m_Time);
      const bool y_nan = std::isnan(y.m_Time);
      if (x_nan != y_nan) return y_nan;
      if (!x_nan && x.m_Time != y.m_Time) return x.m_Time < y.m_Time;
      return x.m_Kind < y.m_Kind;
    });
    for (const Event& event : events) {
      if (event.m_Kind == 0) {
        m_At = FloatText(leaves_a.Time(event.m_Index));
        Add(Join(path, std::to_string(event.m_Index)), RowText(*a.m_Items[event.m_Index]),
            std::nullopt);
      } else if (event.m_Kind == 2) {
        m_At = FloatText(leaves_b.Time(event.m_Index));
        Add(Join(path, std::to_string(event.m_Index)), std::nullopt,
            RowText(*b.m_Items[event.m_Index]));
      } else {
        const std::size_t j = pair_of_a[event.m_Index];
        // Compares from leaf 0, time included, so a row moved in time is not skipped and its new
        // time is reported as a change.
        if (leaves_a.Same(event.m_Index, leaves_b, j)) continue;
        m_At = FloatText(leaves_a.Time(event.m_Index));
        // The path names the row's place in the new table, while m_At holds its old time; the two
        // can belong to different places when rows were inserted or moved.
        Objects(*a.m_Items[event.m_Index], *b.m_Items[j], Join(path, std::to_string(j)));
      }
      // Cleared so that later changes outside this row do not carry its time.
      m_At.reset();
    }
  }

  // Going from 3 rows to 5 compares rows 0-2 and adds 3 and 4. A row taken out of the middle shows
  // as changes in the rows after it and the removal of the last one, since nothing here looks for
  // shifted rows.
  void RowsByIndex(const Member& a, const Member& b, const ItemLeaves& leaves_a,
                   const ItemLeaves& leaves_b, const std::string& path) {
    const std::size_t rows_a = a.m_Items.size();
    const std::size_t rows_b = b.m_Items.size();
    const std::size_t common = rows_a < rows_b ? rows_a : rows_b;
    for (std::size_t i = 0; i < common; ++i) {
      if (leaves_a.Same(i, leaves_b, i)) continue;
      Objects(*a.m_Items[i], *b.m_Items[i], Join(path, std::to_string(i)));
    }
    for (std::size_t i = common; i < rows_a; ++i) {
      Add(Join(path, std::to_string(i)), RowText(*a.m_Items[i]), std::nullopt);
    }
    for (std::size_t i = common; i < rows_b; ++i) {
      Add(Join(path, std::to_string(i)), std::nullopt, RowText(*b.m_Items[i]));
    }
  }

  void Add(const std::string& path, std::optional<std::string> old_value,
           std::optional<std::string> new_value) {
    // Past the limit changes are still counted, so the caller can tell how many are left out; a
    // limit of 0 only counts.
    if (m_Changes->m_Changes.size() >= m_Limit) {
      ++m_Changes->m_Omitted;
      return;
    }
    AuditChange change;
    // Paths and values are CP1252 up to this point and become UTF-8 here, the encoding ChangeWords
    // also uses for its arrow.
    change.m_Path = Cp1252ToUtf8(path);
    change.m_At = m_At;
    if (old_value.has_value()) change.m_Old = Cp1252ToUtf8(*old_value);
    if (new_value.has_value()) change.m_New = Cp1252ToUtf8(*new_value);
    m_Changes->m_Changes.push_back(std::move(change));
  }

  std::size_t m_Limit;
  bool m_ByTime;
  const std::set<std::string>* m_Alike;
  MethodChanges* m_Changes;
  // The time of the timetable row whose values are being compared.
  std::optional<std::string> m_At;
};

}  // namespace

// The result is emptied first, so nothing from an earlier call remains. After a false return it
// may hold the changes found before the walk failed, which are not a full comparison.
bool FindMethodChanges(const PersistentObject& before, const PersistentObject& after,
                       std::size_t limit, MethodChanges* changes, std::string* error,
                       bool by_time, const std::set<std::string>* alike) {
  *changes = MethodChanges();
  try {
    ChangeFinder(limit, by_time, alike, changes).Objects(before, after, std::string());
  } catch (const WalkFailure& failure) {
    *error = failure.what();
    return false;
  }
  return true;
}

}  // namespace velmaris
