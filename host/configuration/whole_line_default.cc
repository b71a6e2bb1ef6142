/*
 * Builds a ready-made example configuration, afresh at each call, as entries that can be stored in
 * a backend. Keys come from shared constants, so they match those the readers use.
 */
#include "host/configuration/whole_line_default.h"

#include <string>

#include "host/configuration/configuration_values.h"
#include "host/configuration/registry.h"

namespace velmaris {

std::vector<RegistryEntry> WholeLineDefaultEntries() {
  const std::string instruments = kInstrumentsKey;
  // The detector count of 1 must agree with the DETECTOR<n> keys listed: a second detector needs
  // both a DETECTOR2 entry and a count of 2.
  return {
      {kDetectorCountValue.m_Key, kDetectorCountValue.m_Name,
       RegistryValue::Dword(1)},
      {instruments + "\\PUMP", "Make", RegistryValue::String("VelMaris")},
      {instruments + "\\AUTOSAMPLER", "Make", RegistryValue::String("Tavik")},
      {instruments + "\\DETECTOR1", "Make", RegistryValue::String("VelMaris")},
      {instruments + "\\DETECTOR1", "Type", RegistryValue::String("UV")},
      {kGradientTypeValue.m_Key, kGradientTypeValue.m_Name,
       RegistryValue::Dword(4)},
      {kSamplerTypeValue.m_Key, kSamplerTypeValue.m_Name,
       RegistryValue::String("TAVIK Carousel")},
  };
}

}  // namespace velmaris
