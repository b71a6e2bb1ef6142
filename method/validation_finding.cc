#include "method/validation_finding.h"

#include "host/text/value_text.h"

namespace velmaris {

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kNote: return "note";
    case Severity::kWarning: return "warning";
    case Severity::kError: return "error";
  }
  // Reached only by a number cast to Severity that matches no enumerator.
  return "note";
}

// Matching is exact and case-sensitive; on false, *severity keeps its old value.
bool ParseSeverity(const std::string& text, Severity* severity) {
  for (Severity candidate :
       {Severity::kNote, Severity::kWarning, Severity::kError}) {
    if (text == SeverityName(candidate)) {
      *severity = candidate;
      return true;
    }
  }
  return false;
}

// Values compare as text, so two findings on the same NaN are equal, although a NaN never equals
// itself as a float.
bool Finding::operator==(const Finding& other) const {
  return m_Code == other.m_Code && m_Severity == other.m_Severity &&
         m_Path == other.m_Path && m_Row == other.m_Row &&
         m_Kind == other.m_Kind && m_Value == other.m_Value &&
         m_Message == other.m_Message;
}

// The text forms every face shows a stored value in (host/text), so that a
// finding names a value exactly as show, set and JSON write it.
std::string IntValueText(int value) { return IntText(value); }

std::string FloatValueText(float value) { return FloatText(value); }

}  // namespace velmaris
