#include <memory>

#include "host/registry_default.h"
#include "host/win32_registry.h"

// On Windows the configuration is the real registry, shared with the
// instrument software and the lab's own tools.
std::shared_ptr<RegistryBackend> PlatformDefaultRegistry() {
  return std::make_shared<Win32Registry>();
}
