// The pump's gradient program as a component of the instrument method: one
// gradient timetable, stored as the field "Gradient Table" and printed as
// the "VelMaris HPLC Pump Gradient Timetable" section of the report and of
// the export record.
//
// Copying and comparison cover the table only, never the PersistentObject
// base. Both prints sort the table in place first, so a printed gradient
// stays sorted; they read the configured gradient type (GetGradientType)
// anew each time, to decide which percentage columns show: column A always
// shows the remainder to 100 of the columns B, C and D that the type mixes.
//
// Not thread-safe.
#ifndef VELMARIS_PUMP_GRADIENT_H_
#define VELMARIS_PUMP_GRADIENT_H_

#include "host/runtime/export.h"
#include "host/report/export_record.h"
#include "host/persistence/persistent_object.h"
#include "host/report/report_printer.h"
#include "pump/gradient_table.h"

class VELMARIS_METHOD_API CVelMarisGradient : public PersistentObject {
 public:
  CVelMarisGradient();
  CVelMarisGradient(const CVelMarisGradient& other);
  ~CVelMarisGradient();

  CVelMarisGradient& operator=(const CVelMarisGradient& other);
  // 1 when the tables are equal (same entries, same order), else 0; and the
  // opposite.
  int operator==(const CVelMarisGradient& other) const;
  int operator!=(const CVelMarisGradient& other) const;

  CVelMarisGradientTable GetGradientTable() const;
  void SetGradientTable(const CVelMarisGradientTable& table);

  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;

  // The timetable section; it sorts the timetable first. A null sink prints
  // nothing, sorts nothing and reads no configuration.
  virtual void Print(ExportRecord* record);
  virtual void Print(ReportPrinter* printer);

 private:
  static int ArchiveGradientTable(SecureFile* file, Mode mode,
                                  PersistentObject* object);

  CVelMarisGradientTable m_GradientTable;
};

#endif  // VELMARIS_PUMP_GRADIENT_H_
