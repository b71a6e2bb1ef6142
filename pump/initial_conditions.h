// The pump's settings for the start of a run: flow (ml/min), run time
// (minutes), the shares of solvent channels A to D (percent) with the solvent
// names and the in-use flags of B, C and D, the pressure limits (psi) and the
// hold-gradient settings.
//
// A plain record: the members are public and nothing is range-checked; what
// a caller or a stored method puts in is stored, copied, compared and
// printed as it stands. Copying and comparison cover the 18 members only,
// never the PersistentObject base. The field table (Fields) is the stored
// layout of the record in method files; its names must never change.
//
// Both prints read the configured gradient type and the column CRP value
// anew each time; nothing is cached. Not thread-safe: an object is used
// from one thread at a time.
#ifndef VELMARIS_PUMP_INITIAL_CONDITIONS_H_
#define VELMARIS_PUMP_INITIAL_CONDITIONS_H_

#include <string>

#include "host/runtime/export.h"
#include "host/report/export_record.h"
#include "host/persistence/persistent_object.h"
#include "host/report/report_printer.h"

class VELMARIS_METHOD_API CVelMarisInitialConditions : public PersistentObject {
 public:
  CVelMarisInitialConditions();
  // The base's copy constructor gives the copy a fresh framework state.
  CVelMarisInitialConditions(const CVelMarisInitialConditions& other) = default;
  CVelMarisInitialConditions& operator=(const CVelMarisInitialConditions& other);

  void GetViewMethod(const CVelMarisInitialConditions& other);
  void SetViewMethod(CVelMarisInitialConditions& other) const;

  // 1 when all 18 members are equal (floats exactly, names byte for byte),
  // else 0.
  int operator==(const CVelMarisInitialConditions& other) const;
  int operator!=(const CVelMarisInitialConditions& other) const;

  // Effective shares in percent: a channel's share when it is in use, else
  // 0. PercentA is the remainder to 100 of the other three; it ignores
  // m_PumpAComp and is not clamped, so it may be negative.
  int PercentA() const;
  int PercentB() const;
  int PercentC() const;
  int PercentD() const;

  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;

  virtual ~CVelMarisInitialConditions();

  // The "VelMaris HPLC Pump Initial Conditions" section. A null sink prints
  // nothing (and reads no configuration).
  virtual void Print(ExportRecord* record);
  virtual void Print(ReportPrinter* printer);

  float m_FlowRate;
  float m_RunTime;
  int m_PumpDComp;
  int m_PumpCComp;
  int m_PumpBComp;
  int m_PumpAComp;
  std::string m_SolventA;
  std::string m_SolventB;
  std::string m_SolventC;
  std::string m_SolventD;
  int m_PumpBStatus;
  int m_PumpCStatus;
  int m_PumpDStatus;
  int m_HighPressure;
  int m_LowPressure;
  int m_HoldGradientActive;
  int m_FlowReducePercent;
  int m_FlowReduce;
};

#endif  // VELMARIS_PUMP_INITIAL_CONDITIONS_H_
