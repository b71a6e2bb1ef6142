// Shared pieces of the method tests: a configuration store that records
// what it is asked, a scope that installs one, the instrument setups the
// tests print under, a method with no default left in it.
#ifndef VELMARIS_TESTS_METHOD_METHOD_FIXTURE_H_
#define VELMARIS_TESTS_METHOD_METHOD_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "method/velmaris_method.h"
#include "tests/support/recording_registry.h"
#include "tests/support/whole_line.h"

// Installs a backend for the life of the scope.
class ScopedRegistry {
 public:
  explicit ScopedRegistry(std::shared_ptr<velmaris::RegistryBackend> backend)
      : m_Previous(velmaris::SetRegistryBackend(std::move(backend))) {}
  ~ScopedRegistry() { velmaris::SetRegistryBackend(m_Previous); }
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

 private:
  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

inline const std::string& InstrumentsKey() {
  static const std::string key = velmaris::kInstrumentsKey;
  return key;
}

inline void SetMake(velmaris::MemoryRegistry& registry, const std::string& kind,
                    const std::string& make) {
  registry.Set(InstrumentsKey() + "\\" + kind, "Make",
               velmaris::RegistryValue::String(make));
}

// Detector n (from 1) with its make and type; raises the count to n.
inline void SetDetector(velmaris::MemoryRegistry& registry, int n,
                        const std::string& make, const std::string& type) {
  const std::string key = InstrumentsKey() + "\\DETECTOR" + std::to_string(n);
  registry.Set(key, "Make", velmaris::RegistryValue::String(make));
  registry.Set(key, "Type", velmaris::RegistryValue::String(type));
  velmaris::RegistryValue count;
  if (!registry.Get(InstrumentsKey(), "Detectors", &count) ||
      static_cast<int>(count.m_Dword) < n) {
    registry.Set(InstrumentsKey(), "Detectors",
                 velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(n)));
  }
}

using test_support::ConfigureWholeLine;

// A method in which every component differs from its defaults.
inline CVelMarisMethod EditedMethod() {
  CVelMarisMethod method;

  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  pump.m_RunTime = 35.5f;
  pump.m_FlowRate = 1.25f;
  pump.m_HighPressure = 5200;
  method.SetInitialCons(pump);

  CVelMarisGradientTable table;
  for (int step = 0; step < 4; ++step) {
    CVelMarisGradientEntry entry;
    entry.Time() = 2.5f * static_cast<float>(step);
    entry.PercentB() = 10 * step;
    entry.PercentA() = 100 - 10 * step;
    entry.Flow() = 0.5f + 0.25f * static_cast<float>(step);
    entry.EventA() = step % 2;
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);

  CVelMarisInitialEvents events;
  method.GetInitialEvents(events);
  events.m_InitSwitch3 = 0;
  events.m_EventsEnabled = 1;
  method.SetInitialEvents(events);

  CTavikAutoSamplerInitialCons sampler;
  method.GetSamplerInitialCons(sampler);
  sampler.m_InjectionVolume = 12.5f;
  sampler.m_VialReference = "Tray 2 \xB5-vial";
  method.SetSamplerInitialCons(sampler);

  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);
  detector.m_Wavelength1 = 280;
  detector.m_MaxOutputVoltage = 2.5f;
  method.SetUVDetector(detector);

  CTavikAutoSamplerMethodConfig config;
  method.GetSamplerMethodConfig(config);
  config.m_WashVolume = 750;
  config.m_FirstTransportVial = "A1";
  method.SetSamplerMethodConfig(config);
  return method;
}

#endif  // VELMARIS_TESTS_METHOD_METHOD_FIXTURE_H_
