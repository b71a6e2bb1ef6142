// One entry of a persistent class's field table: the stored name, the
// member's address, its type code (persist_types.h) and, for the walk over
// stored values (stored_values.h), what the member is and its unit.
//
// A class fills its table with the typed entries, which take the member
// itself: an int or a float (type code 4, with its unit), a std::string
// (-3), a nested PersistentObject (-1), or a routine with a description of
// its items (-2). The type code follows from the member's C++ type, so no
// table writes one by hand and no int can be declared a float; any other
// member type does not compile. The untyped entry (address and type code)
// stays for hosts that fill tables the old way; its 4-byte fields are
// kNumber4, of unknown kind.
//
// Names count to their last byte: "Wavelength 2" and "Wavelength 2 " are two
// different fields. The entry keeps its own copy of the name, so callers may
// pass a temporary. A plain value: no locking, one thread at a time.
#ifndef VELMARIS_HOST_PERSISTENT_FIELD_H_
#define VELMARIS_HOST_PERSISTENT_FIELD_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "host/persistence/field_unit.h"
#include "host/persistence/persist_types.h"
#include "host/persistence/routine_items.h"
#include "host/runtime/export.h"

class PersistentObject;

class VELMARIS_HOST_API PersistentField {
 public:
  PersistentField() = default;

  // Fills the entry and returns it (the untyped form).
  PersistentField& operator()(const std::string& name, void* address,
                              int type_code);
  // The same for a name written as a literal, without a temporary string:
  // tables are filled on every archive run, and inline the literal's length
  // is known when the class's Fields is compiled.
  PersistentField& operator()(const char* name, void* address, int type_code) {
    return Fill(name, Length(name), address, type_code, KindOfCode(type_code),
                velmaris::FieldUnit::kNone, nullptr);
  }

  // The typed entries.
  PersistentField& operator()(
      const char* name, int* member,
      velmaris::FieldUnit unit = velmaris::FieldUnit::kNone) {
    static_assert(sizeof(int) == 4, "type code 4 stores four bytes");
    return Fill(name, Length(name), member, kTypeScalar4,
                velmaris::FieldKind::kInt32, unit, nullptr);
  }
  PersistentField& operator()(
      const char* name, float* member,
      velmaris::FieldUnit unit = velmaris::FieldUnit::kNone) {
    static_assert(sizeof(float) == 4, "type code 4 stores four bytes");
    return Fill(name, Length(name), member, kTypeScalar4,
                velmaris::FieldKind::kFloat32, unit, nullptr);
  }
  PersistentField& operator()(const char* name, std::string* member) {
    return Fill(name, Length(name), member, kTypeString,
                velmaris::FieldKind::kText, velmaris::FieldUnit::kNone,
                nullptr);
  }
  // `items` must outlive every table the entry is copied into (a static
  // constant of the class).
  PersistentField& operator()(const char* name,
                              velmaris::ArchiveRoutine routine,
                              const velmaris::RoutineItems& items) {
    return Fill(name, Length(name), velmaris::RoutineAddress(routine),
                kTypeRoutine, velmaris::FieldKind::kRoutine,
                velmaris::FieldUnit::kNone, &items);
  }
  // A nested object. Any other member type is refused here, at compile time.
  template <class Member>
  PersistentField& operator()(const char* name, Member* member) {
    static_assert(std::is_base_of<PersistentObject, Member>::value,
                  "a stored member is an int, a float, a std::string, a "
                  "nested PersistentObject or a routine");
    PersistentObject* object = member;
    return Fill(name, Length(name), object, kTypeObject,
                velmaris::FieldKind::kObject, velmaris::FieldUnit::kNone,
                nullptr);
  }

  // Fills the entry with the `length` bytes at `name`. A table is refilled
  // with the same names on every run, so a name of the same length is
  // overwritten in place.
  PersistentField& Fill(const char* name, std::size_t length, void* address,
                        int type_code) {
    return Fill(name, length, address, type_code, KindOfCode(type_code),
                velmaris::FieldUnit::kNone, nullptr);
  }

  const std::string& Name() const { return m_Name; }
  void* Address() const { return m_Address; }
  int TypeCode() const { return m_TypeCode; }
  velmaris::FieldKind Kind() const { return m_Kind; }
  velmaris::FieldUnit Unit() const { return m_Unit; }
  // A routine's items as its typed entry described them, or null.
  const velmaris::RoutineItems* Items() const { return m_Items; }

  // What an untyped entry of `type_code` is known to hold.
  static velmaris::FieldKind KindOfCode(int type_code) {
    switch (type_code) {
      case kTypeScalar4:
        return velmaris::FieldKind::kNumber4;
      case kTypeString:
        return velmaris::FieldKind::kText;
      case kTypeObject:
        return velmaris::FieldKind::kObject;
      case kTypeRoutine:
        return velmaris::FieldKind::kRoutine;
      default:
        return velmaris::FieldKind::kOther;
    }
  }

 private:
  static std::size_t Length(const char* name) {
    return name != nullptr ? std::strlen(name) : 0;
  }
  PersistentField& Fill(const char* name, std::size_t length, void* address,
                        int type_code, velmaris::FieldKind kind,
                        velmaris::FieldUnit unit,
                        const velmaris::RoutineItems* items) {
    if (length != 0 && m_Name.size() == length) {
      std::memcpy(&m_Name[0], name, length);
    } else {
      Rename(name, length);
    }
    m_Address = address;
    m_TypeCode = type_code;
    m_Kind = kind;
    m_Unit = unit;
    m_Items = items;
    return *this;
  }
  void Rename(const char* name, std::size_t length);

  std::string m_Name;
  void* m_Address = nullptr;
  const velmaris::RoutineItems* m_Items = nullptr;
  int m_TypeCode = 0;
  velmaris::FieldKind m_Kind = velmaris::FieldKind::kOther;
  velmaris::FieldUnit m_Unit = velmaris::FieldUnit::kNone;
};

// A class's field table, index 0 first. Entry order is the stored layout.
using PersistentFieldList = std::vector<PersistentField>;

#endif  // VELMARIS_HOST_PERSISTENT_FIELD_H_
