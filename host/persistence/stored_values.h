// The walk over a persistent object's stored values: every value a save
// would store, in stored order, with its path, kind, unit and a typed
// reference into the object. The one road by which a face of the library
// (the tool's show, JSON, set and diff; checks; pictures; other languages)
// sees a method without a list of field names of its own.
//
// Paths are the stored names from the root down: a nested object's field
// name, then its fields; a routine that stores one object (the gradient
// program's "Gradient Table") shows that object's fields under its own
// name; a routine that stores a counted list ("Gradient Array") has one
// decimal index per item. For a method:
//   VelMarisPumpInitialConditions/FlowRate            float32, ml/min
//   VelMarisPumpGradient/Gradient Table/Gradient Array   list, n items
//   VelMarisPumpGradient/Gradient Table/Gradient Array/3/Gradient Flow
// StoredPath::Text() writes a path as the tool prints it.
//
// Kinds come from the classes' typed field entries (persistent_field.h).
// Leaves are kInt32, kFloat32, kText and, for a table filled the untyped
// way, kNumber4; groups are kObject (its fields follow) and kList (its
// items follow, each a kObject named by its index).
//
// Example: print every value with its unit.
//   class Printer : public StoredValueVisitor {
//     void Value(const StoredPath& path, const StoredValue& value) override {
//       std::cout << path.Text() << " " << UnitTextUtf8(value.Unit()) << "\n";
//     }
//   } printer;
//   std::string error;
//   if (!WalkStoredValues(method, printer, &error)) { /* error says where */ }
// and change one value:
//   auto flow = FindStoredValue(method, StoredPath({"VelMarisPumpGradient",
//       "Gradient Table", "Gradient Array", "3", "Gradient Flow"}));
//   if (flow && flow->Float() != nullptr) *flow->Float() = 0.5f;
//
// References point into the object: they stay valid while the object
// lives and, for list items, until the list's item count next changes
// (MutableStoredValue::Resize, or the class's own operations). Writing
// through a reference writes the member, nothing else: no check, no order
// (a gradient row's time may be written out of order; the table then
// treats its order as unknown, as after a load).
//
// The read-only walk does not change a stored value, but it may settle a
// table's internal order bookkeeping (as a save does), so it must not run
// while another thread reads the same object. Not thread-safe.
#ifndef VELMARIS_HOST_STORED_VALUES_H_
#define VELMARIS_HOST_STORED_VALUES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/persistence/field_unit.h"
#include "host/persistence/persist_types.h"
#include "host/persistence/routine_items.h"
#include "host/runtime/export.h"

class PersistentObject;

namespace velmaris {

enum class StoredKind : std::uint8_t {
  kInt32,
  kFloat32,
  kText,
  kNumber4,  // four bytes of unknown kind (an untyped field entry)
  kObject,
  kList,
};

// The names from the root to one stored value. Segments are stored bytes,
// exactly ("Gradient\tA", "Wavelength 2 "); a list item's segment is its
// decimal index.
class VELMARIS_HOST_API StoredPath {
 public:
  StoredPath() = default;
  explicit StoredPath(std::vector<std::string> segments);

  std::size_t Size() const { return m_Size; }
  bool Empty() const { return m_Size == 0; }
  const std::string& operator[](std::size_t i) const { return m_Segments[i]; }
  const std::string& Back() const { return m_Segments[m_Size - 1]; }
  std::vector<std::string> Segments() const;

  // The segments joined by '/', each escaped as the tool writes names:
  // "\\" a backslash, "\/" a slash, "\=" an equals sign, "\t" "\n" "\r",
  // "\xHH" any other control byte; other bytes as they are (code page).
  std::string Text() const;
  // Reads Text()'s form back. False, with `*error`, for a text that is no
  // path (a lone trailing backslash, an unknown escape).
  static bool FromText(const std::string& text, StoredPath* path,
                       std::string* error);

  void Push(const std::string& segment);
  void Pop() { --m_Size; }

  bool operator==(const StoredPath& other) const;
  bool operator!=(const StoredPath& other) const { return !(*this == other); }

 private:
  // Segments past m_Size keep their room for the next Push: a walk pushes
  // the same names for every row.
  std::vector<std::string> m_Segments;
  std::size_t m_Size = 0;
};

// One stored value or group as the read-only walk meets it.
class StoredValue {
 public:
  StoredKind Kind() const { return m_Kind; }
  // The unit its class gave the field; kNone for texts and groups.
  FieldUnit Unit() const { return m_Unit; }
  bool IsLeaf() const {
    return m_Kind != StoredKind::kObject && m_Kind != StoredKind::kList;
  }

