// The placeholder formatter over any format and value, in a comma-decimal
// locale. Input: one selector byte, then the format, a NUL byte, then the
// value's bytes. Checks:
// - output stays within the format's length plus one rendered value;
// - a format without '%' comes out as it stands;
// - numbers never take the locale's comma;
// - a single well-formed directive renders as the C library renders it in
//   the "C" locale (NaN aside, whose sign platforms print differently).
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/report/format.h"

namespace {

// Widths and precisions beyond these are clamped by the formatter.
constexpr int kMaxWidth = 256;
constexpr int kMaxPrecision = 100;
constexpr std::size_t kMaxNumberText = 320 + kMaxPrecision + kMaxWidth;

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

std::string Reference(const char* format, int value) {
  locale_t previous = uselocale(CLocale());
  char buffer[1024];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  uselocale(previous);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string Reference(const char* format, double value) {
  locale_t previous = uselocale(CLocale());
  char buffer[1024];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  uselocale(previous);
  return std::string(buffer, static_cast<std::size_t>(n));
}

template <typename T>
T Take(const std::string& bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
  return value;
}

// Builds one directive from four bytes and compares with snprintf.
void Differential(const std::uint8_t* p, std::size_t n) {
  if (n < 4 + sizeof(double)) return;
  const bool left = (p[0] & 1) != 0;
  const bool zero = (p[0] & 2) != 0;
  const bool with_precision = (p[0] & 4) != 0;
  const bool is_int = (p[0] & 8) != 0;
  const int width = p[1] % (kMaxWidth + 1);
  const int precision = p[2] % (kMaxPrecision + 1);
  std::string format = "x%";
  if (left) format += '-';
  if (zero) format += '0';
  if (width > 0) format += std::to_string(width);
  if (with_precision) format += "." + std::to_string(precision);
  format += is_int ? "d" : "f";
  format += "y";
  if (is_int) {
    int value;
    std::memcpy(&value, p + 4, sizeof value);
    if (velmaris::FormatValue(format, value) !=
        Reference(format.c_str(), value)) {
      std::abort();
    }
  } else {
    double value;
    std::memcpy(&value, p + 4, sizeof value);
    if (std::isnan(value)) return;
    if (velmaris::FormatValue(format, value) !=
        Reference(format.c_str(), value)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    setlocale(LC_ALL, "de_DE");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  if (selector >= 0xF0) {
    Differential(data + 1, size - 1);
    return 0;
  }
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string format = rest.substr(0, nul);
  const std::string value =
      nul == std::string::npos ? std::string() : rest.substr(nul + 1);
  const bool plain = format.find('%') == std::string::npos;
  const bool has_comma = format.find(',') != std::string::npos;

  std::string out;
  switch (selector % 3) {
    case 0:
      out = velmaris::FormatValue(format, Take<int>(value));
      if (out.size() > format.size() + kMaxNumberText) std::abort();
      if (!has_comma && out.find(',') != std::string::npos) std::abort();
      break;
    case 1:
      out = velmaris::FormatValue(format, Take<double>(value));
      if (out.size() > format.size() + kMaxNumberText) std::abort();
      if (!has_comma && out.find(',') != std::string::npos) std::abort();
      break;
    default:
      out = velmaris::FormatValue(format, value);
      if (out.size() > format.size() + value.size() + kMaxWidth) std::abort();
      break;
  }
  if (plain && out != format) std::abort();
  return 0;
}
