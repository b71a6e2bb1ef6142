// The real Windows registry as a RegistryBackend: keys below
// HKEY_LOCAL_MACHINE, opened for each call and closed again (nothing is
// cached, so a value changed by another process is seen at the next read).
//
// Stored types: strings are REG_SZ (REG_EXPAND_SZ is read as its text,
// unexpanded), ints REG_DWORD, byte blocks REG_BINARY (a double may be stored
// as 8 little-endian bytes). A string is taken up to its first NUL within the
// size the registry reports, whether or not it was stored with one. Values of
// other types, or larger than kMaxValueBytes, read as absent with LastError
// saying why. Only available in the Windows build.
#ifndef VELMARIS_HOST_WIN32_REGISTRY_H_
#define VELMARIS_HOST_WIN32_REGISTRY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "host/runtime/export.h"
#include "host/configuration/registry_backend.h"

namespace velmaris {

class VELMARIS_HOST_API Win32Registry : public RegistryBackend {
 public:
  // Configuration values are short; anything larger is not ours.
  static constexpr std::size_t kMaxValueBytes = 64 * 1024;

  Win32Registry();
  ~Win32Registry() override;

  bool Get(const std::string& key, const std::string& name,
           RegistryValue* value) override;
  bool Set(const std::string& key, const std::string& name,
           const RegistryValue& value) override;
  // Every value below "Inlets\InletKernel", where the line's configuration
  // and instruments live; the rest of HKEY_LOCAL_MACHINE is not listed.
  std::vector<RegistryEntry> List() override;
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_WIN32_REGISTRY_H_
