// The stored names that method validation puts in the paths of its
// findings, taken from the library's walk over stored values
// (host/persistence/stored_values.h), so that a path is the one every face
// of a method prints: a value is named by the stored value whose reference
// is the member, a component by the method's value that holds it, and a
// timetable row by the list the gradient program stores its rows in.
//
// The layout of a class is walked once, on an object made for the purpose
// (a method or a sampler configuration made so reads the sampler type, as
// every new one does), and kept as each value's offset within the object
// its name and unit: asking where a member of any object of that class is
// stored then costs no walk. Internal to the method library; thread-safe.
#ifndef VELMARIS_METHOD_STORED_NAMES_H_
#define VELMARIS_METHOD_STORED_NAMES_H_

#include <cstddef>
#include <string>
#include <typeindex>
#include <vector>

#include "host/persistence/field_unit.h"
#include "host/persistence/persistent_object.h"

namespace velmaris {

class StoredNames {
 public:
  // The layout of class T, walked on a default T at first use.
  template <class T>
  static const StoredNames& Of() {
    static const StoredNames names = [] {
      T prototype;
      return StoredNames(prototype);
    }();
    return names;
  }

  // The position among the object's own stored values of the one whose
  // reference is `member`, or -1.
  int IndexOf(const PersistentObject& object, const void* member) const;
  std::size_t Size() const { return m_Fields.size(); }
  // The name of the value at `index` (0 <= index < Size()).
  const std::string& NameAt(std::size_t index) const { return m_Fields[index].m_Name; }
  // The unit the class gave the value (code-page text, "" for none).
  const char* UnitAt(std::size_t index) const { return UnitText(m_Fields[index].m_Unit); }
  // A nested object: its type and where it is within an object of this
  // class (-1 for a value that is no member).
  const std::type_index& TypeAt(std::size_t index) const { return m_Fields[index].m_Type; }
  std::ptrdiff_t OffsetAt(std::size_t index) const { return m_Fields[index].m_Offset; }
  // The path, below an object of this class, of the first list it stores
  // (for the gradient program "Gradient Table/Gradient Array"); empty when
  // it stores none.
  const std::string& ListPath() const { return m_ListPath; }

 private:
  struct Field {
    std::ptrdiff_t m_Offset;
    std::type_index m_Type;  // nested objects: their type; else void
    std::string m_Name;
    FieldUnit m_Unit;
  };
  class Walker;

  explicit StoredNames(const PersistentObject& prototype);

  std::vector<Field> m_Fields;
  std::string m_ListPath;
};

}  // namespace velmaris

#endif  // VELMARIS_METHOD_STORED_NAMES_H_
