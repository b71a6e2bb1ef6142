// The method settings of the VelMaris UV detector: two wavelengths (nm),
// signal range, time constant, maximum output voltage and dual ratio.
//
// A plain record: callers read and write the members directly; nothing is
// validated or derived. Copying and comparing cover the six members only
// (floats compare exactly). The destructor is deliberately not virtual:
// hold records by value. Not thread-safe: a record is used from one thread
// at a time.
#ifndef VELMARIS_DETECTOR_UV_DETECTOR_METHOD_H_
#define VELMARIS_DETECTOR_UV_DETECTOR_METHOD_H_

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"

class ExportRecord;
class ReportPrinter;

class VELMARIS_METHOD_API CVelMarisUVDetectorMethod : public PersistentObject {
 public:
  CVelMarisUVDetectorMethod();
  CVelMarisUVDetectorMethod(const CVelMarisUVDetectorMethod& other);
  ~CVelMarisUVDetectorMethod();

  CVelMarisUVDetectorMethod& operator=(const CVelMarisUVDetectorMethod& other);
  int operator==(const CVelMarisUVDetectorMethod& other) const;
  int operator!=(const CVelMarisUVDetectorMethod& other) const;

  // This object becomes a copy of `source`.
  void GetViewMethod(const CVelMarisUVDetectorMethod& source);
  // `target` becomes a copy of this object.
  void SetViewMethod(CVelMarisUVDetectorMethod& target) const;

  // The section "VelMaris Detector". A null sink prints nothing.
  virtual void Print(ExportRecord* record) const;
  virtual void Print(ReportPrinter* printer) const;

  int m_Wavelength1;
  int m_Wavelength2;
  float m_SignalRange;
  float m_TimeConstant;
  float m_MaxOutputVoltage;
  int m_DualRatio;

 protected:
  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;
};

#endif  // VELMARIS_DETECTOR_UV_DETECTOR_METHOD_H_
