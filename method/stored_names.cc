#include "method/stored_names.h"

#include <typeindex>
#include <utility>
#include <vector>

#include "host/persistence/persist_types.h"
#include "method/velmaris_method.h"
#include "pump/gradient.h"
#include "pump/gradient_table.h"

namespace velmaris {

namespace {

struct Components {
  std::vector<std::pair<std::type_index, std::string>> m_Entries;
  std::string m_RowsPath;
};

std::string OnlyFieldName(PersistentObject& object) {
  PersistentFieldList fields;
  PersistErrorHandler handler = nullptr;
  object.Fields(fields, handler);
  return fields.empty() ? std::string() : fields.front().Name();
}

const Components& TheComponents() {
  static const Components components = [] {
    Components built;
    CVelMarisMethod method;
    PersistentFieldList fields;
    PersistErrorHandler handler = nullptr;
    method.Fields(fields, handler);
    for (const PersistentField& field : fields) {
      if (field.TypeCode() != kTypeObject || field.Address() == nullptr) continue;
      PersistentObject* component = static_cast<PersistentObject*>(field.Address());
      built.m_Entries.emplace_back(std::type_index(typeid(*component)),
                                   field.Name());
    }
    CVelMarisGradient program;
    CVelMarisGradientTable table;
    built.m_RowsPath = OnlyFieldName(program) + "/" + OnlyFieldName(table);
    return built;
  }();
  return components;
}

}  // namespace

int StoredNames::ComponentIndex(const std::type_info& type) {
  const Components& components = TheComponents();
  for (std::size_t i = 0; i < components.m_Entries.size(); ++i) {
    if (components.m_Entries[i].first == std::type_index(type)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

const std::string& StoredNames::ComponentName(int index) {
  static const std::string kNone;
  const Components& components = TheComponents();
  if (index < 0 || static_cast<std::size_t>(index) >= components.m_Entries.size()) {
    return kNone;
  }
  return components.m_Entries[static_cast<std::size_t>(index)].second;
}

const std::string& StoredNames::RowsPath() { return TheComponents().m_RowsPath; }

StoredNames::StoredNames(PersistentObject& object) {
  PersistErrorHandler handler = nullptr;
  object.Fields(m_Fields, handler);
}

int StoredNames::IndexOf(const void* member) const {
  for (std::size_t i = 0; i < m_Fields.size(); ++i) {
    if (m_Fields[i].Address() == member) return static_cast<int>(i);
  }
  return -1;
}

const std::string& StoredNames::NameAt(int index) const {
  return m_Fields[static_cast<std::size_t>(index)].Name();
}

}  // namespace velmaris
