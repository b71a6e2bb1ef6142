#include "host/configuration/whole_line_default.h"

#include <string>

#include "host/configuration/registry.h"

std::vector<RegistryEntry> WholeLineDefaultEntries() {
  const std::string instruments = kInstrumentsKey;
  const std::string configuration = kConfigurationKey;
  return {
      {instruments, "Detectors", RegistryValue::Dword(1)},
      {instruments + "\\PUMP", "Make", RegistryValue::String("VelMaris")},
      {instruments + "\\AUTOSAMPLER", "Make", RegistryValue::String("Tavik")},
      {instruments + "\\DETECTOR1", "Make", RegistryValue::String("VelMaris")},
      {instruments + "\\DETECTOR1", "Type", RegistryValue::String("UV")},
      {configuration, "Gradient", RegistryValue::Dword(4)},
      {configuration, "Sampler Type", RegistryValue::String("TAVIK Carousel")},
  };
}
