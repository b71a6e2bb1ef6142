// The method-level configuration of the Tavik autosampler: L.D factor and
// L.D injection control, tray cooling and its temperature (degrees Celsius),
// the first and last transport vials, the well process order, and the wash
// method and wash volume.
//
// Every default construction reads the configured sampler type
// (kConfigurationKey\Sampler Type) once, and takes the default transport
// vials from it: "TAVIK Well Plate" gives "1" and "4", "TAVIK Carousel"
// gives "A,1" and "A,2", any other text (compared case-sensitively) or no
// value leaves both empty. Nothing is cached or written back; a copy takes
// its values from its source and reads nothing.
//
// The on/off members hold any int: 0 is off, every other value on. No value
// is limited or checked. Copying and comparing cover the nine members only.
// The destructor is deliberately not virtual: hold records by value.
// Not thread-safe: a record is used from one thread at a time.
#ifndef VELMARIS_SAMPLER_AUTOSAMPLER_METHOD_CONFIG_H_
#define VELMARIS_SAMPLER_AUTOSAMPLER_METHOD_CONFIG_H_

#include <string>

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"

class ExportRecord;
class ReportPrinter;

class VELMARIS_METHOD_API CTavikAutoSamplerMethodConfig
    : public PersistentObject {
 public:
  CTavikAutoSamplerMethodConfig();
  CTavikAutoSamplerMethodConfig(const CTavikAutoSamplerMethodConfig& other);
  ~CTavikAutoSamplerMethodConfig();

  CTavikAutoSamplerMethodConfig& operator=(
      const CTavikAutoSamplerMethodConfig& other);
  // 1 when all nine members are equal (texts byte for byte, floats exactly).
  int operator==(const CTavikAutoSamplerMethodConfig& other) const;
  int operator!=(const CTavikAutoSamplerMethodConfig& other) const;

  // This record becomes a copy of `source`.
  void GetViewMethod(const CTavikAutoSamplerMethodConfig& source);
  // `target` becomes a copy of this record.
  void SetViewMethod(CTavikAutoSamplerMethodConfig& target) const;

  // The section, under the same heading as the autosampler initial
  // conditions. A null sink prints nothing.
  virtual void Print(ExportRecord* record) const;
  virtual void Print(ReportPrinter* printer) const;

  int m_TrayCoolingTemperature;
  float m_LDFactor;
  int m_LDInjectionControl;
  int m_TrayCooling;
  std::string m_FirstTransportVial;
  std::string m_LastTransportVial;
  int m_WellProcessOrder;
  int m_WashMethod;
  int m_WashVolume;

 protected:
  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;
};

#endif  // VELMARIS_SAMPLER_AUTOSAMPLER_METHOD_CONFIG_H_
