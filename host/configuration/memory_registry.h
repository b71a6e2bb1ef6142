// A RegistryBackend held in memory: the default off Windows when no
// configuration file is named, and the store of tests and tools. Values are
// kept in the order first set; a later Set of the same key and name (in any
// letter case) replaces the value and keeps the first spelling.
// Safe to call from several threads.
#ifndef VELMARIS_HOST_MEMORY_REGISTRY_H_
#define VELMARIS_HOST_MEMORY_REGISTRY_H_

#include <mutex>
#include <string>
#include <vector>

#include "host/runtime/export.h"
#include "host/configuration/registry_backend.h"

namespace velmaris {

class VELMARIS_HOST_API MemoryRegistry : public RegistryBackend {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;

  bool Get(const std::string& key, const std::string& name,
           RegistryValue* value) override;
  bool Set(const std::string& key, const std::string& name,
           const RegistryValue& value) override;
  std::vector<RegistryEntry> List() override;
  // Removes one value; true when it was there.
  bool Remove(const std::string& key, const std::string& name);

 private:
  std::mutex m_Mutex;
  std::vector<RegistryEntry> m_Entries;  // in order of first Set
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_MEMORY_REGISTRY_H_
