// The whole line as a lab configures it, in any configuration store: a
// VelMaris pump, a Tavik autosampler and one VelMaris UV detector, with a
// quaternary gradient. Every print then writes every section.
//
// Header-only and free of the test framework, for tests, host programs and
// benchmarks alike.
#ifndef VELMARIS_TESTS_SUPPORT_WHOLE_LINE_H_
#define VELMARIS_TESTS_SUPPORT_WHOLE_LINE_H_

#include <string>

#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"

namespace test_support {

inline void ConfigureWholeLine(velmaris::RegistryBackend& registry) {
  const std::string instruments = velmaris::kInstrumentsKey;
  registry.Set(instruments + "\\PUMP", "Make",
               velmaris::RegistryValue::String("VelMaris"));
  registry.Set(instruments + "\\AUTOSAMPLER", "Make",
               velmaris::RegistryValue::String("Tavik"));
  registry.Set(instruments, "Detectors", velmaris::RegistryValue::Dword(1));
  registry.Set(instruments + "\\DETECTOR1", "Make",
               velmaris::RegistryValue::String("VelMaris"));
  registry.Set(instruments + "\\DETECTOR1", "Type",
               velmaris::RegistryValue::String("UV"));
  registry.Set(velmaris::kConfigurationKey, "Gradient",
               velmaris::RegistryValue::Dword(4));
}

}  // namespace test_support

#endif  // VELMARIS_TESTS_SUPPORT_WHOLE_LINE_H_
