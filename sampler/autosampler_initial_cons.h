// The injection settings of the Tavik autosampler within one instrument
// method: the vial to inject from, the injection volume and technique, the
// syringe and needle settings and the flush, tubing and loop volumes.
//
// Volumes are in microlitres, the needle height in millimetres. Texts are
// host code page bytes, stored as given; no value is parsed, limited or
// checked. Copying and comparing cover the ten members only, never the
// persistence state of the base. The destructor is deliberately not
// virtual: hold records by value. Not thread-safe: a record is used from
// one thread at a time.
#ifndef VELMARIS_SAMPLER_AUTOSAMPLER_INITIAL_CONS_H_
#define VELMARIS_SAMPLER_AUTOSAMPLER_INITIAL_CONS_H_

#include <string>

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"

class ExportRecord;
class ReportPrinter;

class VELMARIS_METHOD_API CTavikAutoSamplerInitialCons
    : public PersistentObject {
 public:
  CTavikAutoSamplerInitialCons();
  CTavikAutoSamplerInitialCons(const CTavikAutoSamplerInitialCons& other);
  ~CTavikAutoSamplerInitialCons();

  CTavikAutoSamplerInitialCons& operator=(
      const CTavikAutoSamplerInitialCons& other);
  // 1 when all ten members are equal (texts byte for byte, floats exactly).
  int operator==(const CTavikAutoSamplerInitialCons& other) const;
  int operator!=(const CTavikAutoSamplerInitialCons& other) const;

  // This record becomes a copy of `source`.
  void GetViewMethod(const CTavikAutoSamplerInitialCons& source);
  // `target` becomes a copy of this record.
  void SetViewMethod(CTavikAutoSamplerInitialCons& target) const;

  // The section "Tavik Autosampler Initial Conditions". A null sink prints
  // nothing.
  virtual void Print(ExportRecord* record) const;
  virtual void Print(ReportPrinter* printer) const;

  std::string m_VialReference;
  float m_InjectionVolume;
  int m_SyringeVolume;
  int m_NeedleHeight;
  int m_FlushVolume;
  int m_RinsingSyringeSpeed;
  std::string m_SamplingSyringeSpeed;
  float m_TubingVolume;
  int m_LoopVolume;
  std::string m_InjectionMethod;

 protected:
  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;
};

#endif  // VELMARIS_SAMPLER_AUTOSAMPLER_INITIAL_CONS_H_
