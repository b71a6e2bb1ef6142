/*
 * Leaves nothing to store, even when the passed list already holds entries.
 */
#include "pump/external_event.h"

CVelMarisExternalEvent::~CVelMarisExternalEvent() = default;

void CVelMarisExternalEvent::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  fields.clear();
}
