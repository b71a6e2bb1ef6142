// One row of the pump's gradient timetable: at a time from the start of the
// run (minutes) it sets the shares of solvent channels A to D (percent), the
// flow and the loading flow (ml/min) and the states of six event outputs.
//
// A plain record: nothing is range-checked or validated, the shares need not
// add up to 100, times may repeat, be negative or not a number. Copying and
// comparison cover the thirteen members only, never the PersistentObject
// base; floats compare exactly (0.0 equals -0.0, adjacent floats differ).
// The field table (Fields) is the stored layout of an entry in method files:
// its names, with their tabs and double blank, must never change.
//
// Not thread-safe; an entry is a value owned by one caller at a time.
#ifndef VELMARIS_PUMP_GRADIENT_ENTRY_H_
#define VELMARIS_PUMP_GRADIENT_ENTRY_H_

#include <string>

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"

namespace velmaris {
class CVelMarisGradientRows;
}  // namespace velmaris

class VELMARIS_METHOD_API CVelMarisGradientEntry : public PersistentObject {
 public:
  CVelMarisGradientEntry();
  // Copies the thirteen members bit for bit; the copy gets a fresh framework
  // state and CommonConstruct is not run.
  CVelMarisGradientEntry(const CVelMarisGradientEntry& other);

  // Sets every member to its default: time 0.0, A 100, B, C and D 0, both
  // flows the float nearest 0.3, all events 0.
  void CommonConstruct();

  CVelMarisGradientEntry& operator=(const CVelMarisGradientEntry& other);
  // 1 when all thirteen members are equal, else 0 (and the opposite).
  int operator==(const CVelMarisGradientEntry& other) const;
  int operator!=(const CVelMarisGradientEntry& other) const;

  // Reading and writing go through the same reference.
  float& Time();
  int& PercentA();
  int& PercentB();
  int& PercentC();
  int& PercentD();
  float& Flow();
  float& LoadingFlow();
  int& EventA();
  int& EventB();
  int& Event3();
  int& Event6();
  int& Event7();
  int& Event8();

  // Texts for the timetable: the time as "%5.2f", a share as "%.1f" of its
  // value, the flow as "%.1f". The entry is left unchanged.
  std::string GetTimeString();
  std::string GetAString();
  std::string GetBString();
  std::string GetCString();
  std::string GetDString();
  std::string GetFlowString();

  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;

  virtual ~CVelMarisGradientEntry();

 private:
  // The table's rows are sorted and searched by time on const tables too.
  friend class velmaris::CVelMarisGradientRows;

  // Declared order, as the record has always held them (D before A).
  float m_Time;
  int m_PercentD;
  int m_PercentC;
  int m_PercentB;
  int m_PercentA;
  float m_Flow;
  int m_EventA;
  int m_EventB;
  float m_LoadingFlow;
  int m_Event3;
  int m_Event6;
  int m_Event7;
  int m_Event8;
};

#endif  // VELMARIS_PUMP_GRADIENT_ENTRY_H_
