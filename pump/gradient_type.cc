/*
 * Looks the number up in the registry and falls back to a default.
 */
#include "pump/gradient_type.h"

#include <string>

#include "host/configuration/configuration_values.h"
#include "host/configuration/registry.h"

using velmaris::kGradientTypeValue;

namespace {

constexpr int kDefaultGradientType = 4;

}  // namespace

int GetGradientType() {
  const std::string path = kGradientTypeValue.Path();
  int type = 0;
  if (ReadRegistryPath(path, type, HKEY_LOCAL_MACHINE)) {
    return type;
  }
  // Reached whenever the read reports false, so this getter can also write.
  WriteRegistryPath(path, kDefaultGradientType, HKEY_LOCAL_MACHINE);
  return kDefaultGradientType;
}
