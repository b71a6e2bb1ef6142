#include "pump/external_event.h"

#include <typeinfo>

namespace {

// Fields fills the same entries for every object: the stored layout is
// kept from run to run.
const PersistentObject::FixedLayout kFixedLayout(
    typeid(CVelMarisExternalEvent));

}  // namespace

CVelMarisExternalEvent::~CVelMarisExternalEvent() = default;

void CVelMarisExternalEvent::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  fields.clear();
}
