// The stored names that method validation puts in the paths of its
// findings, taken from the classes' own field tables so that no name is
// written twice: a component's name is the method's field that holds it,
// a value's name and position are those of the field whose address is the
// member, and a timetable row is reached through the program's and the
// table's single routine fields ("Gradient Table", "Gradient Array").
//
// Internal to the method library. The component names are read once, from
// a method made for the purpose (which reads the sampler type, as every
// new method does); the rest costs one Fields call per object asked.
#ifndef VELMARIS_METHOD_STORED_NAMES_H_
#define VELMARIS_METHOD_STORED_NAMES_H_

#include <string>
#include <typeinfo>

#include "host/persistence/persistent_field.h"
#include "host/persistence/persistent_object.h"

namespace velmaris {

class StoredNames {
 public:
  // The position of the component of type `type` among the method's
  // fields and its stored name; -1 and an empty name for another type.
  static int ComponentIndex(const std::type_info& type);
  static const std::string& ComponentName(int index);
  // The path of a timetable row's fields below the gradient program:
  // "Gradient Table/Gradient Array".
  static const std::string& RowsPath();

  // The field table of `object`, to look members up in.
  explicit StoredNames(PersistentObject& object);

  // The position of the field whose address is `member`, or -1.
  int IndexOf(const void* member) const;
  // The name of the field at `index` (0 <= index < size).
  const std::string& NameAt(int index) const;

 private:
  PersistentFieldList m_Fields;
};

}  // namespace velmaris

#endif  // VELMARIS_METHOD_STORED_NAMES_H_
