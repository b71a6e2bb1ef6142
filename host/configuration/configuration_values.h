// The configuration values the line reads, each with the form it is read
// in. The read sites take their paths from here, so that a tool that edits
// the configuration learns from the same place which values are dwords and
// which are numbers held in a text, instead of keeping a list of its own.
//
// All paths are below HKEY_LOCAL_MACHINE. The instrument makes and detector
// types ("Make", "Type" below the instrument keys of registry.h) are texts
// under keys named per instrument and are not listed.
#ifndef VELMARIS_HOST_CONFIGURATION_VALUES_H_
#define VELMARIS_HOST_CONFIGURATION_VALUES_H_

#include <cstdint>
#include <string>

#include "host/configuration/registry.h"

namespace velmaris {

struct ConfigurationValue {
  enum class Form : std::uint8_t {
    kDword,       // ReadRegistryPath(path, int&, ...)
    kText,        // ReadRegistryPath(path, std::string&, ...)
    kNumberText,  // ReadRegistryPath(path, double&, ...): a number as text
  };

  const char* m_Key;
  const char* m_Name;
  Form m_Form;

  // Key and name joined as the registry functions take them.
  std::string Path() const { return std::string(m_Key) + "\\" + m_Name; }
};

// Key of the column values below the line's configuration key.
constexpr const char kColumnKey[] =
    "Inlets\\InletKernel\\VelMarisControl\\Configuration\\Column";

// The gradient type 1 to 4; written as 4 when absent.
constexpr ConfigurationValue kGradientTypeValue = {
    velmaris::kConfigurationKey, "Gradient", ConfigurationValue::Form::kDword};
// The column CRP value printed with the pump's initial conditions.
constexpr ConfigurationValue kColumnCrpValue = {
    kColumnKey, "CRP", ConfigurationValue::Form::kNumberText};
// The sampler type that picks the transport-vial defaults.
constexpr ConfigurationValue kSamplerTypeValue = {
    velmaris::kConfigurationKey, "Sampler Type",
    ConfigurationValue::Form::kText};
// The number of configured detectors.
constexpr ConfigurationValue kDetectorCountValue = {
    velmaris::kInstrumentsKey, "Detectors", ConfigurationValue::Form::kDword};

// The fewest characters the reason of an edit of a method with an audit
// trail must have; absent or 0: a reason is not required.
constexpr ConfigurationValue kAuditReasonRequiredValue = {
    velmaris::kConfigurationKey, "Audit Reason Required",
    ConfigurationValue::Form::kDword};

constexpr ConfigurationValue kConfigurationValues[] = {
    kGradientTypeValue, kColumnCrpValue, kSamplerTypeValue,
    kDetectorCountValue, kAuditReasonRequiredValue};

}  // namespace velmaris

#endif  // VELMARIS_HOST_CONFIGURATION_VALUES_H_
