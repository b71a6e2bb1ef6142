#include "host/configuration/memory_registry.h"

#include <algorithm>

namespace velmaris {

MemoryRegistry::MemoryRegistry() = default;

MemoryRegistry::~MemoryRegistry() = default;

bool MemoryRegistry::Get(const std::string& key, const std::string& name,
                         RegistryValue* value) {
  ClearError();
  std::lock_guard<std::mutex> lock(m_Mutex);
  // The names first: the keys of a line share a long common start, the
  // names mostly differ at once.
  for (const RegistryEntry& entry : m_Entries) {
    if (SameName(entry.m_Name, name) && SameName(entry.m_Key, key)) {
      if (value != nullptr) *value = entry.m_Value;
      return true;
    }
  }
  return false;
}

bool MemoryRegistry::Set(const std::string& key, const std::string& name,
                         const RegistryValue& value) {
  ClearError();
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (RegistryEntry& entry : m_Entries) {
    if (SameName(entry.m_Key, key) && SameName(entry.m_Name, name)) {
      // The stored spelling of the names stays, as in the real registry.
      entry.m_Value = value;
      return true;
    }
  }
  m_Entries.push_back(RegistryEntry{key, name, value});
  return true;
}

std::vector<RegistryEntry> MemoryRegistry::List() {
  ClearError();
  std::lock_guard<std::mutex> lock(m_Mutex);
  // The returned copy is made before the lock is released, so the caller can walk it while other
  // threads write.
  return m_Entries;
}

bool MemoryRegistry::Remove(const std::string& key, const std::string& name) {
  ClearError();
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto it = std::find_if(
      m_Entries.begin(), m_Entries.end(), [&](const RegistryEntry& entry) {
        return SameName(entry.m_Key, key) && SameName(entry.m_Name, name);
      });
  if (it == m_Entries.end()) return false;
  m_Entries.erase(it);
  return true;
}

}  // namespace velmaris
