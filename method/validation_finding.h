// One finding of method validation (method_validator.h): a value of a
// method that the instrument cannot run, that contradicts another, or that
// is plausible but probably a mistake.
//
// A plain value, simple to copy and to hand to other languages: the rule's
// stable code ("G111"), its severity, the path of the value as the stored
// names joined by '/' ("VelMarisPumpGradient/Gradient Table/Gradient
// Array/3/Gradient Flow", names byte for byte, so "Gradient\tA" holds a
// tab), the timetable row (its stored index) or -1, the value as stored in
// text form, and one sentence saying what is wrong and what would be right.
// Texts are code-page bytes, like every text of the library.
#ifndef VELMARIS_METHOD_VALIDATION_FINDING_H_
#define VELMARIS_METHOD_VALIDATION_FINDING_H_

#include <string>

#include "host/runtime/export.h"

namespace velmaris {

// Ordered: a threshold keeps the findings at or above it. Error: the
// instrument cannot run the value or it contradicts another. Warning:
// plausible but probably a mistake. Note: worth a look.
enum class Severity { kNote = 0, kWarning = 1, kError = 2 };

// "note", "warning", "error".
VELMARIS_METHOD_API const char* SeverityName(Severity severity);
// The reverse of SeverityName; false for any other text.
VELMARIS_METHOD_API bool ParseSeverity(const std::string& text,
                                       Severity* severity);

struct VELMARIS_METHOD_API Finding {
  // How m_Value is written: an int in decimal; a float in the shortest text
  // that reads back to the same 32-bit float, with ".0" on whole numbers
  // ("0.3", "-0.5", "1.0", "1e+10"), "NaN", "Infinity" or
  // "-Infinity"; a text as its bytes.
  enum class Kind { kInt, kFloat, kText };

  std::string m_Code;
  Severity m_Severity = Severity::kNote;
  std::string m_Path;
  int m_Row = -1;
  Kind m_Kind = Kind::kInt;
  std::string m_Value;
  std::string m_Message;

  bool operator==(const Finding& other) const;
  bool operator!=(const Finding& other) const { return !(*this == other); }
};

// The value texts of Finding::m_Value.
VELMARIS_METHOD_API std::string IntValueText(int value);
VELMARIS_METHOD_API std::string FloatValueText(float value);

}  // namespace velmaris

#endif  // VELMARIS_METHOD_VALIDATION_FINDING_H_
