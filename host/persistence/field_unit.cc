#include "host/persistence/field_unit.h"

namespace velmaris {

namespace {

struct UnitTexts {
  const char* m_CodePage;
  const char* m_Utf8;
};

// Indexed by the enumerator; the two columns differ only in the micro and
// degree signs.
constexpr UnitTexts kUnitTexts[] = {
    {"", ""},
    {"min", "min"},
    {"ml/min", "ml/min"},
    {"%", "%"},
    {"psi", "psi"},
    {"\xB5l", "\xC2\xB5l"},
    {"mm", "mm"},
    {"\xB0" "C", "\xC2\xB0" "C"},
    {"nm", "nm"},
    {"V", "V"},
};

const UnitTexts& TextsOf(FieldUnit unit) {
  const auto index = static_cast<unsigned>(unit);
  return index < sizeof kUnitTexts / sizeof kUnitTexts[0] ? kUnitTexts[index]
                                                          : kUnitTexts[0];
}

}  // namespace

const char* UnitText(FieldUnit unit) { return TextsOf(unit).m_CodePage; }

const char* UnitTextUtf8(FieldUnit unit) { return TextsOf(unit).m_Utf8; }

}  // namespace velmaris