  // The member, or null when the value is of another kind.
  const int* Int() const {
    return static_cast<const int*>(If(StoredKind::kInt32));
  }
  const float* Float() const {
    return static_cast<const float*>(If(StoredKind::kFloat32));
  }
  const std::string* Text() const {
    return static_cast<const std::string*>(If(StoredKind::kText));
  }
  // The four stored bytes of an int, a float or a kNumber4; else null.
  const void* Bytes4() const {
    return m_Kind == StoredKind::kInt32 || m_Kind == StoredKind::kFloat32 ||
                   m_Kind == StoredKind::kNumber4
               ? m_Address
               : nullptr;
  }
  // kObject: the object whose fields follow; kList: the object that owns
  // the list. Null for leaves.
  const PersistentObject* Object() const { return m_Object; }
  // kList: the number of items. 0 otherwise.
  std::size_t Count() const { return m_Count; }

  // Made by the walk.
  StoredValue(StoredKind kind, FieldUnit unit, void* address,
              PersistentObject* object, const RoutineItems* items,
              std::size_t count)
      : m_Kind(kind), m_Unit(unit), m_Address(address), m_Object(object),
        m_Items(items), m_Count(count) {}

 protected:
  void* If(StoredKind kind) const {
    return m_Kind == kind ? m_Address : nullptr;
  }

  StoredKind m_Kind;
  FieldUnit m_Unit;
  void* m_Address;             // leaves
  PersistentObject* m_Object;  // groups
  const RoutineItems* m_Items;  // kList
  std::size_t m_Count;
};

// The same, met by the read-write walk: the references may be written.
class MutableStoredValue : public StoredValue {
 public:
  using StoredValue::StoredValue;

  int* Int() const { return static_cast<int*>(If(StoredKind::kInt32)); }
  float* Float() const {
    return static_cast<float*>(If(StoredKind::kFloat32));
  }
  std::string* Text() const {
    return static_cast<std::string*>(If(StoredKind::kText));
  }
  void* Bytes4() const { return const_cast<void*>(StoredValue::Bytes4()); }
  PersistentObject* Object() const { return m_Object; }

  // kList: gives the list exactly `count` items, keeping the first ones and
  // adding items built by default, and updates Count(). False, changing
  // nothing, for anything else, a list of fixed length or a count the list
  // cannot hold. References into
  // the list's items are then stale: find them again. A visitor may not
  // resize a list while the walk is inside it (its Enter sees a const
  // value); a list's items are counted after its Enter returns.
  VELMARIS_HOST_API bool Resize(std::size_t count);
};

// What a walk calls. Groups are entered before what they hold and left
// after it; Enter returning false skips what the group holds (Leave is
// still called). Overrides may ignore the path's storage: it is the walk's
// and changes after the call.
template <class Met>
class BasicStoredValueVisitor {
 public:
  virtual ~BasicStoredValueVisitor() = default;
  virtual bool Enter(const StoredPath& /*path*/, const Met& /*group*/) {
    return true;
  }
  virtual void Leave(const StoredPath& /*path*/, const Met& /*group*/) {}
  virtual void Value(const StoredPath& path, const Met& value) = 0;
};

using StoredValueVisitor = BasicStoredValueVisitor<StoredValue>;
using MutableStoredValueVisitor = BasicStoredValueVisitor<MutableStoredValue>;

// Walks every stored value of `root`, its own fields first (the root
// itself is not visited). True when done; false when a field table holds
// something the walk cannot describe (a routine without a description of
// its items, an unknown type code, a nesting deeper than a save allows),
// with `*error` naming the field by its path. The visits made before the
// failure stand.
VELMARIS_HOST_API bool WalkStoredValues(const PersistentObject& root,
                                        StoredValueVisitor& visitor,
                                        std::string* error = nullptr);
VELMARIS_HOST_API bool WalkStoredValues(PersistentObject& root,
                                        MutableStoredValueVisitor& visitor,
                                        std::string* error = nullptr);

// The value or group at `path` (an empty path: none), or nothing when no
// stored value has that path.
VELMARIS_HOST_API std::optional<StoredValue> FindStoredValue(
    const PersistentObject& root, const StoredPath& path);
VELMARIS_HOST_API std::optional<MutableStoredValue> FindStoredValue(
    PersistentObject& root, const StoredPath& path);

}  // namespace velmaris

#endif  // VELMARIS_HOST_STORED_VALUES_H_
