/*
 * Turns a column text into checked dimensions and back, and computes the empty tube's volume.
 * Parse walks the text once with a shared position: ReadNumber takes a dimension and advances,
 * Parse matches the separators, and what remains is the particle kind. Check then applies the
 * limits; a Column built in code has to be checked by its user. Failures are kArgument errors that
 * begin with the argument's name.
 */
#include "transfer/column.h"

#include <charconv>
#include <cmath>
#include <string>

#include "transfer/number_text.h"
#include "transfer/transfer_error.h"

namespace velmaris {

namespace {

constexpr char kForm[] =
    " (LENGTHxDIAMETER/PARTICLE in mm, mm and \xC2\xB5m, with spp for "
    "superficially porous particles: 150x4.6/5, 100x2.1/2.7spp)";

TransferError Refused(const std::string& argument, const std::string& why) {
  return TransferError(TransferError::Kind::kArgument, argument + ": " + why);
}

// A plain decimal number at `*pos`: digits with at most one point, no sign,
// no exponent, so that "1e3" or "-5" is no column.
bool ReadNumber(const std::string& text, std::size_t* pos, double* value) {
  std::size_t end = *pos;
  bool digits = false, point = false;
  while (end < text.size()) {
    const char c = text[end];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // Stopping is not yet a failure: the slash ends the number in "4.6/5", and "1e3" yields 1,
      // after which Parse refuses the "e" where it wants an x.
      break;
    }
    ++end;
  }
  // *pos moves only on success, so a failed read leaves it at the start of the number.
  if (!digits) return false;
  const auto result = std::from_chars(text.data() + *pos, text.data() + end, *value);
  if (result.ec != std::errc() || result.ptr != text.data() + end) return false;
  *pos = end;
  return true;
}

void CheckRange(const std::string& argument, const char* what, double value,
                double low, double high, const char* unit) {
  // Both limits are themselves allowed values; NaN and infinity are refused.
  if (std::isfinite(value) && value >= low && value <= high) return;
  throw Refused(argument, std::string(what) + " " + SignificantText(value, 6) + " " +
                              unit + " is outside " + SignificantText(low, 6) + " to " +
                              SignificantText(high, 6) + " " + unit);
}

}  // namespace

Column Column::Parse(const std::string& text, const std::string& argument) {
  Column column;
  std::size_t pos = 0;
  auto malformed = [&]() {
    return Refused(argument, "\"" + text + "\" is not a column" + kForm);
  };
  // In "100x2.1/2.7spp", reading 100 leaves the position at the x, 2.1 at the slash and 2.7 at
  // "spp".
  if (!ReadNumber(text, &pos, &column.m_Length)) throw malformed();
  if (pos >= text.size() || (text[pos] != 'x' && text[pos] != 'X')) throw malformed();
  ++pos;
  if (!ReadNumber(text, &pos, &column.m_InnerDiameter)) throw malformed();
  if (pos >= text.size() || text[pos] != '/') throw malformed();
  ++pos;
  if (!ReadNumber(text, &pos, &column.m_ParticleSize)) throw malformed();
  std::string kind = text.substr(pos);
  for (char& c : kind) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // Everything after the third number counts as the kind, so a trailing blank or "5um" is
  // malformed.
  if (kind == "spp") {
    column.m_Kind = ParticleKind::kSuperficiallyPorous;
  } else if (!kind.empty() && kind != "fpp") {
    throw malformed();
  }
  column.Check(argument);
  return column;
}

void Column::Check(const std::string& argument) const {
  CheckRange(argument, "length", m_Length, kMinLength, kMaxLength, "mm");
  CheckRange(argument, "inner diameter", m_InnerDiameter, kMinDiameter, kMaxDiameter,
             "mm");
  CheckRange(argument, "particle size", m_ParticleSize, kMinParticle, kMaxParticle,
             "\xC2\xB5m");
}

std::string Column::Text() const {
  // Fifteen significant digits bring back a typed decimal of up to that length; 17 would print 4.6
  // as 4.5999999999999996.
  return SignificantText(m_Length, 15) + "x" + SignificantText(m_InnerDiameter, 15) +
         "/" + SignificantText(m_ParticleSize, 15) +
         (m_Kind == ParticleKind::kSuperficiallyPorous ? "spp" : "");
}

double Column::TubeVolume() const {
  // For 150x4.6 the radius is 2.3, and pi x 2.3 x 2.3 x 150 is about 2493 mm^3, so the result is
  // 2.49 ml.
  const double radius = m_InnerDiameter / 2.0;
  // mm^3 are microlitres.
  return std::acos(-1.0) * radius * radius * m_Length / 1000.0;
}

}  // namespace velmaris
