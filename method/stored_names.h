// The stored names that method validation puts in the paths of its
// findings, taken from the classes' own field tables so that no name is
// written twice: a value is named by the field whose address is the
// member, a component by the method's field that holds it.
//
// The table of a class is read once, from an object made for the purpose
// (a method or a sampler configuration made so reads the sampler type, as
// every new one does), and kept as each field's offset within the object
// and its name: asking where a member of any object of that class is
// stored then costs no Fields call. Internal to the method library;
// thread-safe.
#ifndef VELMARIS_METHOD_STORED_NAMES_H_
#define VELMARIS_METHOD_STORED_NAMES_H_

#include <cstddef>
#include <string>
#include <typeindex>
#include <vector>

#include "host/persistence/persistent_object.h"

namespace velmaris {

class StoredNames {
 public:
  // The layout of class T, read from a default T at first use.
  template <class T>
  static const StoredNames& Of() {
    static const StoredNames names = [] {
      T prototype;
      return StoredNames(prototype);
    }();
    return names;
  }

  // The position of the field of `object` whose address is `member`, or -1.
  int IndexOf(const PersistentObject& object, const void* member) const;
  std::size_t Size() const { return m_Fields.size(); }
  // The name of the field at `index` (0 <= index < Size()).
  const std::string& NameAt(std::size_t index) const { return m_Fields[index].m_Name; }
  // A nested object's field: the type of the object, and where it is
  // within an object of this class; -1 for any other field.
  const std::type_index& TypeAt(std::size_t index) const { return m_Fields[index].m_Type; }
  std::ptrdiff_t OffsetAt(std::size_t index) const { return m_Fields[index].m_Offset; }

 private:
  struct Field {
    std::ptrdiff_t m_Offset;  // -1: not a member (an archive routine)
    std::type_index m_Type;   // nested objects: their type; else void
    std::string m_Name;
  };

  explicit StoredNames(PersistentObject& prototype);

  std::vector<Field> m_Fields;
};

}  // namespace velmaris

#endif  // VELMARIS_METHOD_STORED_NAMES_H_
