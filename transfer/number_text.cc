/*
 * Turns doubles into report text through std::to_chars, which ignores the locale. FixedText does
 * the rounding and sign clean-up, and the other two build on it, so a value too small to show
 * loses its sign in percentages as well.
 */
#include "transfer/number_text.h"

#include <charconv>
#include <cmath>

namespace velmaris {

namespace {

std::string NonFinite(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value);
  // The largest double has 309 digits before the point, so with sign and point this leaves room
  // for 89 decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  // "-0.00": a change too small to show has no direction either.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

std::string SignificantText(double value, int digits) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0) return "0";
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  if (exponent < -4 || exponent >= 15) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, digits - 1);
    return std::string(buffer, result.ptr);
  }
  // At 5 digits, 0.29773 has exponent -1 and gets 5 decimals; 150 gets 2 and is trimmed back to
  // "150".
  const int decimals = digits - 1 - exponent;
  std::string text = FixedText(value, decimals > 0 ? decimals : 0);
  // Trailing zeros after the point say nothing here.
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string PercentChangeText(double change) {
  std::string text = FixedText(change * 100.0, 2);
  if (text[0] != '-' && text != "0.00") text.insert(0, "+");
  return text + " %";
}

}  // namespace velmaris
