/*
 * Describes a persistent object's stored values without saving it, by asking each object for its
 * field table and turning the entries into typed values. The walk goes depth first, handing leaves
 * to the visitor and bracketing each group with Enter and Leave, while one shared path grows and
 * shrinks with the position. The lookup runs the same steps for a single path, reading just the
 * tables along it and calling no visitor. Both run a routine's preparation before asking for its
 * count or items, and both are templates, so the read-only and the writable values share one
 * implementation. The path class also converts to and from its escaped text form.
 */
#include "host/persistence/stored_values.h"

#include <deque>
#include <utility>

#include "host/persistence/persistent_field.h"
#include "host/persistence/persistent_object.h"

namespace velmaris {

namespace {

// As deep as an archive run nests (archive_run.h); a class that nests
// itself through a routine stops here instead of walking forever.
constexpr int kMaxDepth = 64;

const char kHex[] = "0123456789ABCDEF";

void FillFields(PersistentObject& object, PersistentFieldList& fields) {
  // The classes of the system never install a handler from Fields; a host
  // class that does keeps it to itself: the walk runs no archive.
  PersistErrorHandler handler = nullptr;
  object.Fields(fields, handler);
}

// Callers test IsLeaf first: the default branch would otherwise label an object or a routine as
// four plain bytes.
StoredKind LeafKind(FieldKind kind) {
  switch (kind) {
    case FieldKind::kInt32: return StoredKind::kInt32;
    case FieldKind::kFloat32: return StoredKind::kFloat32;
    case FieldKind::kText: return StoredKind::kText;
    default: return StoredKind::kNumber4;
  }
}

bool IsLeaf(FieldKind kind) {
  return kind == FieldKind::kInt32 || kind == FieldKind::kFloat32 ||
         kind == FieldKind::kText || kind == FieldKind::kNumber4;
}

// Met is StoredValue or MutableStoredValue; the latter inherits the former's constructors, so the
// same six arguments build either.
template <class Met>
Met Leaf(const PersistentField& field) {
  return Met(LeafKind(field.Kind()), field.Unit(), field.Address(), nullptr,
             nullptr, 0);
}

template <class Met>
Met Group(PersistentObject& object) {
  return Met(StoredKind::kObject, FieldUnit::kNone, nullptr, &object, nullptr,
             0);
}

// The count is taken here, so Prepare must already have run on the owner. The owner, not an item,
// is kept as the object, because m_Count and m_Resize are called with it.
template <class Met>
Met List(PersistentObject& owner, const RoutineItems& items) {
  return Met(StoredKind::kList, FieldUnit::kNone, nullptr, &owner, &items,
             items.m_Count(owner));
}

void Prepare(const RoutineItems& items, PersistentObject& owner,
             bool writing) {
  if (items.m_Prepare != nullptr) items.m_Prepare(owner, writing);
}

// A list index as the walk writes it: decimal digits, no sign, no leading
// zero (so that one index has one path).
bool ParseIndex(const std::string& text, std::size_t* index) {
  // Eighteen digits stay below 10^18, so the sum below cannot overflow a 64-bit size_t. "12" gives
  // 1, then 1 * 10 + 2 = 12; "012" is refused by the next test, while a plain "0" passes.
  if (text.empty() || text.size() > 18) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  *index = value;
  return true;
}

template <class Met>
class Walker {
 public:
  Walker(BasicStoredValueVisitor<Met>& visitor, bool writing,
         std::string* error)
      : m_Visitor(visitor), m_Writing(writing), m_Error(error) {}

  bool WalkObject(PersistentObject& object, int depth) {
    // The root is at depth 0, so objects at depths 0 to 63 are walked and one at depth 64 fails.
    // The path at that moment names the group that went too deep.
    if (depth >= kMaxDepth) {
      return Fail("nested deeper than " + std::to_string(kMaxDepth) +
                  " levels");
    }
    // One table per depth, kept for the next object there: a table of rows
    // is then filled in place row after row.
    if (static_cast<std::size_t>(depth) == m_Tables.size()) {
      // Depth grows by one per nested call, so a single new table is enough to make the index
      // below valid.
      m_Tables.emplace_back();
    }
    PersistentFieldList& fields = m_Tables[static_cast<std::size_t>(depth)];
    FillFields(object, fields);
    for (const PersistentField& field : fields) {
      m_Path.Push(field.Name());
      // On failure the path is not popped and no Leave follows; the false return unwinds the whole
      // walk.
      if (!WalkField(object, field, depth)) return false;
      m_Path.Pop();
    }
    return true;
  }

