// The states that the pump's external-event output switches 1, 2, 3, 6, 7
// and 8 take at the start of a run (switches 4 and 5 have no setting), and
// whether events are enabled.
//
// A switch state is 1 "On", 2 "Off", 3 "Pulse"; every other value, 0 and
// negatives included, shows as "No Change". States are never range-checked:
// they are stored, copied and compared unchanged. m_EventsEnabled is stored,
// copied and compared, and read for nothing else. Copying and comparison
// cover the seven members only, never the PersistentObject base. The field
// table (Fields) is the stored layout of the record; its names must never
// change. Not thread-safe: an object is used from one thread at a time.
//
// Only Fields is virtual; the destructor is not, so never delete an object
// of this class through a pointer to a derived class.
#ifndef VELMARIS_PUMP_INITIAL_EVENTS_H_
#define VELMARIS_PUMP_INITIAL_EVENTS_H_

#include <string>

#include "host/runtime/export.h"
#include "host/report/export_record.h"
#include "host/persistence/persistent_object.h"
#include "host/report/report_printer.h"

class VELMARIS_METHOD_API CVelMarisInitialEvents : public PersistentObject {
 public:
  CVelMarisInitialEvents();
  // Copies the source's values as they are; the base starts fresh.
  CVelMarisInitialEvents(const CVelMarisInitialEvents& other);
  CVelMarisInitialEvents& operator=(const CVelMarisInitialEvents& other);
  ~CVelMarisInitialEvents();

  // Puts all seven members back to their defaults: events disabled, every
  // switch "On".
  void CommonConstruct();

  void GetViewMethod(const CVelMarisInitialEvents& other);
  void SetViewMethod(CVelMarisInitialEvents& other) const;

  // 1 when m_EventsEnabled and the six states are equal, else 0.
  int operator==(const CVelMarisInitialEvents& other) const;
  int operator!=(const CVelMarisInitialEvents& other) const;

  int& InitSwitch1() { return m_InitSwitch1; }
  int& InitSwitch2() { return m_InitSwitch2; }
  int& InitSwitch3() { return m_InitSwitch3; }
  int& InitSwitch6() { return m_InitSwitch6; }
  int& InitSwitch7() { return m_InitSwitch7; }
  int& InitSwitch8() { return m_InitSwitch8; }

  // Sets `text` to the display text of switch state `state`. Depends on
  // nothing of the object.
  void GetOutputSwitchString(int state, std::string& text);

  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;

  // The "Initial Events" section: one line per switch. A null sink prints
  // nothing.
  void Print(ReportPrinter* printer);
  void Print(ExportRecord* record);

  int m_InitSwitch1;
  int m_InitSwitch2;
  int m_InitSwitch3;
  int m_InitSwitch6;
  int m_InitSwitch7;
  int m_InitSwitch8;
  int m_EventsEnabled;
};

#endif  // VELMARIS_PUMP_INITIAL_EVENTS_H_
