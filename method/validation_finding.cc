/*
 * Turns severities and numbers into the text a finding carries, and compares findings. Float texts
 * keep the exact stored value, down to the bits of a NaN. Equality can therefore work on the text
 * alone.
 */
#include "method/validation_finding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/report/format.h"

namespace velmaris {

namespace {

constexpr std::uint32_t kQuietNan = 0x7FC00000u;

}  // namespace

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

std::string IntValueText(int value) {
  return velmaris::FormatValue("%d", value);
}

std::string FloatValueText(float value) {
  if (std::isnan(value)) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Compared by bits, since == on a NaN is false; 0xFFC00000 goes on to give "NaN:0xFFC00000".
    if (bits == kQuietNan) return "NaN";
    // Any other NaN by its bits, as the tool shows it, so that a finding
    // names the very value that is stored.
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "NaN:0x";
    for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(bits >> shift) & 0xF];
    return text;
  }
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // 1.0f comes out as "1" and becomes "1.0"; "1e+10" already reads as a float and stays.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace velmaris
