// The unit of a stored number, given once where a class fills its field
// table, so that every face of a method (report readers, the tool, checks
// of plausible values) learns it from the class itself.
//
// A unit is a description only: it is not stored in a method file and
// changes no stored byte. Its text comes in two forms: the host code page
// (Windows-1252, "\xB5l", "\xB0C"), as every text the library keeps, and
// UTF-8 ("µl", "°C"), for faces that print to a terminal or write JSON.
// New units go at the end; the numbers are not stored anywhere but hosts
// may keep them.
#ifndef VELMARIS_HOST_FIELD_UNIT_H_
#define VELMARIS_HOST_FIELD_UNIT_H_

#include <cstdint>

#include "host/runtime/export.h"

namespace velmaris {

enum class FieldUnit : std::uint8_t {
  kNone = 0,        // a code, a flag, a count, or a number with no unit
  kMinutes,         // "min"
  kMlPerMinute,     // "ml/min"
  kPercent,         // "%"
  kPsi,             // "psi"
  kMicrolitres,     // "\xB5l"
  kMillimetres,     // "mm"
  kDegreesCelsius,  // "\xB0" "C"
  kNanometres,      // "nm"
  kVolts,           // "V"
};

// The unit's text in the host code page; "" for kNone and for a number
// that is no unit.
VELMARIS_HOST_API const char* UnitText(FieldUnit unit);
// The same text in UTF-8.
VELMARIS_HOST_API const char* UnitTextUtf8(FieldUnit unit);

}  // namespace velmaris

#endif  // VELMARIS_HOST_FIELD_UNIT_H_