 private:
  bool WalkField(PersistentObject& owner, const PersistentField& field,
                 int depth) {
    if (IsLeaf(field.Kind())) {
      m_Visitor.Value(m_Path, Leaf<Met>(field));
      return true;
    }
    if (field.Kind() == FieldKind::kObject) {
      return WalkGroup(*static_cast<PersistentObject*>(field.Address()),
                       depth);
    }
    if (field.Kind() != FieldKind::kRoutine) {
      return Fail("stored with type code " + std::to_string(field.TypeCode()) +
                  ", which the walk cannot describe");
    }
    const RoutineItems* items = field.Items();
    if (items == nullptr) {
      return Fail("archived by a routine whose items are not described");
    }
    // Must come before the count and before any item is fetched, since both are read from the
    // owner in its prepared state.
    Prepare(*items, owner, m_Writing);
    if (items->m_Shape == RoutineItems::Shape::kOne) {
      return WalkGroup(items->m_Item(owner, 0), depth);
    }
    const Met list = List<Met>(owner, *items);
    bool walked = true;
    if (m_Visitor.Enter(m_Path, list)) {
      // Counted again rather than taken from the list value, which was built before Enter ran;
      // Leave still receives that earlier value.
      const std::size_t count = items->m_Count(owner);
      for (std::size_t i = 0; walked && i < count; ++i) {
        m_Path.Push(std::to_string(i));
        // The list adds an index to the path but no level of depth: for a list field of an object
        // at depth 2, each row is walked at depth 3 and reuses the same table.
        walked = WalkGroup(items->m_Item(owner, i), depth);
        if (walked) m_Path.Pop();
      }
    }
    if (walked) m_Visitor.Leave(m_Path, list);
    return walked;
  }

  bool WalkGroup(PersistentObject& object, int depth) {
    const Met group = Group<Met>(object);
    bool walked = true;
    if (m_Visitor.Enter(m_Path, group)) walked = WalkObject(object, depth + 1);
    if (walked) m_Visitor.Leave(m_Path, group);
    return walked;
  }

  bool Fail(const std::string& reason) {
    if (m_Error != nullptr) {
      *m_Error = m_Path.Empty() ? reason : m_Path.Text() + ": " + reason;
    }
    return false;
  }

