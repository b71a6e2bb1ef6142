// Shared pieces of the reliability sweeps: a configuration scope and the
// process's open descriptors. Scratch folders, file bytes and the method
// file's envelope are in tests/support.
#ifndef VELMARIS_TESTS_RELIABILITY_RELIABILITY_FIXTURE_H_
#define VELMARIS_TESTS_RELIABILITY_RELIABILITY_FIXTURE_H_

#include <memory>
#include <utility>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/support/open_handles.h"

namespace reliability {

// Installs a backend for the life of the scope.
class RegistryScope {
 public:
  explicit RegistryScope(std::shared_ptr<velmaris::RegistryBackend> backend =
                             std::make_shared<velmaris::MemoryRegistry>())
      : m_Previous(velmaris::SetRegistryBackend(std::move(backend))) {}
  ~RegistryScope() { velmaris::SetRegistryBackend(m_Previous); }
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;

 private:
  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

// Descriptors or handles the process holds now (tests/support/open_handles.h).
inline int OpenDescriptors() { return test_support::OpenHandleCount(); }

}  // namespace reliability

#endif  // VELMARIS_TESTS_RELIABILITY_RELIABILITY_FIXTURE_H_
