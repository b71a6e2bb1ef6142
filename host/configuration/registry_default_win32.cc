#include <memory>

#include "host/configuration/registry_default.h"
#include "host/configuration/win32_registry.h"

namespace velmaris {

// On Windows the configuration is the real registry, shared with the
// instrument software and the lab's own tools.
std::shared_ptr<RegistryBackend> PlatformDefaultRegistry() {
  return std::make_shared<Win32Registry>();
}

}  // namespace velmaris
