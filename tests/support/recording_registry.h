// A configuration store that logs every read as "key\name", so that a test
// can assert what was asked of the configuration, and that nothing was.
#ifndef VELMARIS_TESTS_SUPPORT_RECORDING_REGISTRY_H_
#define VELMARIS_TESTS_SUPPORT_RECORDING_REGISTRY_H_

#include <string>
#include <vector>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"

class RecordingRegistry : public velmaris::MemoryRegistry {
 public:
  bool Get(const std::string& key, const std::string& name,
           velmaris::RegistryValue* value) override {
    m_Reads.push_back(key + "\\" + name);
    return velmaris::MemoryRegistry::Get(key, name, value);
  }

  const std::vector<std::string>& Reads() const { return m_Reads; }
  void ClearReads() { m_Reads.clear(); }
  // How many reads named a key that contains `part`.
  int ReadsOf(const std::string& part) const {
    int count = 0;
    for (const std::string& read : m_Reads) {
      if (read.find(part) != std::string::npos) ++count;
    }
    return count;
  }

 private:
  std::vector<std::string> m_Reads;
};

#endif  // VELMARIS_TESTS_SUPPORT_RECORDING_REGISTRY_H_
