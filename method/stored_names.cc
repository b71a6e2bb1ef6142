#include "method/stored_names.h"

#include <typeinfo>
#include <utility>

#include "host/persistence/persist_types.h"
#include "host/persistence/persistent_field.h"

namespace velmaris {

StoredNames::StoredNames(PersistentObject& prototype) {
  PersistentFieldList fields;
  PersistErrorHandler handler = nullptr;
  prototype.Fields(fields, handler);
  // Offsets from the object's own address: the address a caller's object
  // of the same class gives for the same member.
  const char* base = reinterpret_cast<const char*>(&prototype);
  for (const PersistentField& field : fields) {
    Field entry{-1, std::type_index(typeid(void)), field.Name()};
    if (field.TypeCode() != kTypeRoutine && field.Address() != nullptr) {
      entry.m_Offset = reinterpret_cast<const char*>(field.Address()) - base;
      if (field.TypeCode() == kTypeObject) {
        const PersistentObject* nested = static_cast<PersistentObject*>(field.Address());
        entry.m_Type = std::type_index(typeid(*nested));
      }
    }
    m_Fields.push_back(std::move(entry));
  }
}

int StoredNames::IndexOf(const PersistentObject& object, const void* member) const {
  const std::ptrdiff_t offset =
      reinterpret_cast<const char*>(member) - reinterpret_cast<const char*>(&object);
  for (std::size_t i = 0; i < m_Fields.size(); ++i) {
    if (m_Fields[i].m_Offset == offset) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace velmaris
