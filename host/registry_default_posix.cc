/*
 * Chooses the registry backend at run time from the VELMARIS_REGISTRY environment variable.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include "host/file_registry.h"
#include "host/memory_registry.h"
#include "host/registry_default.h"

std::shared_ptr<RegistryBackend> PlatformDefaultRegistry() {
  const char* path = std::getenv("VELMARIS_REGISTRY");
  // A variable set to nothing counts as unset.
  if (path != nullptr && *path != '\0') {
    return std::make_shared<FileRegistry>(std::string(path));
  }
  return std::make_shared<MemoryRegistry>();
}
