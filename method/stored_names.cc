#include "method/stored_names.h"

#include <typeinfo>
#include <utility>

#include "host/persistence/stored_values.h"

namespace velmaris {

// Keeps the object's own values (depth 1) and the path of the first list.
class StoredNames::Walker : public StoredValueVisitor {
 public:
  Walker(const PersistentObject& root, StoredNames* names)
      : m_Base(reinterpret_cast<const char*>(&root)), m_Names(names) {}

  bool Enter(const StoredPath& path, const StoredValue& group) override {
    if (path.Size() == 1) {
      Field field{-1, std::type_index(typeid(void)), path[0], FieldUnit::kNone};
      if (group.Kind() == StoredKind::kObject && group.Object() != nullptr) {
        field.m_Offset = OffsetOf(group.Object());
        // Through a name: typeid of a call is an evaluated expression.
        const PersistentObject& object = *group.Object();
        field.m_Type = std::type_index(typeid(object));
      }
      m_Names->m_Fields.push_back(std::move(field));
    }
    if (group.Kind() == StoredKind::kList && m_Names->m_ListPath.empty()) {
      for (std::size_t i = 0; i < path.Size(); ++i) {
        m_Names->m_ListPath += (i == 0 ? "" : "/") + path[i];
      }
    }
    return true;
  }

  void Value(const StoredPath& path, const StoredValue& value) override {
    if (path.Size() != 1) return;
    const void* member = value.Text() != nullptr ? static_cast<const void*>(value.Text())
                                                 : value.Bytes4();
    m_Names->m_Fields.push_back(Field{member != nullptr ? OffsetOf(member) : -1,
                                      std::type_index(typeid(void)), path[0],
                                      value.Unit()});
  }

 private:
  // Offsets from the object's own address, as IndexOf takes them.
  std::ptrdiff_t OffsetOf(const void* address) const {
    return reinterpret_cast<const char*>(address) - m_Base;
  }

  const char* m_Base;
  StoredNames* m_Names;
};

StoredNames::StoredNames(const PersistentObject& prototype) {
  Walker walker(prototype, this);
  // Every class of the method is described to the walk; a failure would
  // leave names out, and findings would then name their component alone.
  WalkStoredValues(prototype, walker);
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