  BasicStoredValueVisitor<Met>& m_Visitor;
  const bool m_Writing;
  std::string* m_Error;
  StoredPath m_Path;
  // A deque: a table stays where it is while deeper ones are added.
  std::deque<PersistentFieldList> m_Tables;
};

// Each pass consumes one segment for a field name, plus one for an index when the field is a list,
// so the path's length bounds the loop. The five-segment path VelMarisPumpGradient, Gradient
// Table, Gradient Array, 3, Gradient Flow takes four passes, the third using two segments. At the
// top of a pass step is below the path's size, which keeps path[step] in range.
template <class Met>
std::optional<Met> Find(PersistentObject& root, const StoredPath& path,
                        bool writing) {
  if (path.Empty()) return std::nullopt;
  PersistentObject* object = &root;
  PersistentFieldList fields;
  std::size_t step = 0;
  for (;;) {
    FillFields(*object, fields);
    const PersistentField* field = nullptr;
    for (const PersistentField& candidate : fields) {
      // If two fields of one table share a name, the first is the one found.
      if (candidate.Name() == path[step]) {
        field = &candidate;
        break;
      }
    }
    if (field == nullptr) return std::nullopt;
    ++step;
    const bool last = step == path.Size();
    if (IsLeaf(field->Kind())) {
      // A leaf holds nothing further, so a path that continues past it matches no value.
      if (!last) return std::nullopt;
      return Leaf<Met>(*field);
    }
    PersistentObject* next = nullptr;
    if (field->Kind() == FieldKind::kObject) {
      next = static_cast<PersistentObject*>(field->Address());
    } else if (field->Kind() == FieldKind::kRoutine &&
               field->Items() != nullptr) {
      const RoutineItems& items = *field->Items();
      PersistentObject& owner = *object;
      Prepare(items, owner, writing);
      if (items.m_Shape == RoutineItems::Shape::kOne) {
        next = &items.m_Item(owner, 0);
      } else {
        // Returning here when the list itself is asked for also guarantees that path[step] below
        // exists.
        if (last) return List<Met>(owner, items);
        std::size_t index = 0;
        if (!ParseIndex(path[step], &index) || index >= items.m_Count(owner)) {
          return std::nullopt;
        }
        ++step;
        next = &items.m_Item(owner, index);
      }
    } else {
      return std::nullopt;
    }
    if (step == path.Size()) return Group<Met>(*next);
    object = next;
  }
}

}  // namespace

// m_Size reads the member, not the parameter, which has been moved from by then; this relies on
// m_Segments being declared before m_Size.
StoredPath::StoredPath(std::vector<std::string> segments)
    : m_Segments(std::move(segments)), m_Size(m_Segments.size()) {}

// Copies the first m_Size entries, leaving out old segments that Pop left behind.
std::vector<std::string> StoredPath::Segments() const {
  return std::vector<std::string>(
      m_Segments.begin(),
      m_Segments.begin() + static_cast<std::ptrdiff_t>(m_Size));
}

// After Pop on a, b the slot of b remains; pushing c overwrites it, so the string's storage can be
// reused.
void StoredPath::Push(const std::string& segment) {
  if (m_Size < m_Segments.size()) {
    m_Segments[m_Size] = segment;
  } else {
    m_Segments.push_back(segment);
  }
  ++m_Size;
}

// Comparing the vectors directly would let leftovers of earlier pops make equal paths differ.
bool StoredPath::operator==(const StoredPath& other) const {
  if (m_Size != other.m_Size) return false;
  for (std::size_t i = 0; i < m_Size; ++i) {
    if (m_Segments[i] != other.m_Segments[i]) return false;
  }
  return true;
}

std::string StoredPath::Text() const {
  std::string text;
  for (std::size_t i = 0; i < m_Size; ++i) {
    if (i > 0) text += '/';
    for (char c : m_Segments[i]) {
      // Where char is signed, a byte such as 0xE9 is negative and would pass the control-byte test
      // below; as unsigned it is copied unchanged.
      const auto byte = static_cast<unsigned char>(c);
      switch (c) {
        case '\\': text += "\\\\"; continue;
        case '/': text += "\\/"; continue;
        case '=': text += "\\="; continue;
        case '\t': text += "\\t"; continue;
        case '\n': text += "\\n"; continue;
        case '\r': text += "\\r"; continue;
        default: break;
      }
      if (byte < 0x20 || byte == 0x7F) {
        // Byte 0x1F becomes \x1F: the high half is 1, the low half 15, written as F.
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
      } else {
        text += c;
      }
    }
  }
  return text;
}

// Splits at bare slashes while undoing escapes, so a\/b/c yields the two segments a/b and c. The
// path is assigned after the whole text has been read, so a failure leaves it as it was; error may
// be null.
bool StoredPath::FromText(const std::string& text, StoredPath* path,
                          std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error != nullptr) *error = reason;
    return false;
  };
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::string> segments(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/') {
      segments.emplace_back();
      continue;
    }
    if (c != '\\') {
      segments.back() += c;
      continue;
    }
    if (++i == text.size()) return fail("a path ends in a lone backslash");
    switch (text[i]) {
      case '\\': case '/': case '=': segments.back() += text[i]; break;
      case 't': segments.back() += '\t'; break;
      case 'n': segments.back() += '\n'; break;
      case 'r': segments.back() += '\r'; break;
      case 'x': {
        // A digit missing at the end of the text counts as -1, just like a character that is no
        // hex digit.
        const int high = i + 1 < text.size() ? hex(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hex(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          return fail("\\x in a path needs two hex digits");
        }
        segments.back() += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment then moves past the last of them.
        i += 2;
        break;
      }
      default:
        return fail(std::string("unknown escape \\") + text[i] + " in a path");
    }
  }
  *path = StoredPath(std::move(segments));
  return true;
}

bool MutableStoredValue::Resize(std::size_t count) {
  if (m_Kind != StoredKind::kList || m_Items == nullptr ||
      m_Items->m_Resize == nullptr) {
    return false;
  }
  if (!m_Items->m_Resize(*m_Object, count)) return false;
  // Read back from the owner, so that Count() reports what the list now holds.
  m_Count = m_Items->m_Count(*m_Object);
  return true;
}

bool WalkStoredValues(const PersistentObject& root,
                      StoredValueVisitor& visitor, std::string* error) {
  // Fields and a routine's preparation take the object as their interface
  // always has, non-const; a read-only walk changes no stored value.
  Walker<StoredValue> walker(visitor, false, error);
  return walker.WalkObject(const_cast<PersistentObject&>(root), 0);
}

bool WalkStoredValues(PersistentObject& root,
                      MutableStoredValueVisitor& visitor, std::string* error) {
  Walker<MutableStoredValue> walker(visitor, true, error);
  return walker.WalkObject(root, 0);
}

std::optional<StoredValue> FindStoredValue(const PersistentObject& root,
                                           const StoredPath& path) {
  return Find<StoredValue>(const_cast<PersistentObject&>(root), path, false);
}

// Passes writing as true to the routines' preparation, because the caller may change members
// through the result. A non-const root selects this overload, even if the caller just reads.
std::optional<MutableStoredValue> FindStoredValue(PersistentObject& root,
                                                  const StoredPath& path) {
  return Find<MutableStoredValue>(root, path, true);
}

}  // namespace velmaris
