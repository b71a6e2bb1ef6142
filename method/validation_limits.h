// The instrument limits that method validation checks values against (the
// pump's flow and pressure rating, the tray cooler's range, the detector's
// wavelength and output ranges), each with a documented default.
//
// A lab sets its own in the configuration, as values beside the others
// under kConfigurationKey ("Pump Max Pressure"=dword:00003a98 for a
// 15 000 psi pump; a number text such as "Pump Max Flow"="5.0" too), read
// through the registry functions like every other value and never written.
// A limit that is absent, or stored in a form that is not a number, or
// outside what the limit can be (a flow rating of 0, a minimum above its
// maximum) keeps its default; Reason() then says why.
//
// A value type; FromConfiguration reads the configuration in use once, so
// a validator built from it sees one consistent set.
#ifndef VELMARIS_METHOD_VALIDATION_LIMITS_H_
#define VELMARIS_METHOD_VALIDATION_LIMITS_H_

#include <array>
#include <cstddef>
#include <string>

#include "host/persistence/field_unit.h"
#include "host/runtime/export.h"

namespace velmaris {

class VELMARIS_METHOD_API ValidationLimits {
 public:
  enum class Limit {
    kPumpMaxFlow,
    kPumpMaxFlowStep,
    kPumpMaxPressure,
    kTrayMinTemperature,
    kTrayMaxTemperature,
    kDetectorMinWavelength,
    kDetectorMaxWavelength,
    kDetectorMaxOutputVoltage,
  };
  static constexpr std::size_t kCount = 8;

  // What one limit is: its value name in the configuration, its unit (that
  // of the stored values it bounds), its default and what it bounds.
  struct Definition {
    Limit m_Limit;
    const char* m_Name;
    FieldUnit m_Unit;
    double m_Default;
    // A rating or a step must be above 0; a temperature may be anything.
    bool m_MustBePositive;
    const char* m_Meaning;
  };

  // Every limit, in the order of Limit.
  static const std::array<Definition, kCount>& Definitions();
  static const Definition& DefinitionOf(Limit limit);

  // Every limit at its default; Reason() is empty.
  ValidationLimits();
  // The limits of the configuration in use (registry.h); nothing is written.
  static ValidationLimits FromConfiguration();

  double Value(Limit limit) const;
  // True when the value came from the configuration.
  bool IsConfigured(Limit limit) const;
  // Why the default is in use: empty when the default was not asked for
  // (the limit is configured, or these are the defaults), "not configured"
  // when nothing is stored, else what is wrong with the stored value.
  const std::string& Reason(Limit limit) const;

  // Sets a limit as if configured (for hosts that keep limits elsewhere).
  void Set(Limit limit, double value);

 private:
  struct Entry {
    double m_Value = 0.0;
    bool m_Configured = false;
    std::string m_Reason;
  };

  static std::size_t Index(Limit limit) { return static_cast<std::size_t>(limit); }

  std::array<Entry, kCount> m_Entries;
};

}  // namespace velmaris

#endif  // VELMARIS_METHOD_VALIDATION_LIMITS_H_
