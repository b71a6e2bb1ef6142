// Methods as labs store them, for the reliability sweeps and for the fuzz
// seed corpora: the default one, one with a long gradient timetable in
// which every entry field differs from its default, and one whose texts
// hold what a careless copy would break (tabs, '%', the code-page bytes
// 0xB5 and 0xB0, an empty text, a long one, a NUL byte).
//
// Each call builds a new method; creating one reads the sampler type from
// the configuration in use, so install the configuration first.
#ifndef VELMARIS_TESTS_SUPPORT_SAMPLE_METHODS_H_
#define VELMARIS_TESTS_SUPPORT_SAMPLE_METHODS_H_

#include <string>
#include <vector>

#include "host/persistence/secure_archive.h"
#include "method/velmaris_method.h"
#include "pump/gradient_entry.h"

namespace sample_methods {

// A timetable of `entries` rows in time order; row i has its own value in
// each of the thirteen fields.
inline CVelMarisGradientTable Timetable(int entries) {
  CVelMarisGradientTable table;
  for (int i = 0; i < entries; ++i) {
    CVelMarisGradientEntry entry;
    entry.Time() = 0.25f * static_cast<float>(i) + 0.125f;
    entry.PercentA() = 100 - i % 101;
    entry.PercentB() = i % 101;
    entry.PercentC() = i % 7;
    entry.PercentD() = i % 3;
    entry.Flow() = 0.5f + 0.001f * static_cast<float>(i);
    entry.LoadingFlow() = 0.2f + 0.002f * static_cast<float>(i);
    entry.EventA() = i % 2;
    entry.EventB() = (i + 1) % 2;
    entry.Event3() = i % 5;
    entry.Event6() = -i;
    entry.Event7() = i * 1000;
    entry.Event8() = 0x7fffffff - i;
    table.AddTableEntry(entry);
  }
  return table;
}

inline CVelMarisMethod Default() { return CVelMarisMethod(); }

// Every component edited, with a timetable of `entries` rows.
inline CVelMarisMethod Edited(int entries) {
  CVelMarisMethod method;

  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  pump.m_RunTime = 42.75f;
  pump.m_FlowRate = 1.125f;
  pump.m_PumpAComp = 55;
  pump.m_PumpBComp = 45;
  pump.m_HighPressure = 5800;
  pump.m_LowPressure = 12;
  pump.m_SolventA = "Water + 0.1 % formic acid";
  pump.m_SolventB = "Acetonitrile";
  method.SetInitialCons(pump);

  method.SetGradient(Timetable(entries));

  CVelMarisInitialEvents events;
  method.GetInitialEvents(events);
  events.m_EventsEnabled = 1;
  events.m_InitSwitch2 = 0;
  events.m_InitSwitch7 = 3;
  method.SetInitialEvents(events);

  CTavikAutoSamplerInitialCons sampler;
  method.GetSamplerInitialCons(sampler);
  sampler.m_InjectionVolume = 12.5f;
  sampler.m_FlushVolume = 40;
  sampler.m_VialReference = "Tray 2";
  method.SetSamplerInitialCons(sampler);

  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);
  detector.m_Wavelength1 = 280;
  detector.m_Wavelength2 = 254;
  detector.m_TimeConstant = 0.5f;
  method.SetUVDetector(detector);

  CTavikAutoSamplerMethodConfig config;
  method.GetSamplerMethodConfig(config);
  config.m_WashVolume = 750;
  config.m_LDFactor = 1.75f;
  config.m_FirstTransportVial = "A1";
  config.m_LastTransportVial = "H12";
  method.SetSamplerMethodConfig(config);
  return method;
}

// Texts that a format, a code-page conversion or a C-string copy would
// change.
inline CVelMarisMethod OddStrings() {
  CVelMarisMethod method = Edited(3);
  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  pump.m_SolventA = "100 %d %s %% \t tab";
  pump.m_SolventB = "\xB5l at 40 \xB0" "C";
  pump.m_SolventC = "";
  pump.m_SolventD = std::string(1000, 'D') + " ";
  method.SetInitialCons(pump);

  CTavikAutoSamplerInitialCons sampler;
  method.GetSamplerInitialCons(sampler);
  sampler.m_VialReference = std::string("nul\0inside", 10);
  sampler.m_InjectionMethod = "  trailing blanks  ";
  method.SetSamplerInitialCons(sampler);

  CTavikAutoSamplerMethodConfig config;
  method.GetSamplerMethodConfig(config);
  config.m_FirstTransportVial = "\r\n";
  config.m_LastTransportVial = "\\\"quoted\"\\";
  method.SetSamplerMethodConfig(config);
  return method;
}

// The method's stored form, for exact comparisons (operator== treats 0.0
// and -0.0 alike; the stored bytes do not).
inline std::vector<unsigned char> StoredBytes(CVelMarisMethod& method) {
  std::vector<unsigned char> bytes;
  SecureArchive archive(bytes, kModeSave);
  method.Serialize(archive);
  return bytes;
}

}  // namespace sample_methods

#endif  // VELMARIS_TESTS_SUPPORT_SAMPLE_METHODS_H_
