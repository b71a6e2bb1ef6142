// A RegistryBackend on a REGEDIT4-style text file that a Windows user could
// import as it stands:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Inlets\InletKernel\VelMarisControl\Configuration]
//   "Gradient"=dword:00000004
//   "Sampler Type"="TAVIK Carousel"
//
// Strings take \\ and \" escapes; ints are dword: hex; lines starting with
// ';' are comments. The file is read anew at every call. A malformed file is
// an error naming the file and line (LastError), and reads then find
// nothing. A write replaces the file atomically under an advisory lock and
// keeps every other value and comment. Safe to call from several threads
// and processes: writers serialise on the lock file "<path>.lock", and a
// reader sees the old file or the new one, never a mixture.
#ifndef VELMARIS_HOST_FILE_REGISTRY_H_
#define VELMARIS_HOST_FILE_REGISTRY_H_

#include <string>
#include <vector>

#include "host/runtime/export.h"
#include "host/configuration/registry_backend.h"

namespace velmaris {

class VELMARIS_HOST_API FileRegistry : public RegistryBackend {
 public:
  explicit FileRegistry(const std::string& path);
  ~FileRegistry() override;

  bool Get(const std::string& key, const std::string& name,
           RegistryValue* value) override;
  bool Set(const std::string& key, const std::string& name,
           const RegistryValue& value) override;
  std::vector<RegistryEntry> List() override;

  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_FILE_REGISTRY_H_
