// Shared pieces of the method tests: a configuration store that records
// what it is asked, a scope that installs one, the instrument setups the
// tests print under.
#ifndef VELMARIS_TESTS_METHOD_METHOD_FIXTURE_H_
#define VELMARIS_TESTS_METHOD_METHOD_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "method/velmaris_method.h"
#include "tests/support/recording_registry.h"
#include "tests/support/whole_line.h"

// Installs a backend for the life of the scope.
class ScopedRegistry {
 public:
  explicit ScopedRegistry(std::shared_ptr<velmaris::RegistryBackend> backend)
      : m_Previous(velmaris::SetRegistryBackend(std::move(backend))) {}
  ~ScopedRegistry() { velmaris::SetRegistryBackend(m_Previous); }
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

 private:
  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

inline const std::string& InstrumentsKey() {
  static const std::string key = velmaris::kInstrumentsKey;
  return key;
}

inline void SetMake(velmaris::MemoryRegistry& registry, const std::string& kind,
                    const std::string& make) {
  registry.Set(InstrumentsKey() + "\\" + kind, "Make",
               velmaris::RegistryValue::String(make));
}

// Detector n (from 1) with its make and type; raises the count to n.
inline void SetDetector(velmaris::MemoryRegistry& registry, int n,
                        const std::string& make, const std::string& type) {
  const std::string key = InstrumentsKey() + "\\DETECTOR" + std::to_string(n);
  registry.Set(key, "Make", velmaris::RegistryValue::String(make));
  registry.Set(key, "Type", velmaris::RegistryValue::String(type));
  velmaris::RegistryValue count;
  if (!registry.Get(InstrumentsKey(), "Detectors", &count) ||
      static_cast<int>(count.m_Dword) < n) {
    registry.Set(InstrumentsKey(), "Detectors",
                 velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(n)));
  }
}

using test_support::ConfigureWholeLine;

#endif  // VELMARIS_TESTS_METHOD_METHOD_FIXTURE_H_
