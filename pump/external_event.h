// An external-event record of the pump. The line keeps no settings in it
// yet: its field table is empty, so it stores and loads as an empty object.
// Of the class only the destructor is part of the library's interface; it
// releases the PersistentObject base and nothing else. Not thread-safe.
#ifndef VELMARIS_PUMP_EXTERNAL_EVENT_H_
#define VELMARIS_PUMP_EXTERNAL_EVENT_H_

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"

class CVelMarisExternalEvent : public PersistentObject {
 public:
  CVelMarisExternalEvent() = default;
  CVelMarisExternalEvent(const CVelMarisExternalEvent&) = default;
  CVelMarisExternalEvent& operator=(const CVelMarisExternalEvent&) = default;
  VELMARIS_METHOD_API ~CVelMarisExternalEvent();

  // Sets the table to no entries.
  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;
};

#endif  // VELMARIS_PUMP_EXTERNAL_EVENT_H_
