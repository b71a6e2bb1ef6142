/*
 * Turns the configuration into the set of numbers that values are checked against, falling back to
 * a default wherever the stored number is missing or unusable. One constant table drives it: the
 * constructor copies its defaults, and FromConfiguration lays the stored numbers over them one by
 * one, then compares the minimum and maximum pairs. Lookups use the position of a limit in its
 * enum as the index, so the table's rows must stay in enum order.
 */
#include "method/validation_limits.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"

namespace velmaris {

namespace {

using Limit = ValidationLimits::Limit;

// The defaults are those of the line's standard parts: a 6 000 psi pump
// that delivers up to 10 ml/min, a tray cooler that holds 4 to 40 degrees,
// a UV detector from 190 to 900 nm with a 10 V output.
const std::array<ValidationLimits::Definition, ValidationLimits::kCount>
    kDefinitions = {{
        {Limit::kPumpMaxFlow, "Pump Max Flow", FieldUnit::kMlPerMinute, 10.0, true,
         "the highest flow the pump delivers"},
        {Limit::kPumpMaxFlowStep, "Pump Max Flow Step", FieldUnit::kMlPerMinute, 1.0, true,
         "the largest change of flow from one timetable row to the next "
         "that passes without a note"},
        {Limit::kPumpMaxPressure, "Pump Max Pressure", FieldUnit::kPsi, 6000.0, true,
         "the pump's pressure rating"},
        {Limit::kTrayMinTemperature, "Tray Min Temperature", FieldUnit::kDegreesCelsius, 4.0,
         false, "the lowest temperature the tray cooler holds"},
        {Limit::kTrayMaxTemperature, "Tray Max Temperature", FieldUnit::kDegreesCelsius, 40.0,
         false, "the highest temperature the tray cooler holds"},
        {Limit::kDetectorMinWavelength, "Detector Min Wavelength", FieldUnit::kNanometres, 190.0,
         true, "the shortest wavelength the UV detector measures"},
        {Limit::kDetectorMaxWavelength, "Detector Max Wavelength", FieldUnit::kNanometres, 900.0,
         true, "the longest wavelength the UV detector measures"},
        {Limit::kDetectorMaxOutputVoltage, "Detector Max Output Voltage", FieldUnit::kVolts,
         10.0, true, "the highest voltage of the detector's analog output"},
    }};

// The pairs whose minimum must stay below the maximum.
const Limit kRanges[][2] = {
    {Limit::kTrayMinTemperature, Limit::kTrayMaxTemperature},
    {Limit::kDetectorMinWavelength, Limit::kDetectorMaxWavelength},
};

// Without a precision, to_chars writes the shortest text that reads back to the same double,
// whatever the locale: 15000.0 gives "15000". It adds no NUL, so the string is built from the two
// ends, and 64 bytes hold any double in this form.
std::string NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

const std::array<ValidationLimits::Definition, ValidationLimits::kCount>&
ValidationLimits::Definitions() {
  return kDefinitions;
}

// Plain indexing: kPumpMaxPressure is enumerator 2, so it gets the third row, 6000 psi.
const ValidationLimits::Definition& ValidationLimits::DefinitionOf(Limit limit) {
  return kDefinitions[Index(limit)];
}

// Only the value is filled in; the Entry initialisers already leave the limit not configured and
// its reason empty.
ValidationLimits::ValidationLimits() {
  for (const Definition& definition : kDefinitions) {
    m_Entries[Index(definition.m_Limit)].m_Value = definition.m_Default;
  }
}

ValidationLimits ValidationLimits::FromConfiguration() {
  ValidationLimits limits;
  // Holding the shared pointer keeps this backend alive until its error is cleared after the loop.
  const std::shared_ptr<velmaris::RegistryBackend> backend =
      velmaris::CurrentRegistryBackend();
  for (const Definition& definition : kDefinitions) {
    Entry& entry = limits.m_Entries[Index(definition.m_Limit)];
    // The typed read says only whether a number was read; the backend's
    // error tells a value that is absent from one that is unusable.
    backend->ClearError();
    double value = 0.0;
    if (ReadRegistryPath(
            std::string(velmaris::kConfigurationKey) + "\\" + definition.m_Name,
            value, HKEY_LOCAL_MACHINE) == 0) {
      const std::string error = backend->LastError();
      entry.m_Reason = error.empty() ? "not configured" : error;
      continue;
    }
    // The finite test is needed for NaN, which compares false with 0 and would pass the second
    // test. A tray minimum of -5 passes, a flow of 0 does not.
    if (!std::isfinite(value) || (definition.m_MustBePositive && value <= 0.0)) {
      entry.m_Reason = "\"" + std::string(definition.m_Name) + "\" is " +
                       NumberText(value) + ", not above 0";
      continue;
    }
    entry.m_Value = value;
    entry.m_Configured = true;
  }
  backend->ClearError();
  // Pairs wait until every limit is read, since a configured value may clash with a default: a
  // tray minimum of 45 against the default maximum of 40 puts both back, to 4 and 40. Equal values
  // fail too.
  for (const auto& range : kRanges) {
    Entry& low = limits.m_Entries[Index(range[0])];
    Entry& high = limits.m_Entries[Index(range[1])];
    if (low.m_Value < high.m_Value) continue;
    // Either of the two may be the wrong one; neither is trusted.
    const std::string reason =
        "\"" + std::string(DefinitionOf(range[0]).m_Name) + "\" (" +
        NumberText(low.m_Value) + ") is not below \"" +
        DefinitionOf(range[1]).m_Name + "\" (" + NumberText(high.m_Value) + ")";
    for (Entry* entry : {&low, &high}) {
      entry->m_Configured = false;
      entry->m_Reason = reason;
    }
    // Reset last, because the reason above quotes the rejected numbers.
    low.m_Value = DefinitionOf(range[0]).m_Default;
    high.m_Value = DefinitionOf(range[1]).m_Default;
  }
  return limits;
}

double ValidationLimits::Value(Limit limit) const {
  return m_Entries[Index(limit)].m_Value;
}

bool ValidationLimits::IsConfigured(Limit limit) const {
  return m_Entries[Index(limit)].m_Configured;
}

const std::string& ValidationLimits::Reason(Limit limit) const {
  return m_Entries[Index(limit)].m_Reason;
}

// Stores the number as given; the sign, finite and pair checks belong to FromConfiguration, so the
// caller passes a usable one.
void ValidationLimits::Set(Limit limit, double value) {
  Entry& entry = m_Entries[Index(limit)];
  entry.m_Value = value;
  entry.m_Configured = true;
  entry.m_Reason.clear();
}

}  // namespace velmaris
