// The configuration the tool runs on: the FileRegistry named by --registry
// or VELMARIS_REGISTRY, otherwise an embedded default that describes the
// whole line (pump "VelMaris", autosampler "Tavik", one UV detector
// "VelMaris", gradient type 4, sampler type "TAVIK Carousel", no column CRP
// value), so that a new user's first report shows every section.
//
// A named configuration file must exist and parse; otherwise opening it
// throws ToolError (status 3) naming the file and line.
#ifndef LCMETHOD_TOOL_CONFIGURATION_H_
#define LCMETHOD_TOOL_CONFIGURATION_H_

#include <memory>
#include <string>
#include <vector>

#include "host/configuration/registry_backend.h"

class ToolConfiguration {
 public:
  // `path` empty: the embedded default.
  static ToolConfiguration Open(const std::string& path);
  static ToolConfiguration EmbeddedDefault();

  // Routes every configuration call of the library to this configuration.
  void Install() const;

  bool IsFile() const { return !m_Path.empty(); }
  const std::string& Path() const { return m_Path; }
  velmaris::RegistryBackend& Backend() const { return *m_Backend; }
  // "the embedded default" or the file's path.
  std::string Description() const;

  static std::vector<velmaris::RegistryEntry> DefaultEntries();
  // The entries as a REGEDIT4 file that FileRegistry reads back as the
  // same values; `comment` (may be empty) becomes a leading ';' line.
  static std::string RegText(
      const std::vector<velmaris::RegistryEntry>& entries,
      const std::string& comment);

 private:
  ToolConfiguration(std::string path,
                    std::shared_ptr<velmaris::RegistryBackend> backend)
      : m_Path(std::move(path)), m_Backend(std::move(backend)) {}

  std::string m_Path;
  std::shared_ptr<velmaris::RegistryBackend> m_Backend;
};

#endif  // LCMETHOD_TOOL_CONFIGURATION_H_
