/*
 * Picks the default store from the environment: a registry file when VELMARIS_REGISTRY names one,
 * or a memory store when it is unset or empty.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include "host/configuration/file_registry.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_default.h"

namespace velmaris {

std::shared_ptr<RegistryBackend> PlatformDefaultRegistry() {
  const char* path = std::getenv("VELMARIS_REGISTRY");
  if (path != nullptr && *path != '\0') {
    return std::make_shared<FileRegistry>(std::string(path));
  }
  return std::make_shared<MemoryRegistry>();
}

}  // namespace velmaris
