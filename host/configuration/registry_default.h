// The configuration store used when no backend has been installed: one
// definition per platform (registry_default_posix.cc, registry_default_win32.cc).
// Called once, at the first configuration call, under the backend switch's
// lock; never returns null.
#ifndef VELMARIS_HOST_REGISTRY_DEFAULT_H_
#define VELMARIS_HOST_REGISTRY_DEFAULT_H_

#include <memory>

#include "host/configuration/registry_backend.h"

namespace velmaris {

std::shared_ptr<RegistryBackend> PlatformDefaultRegistry();

}  // namespace velmaris

#endif  // VELMARIS_HOST_REGISTRY_DEFAULT_H_
