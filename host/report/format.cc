#include "host/report/format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace velmaris {

// Rendering rules beyond the notation, fixed here so that every sink and
// every platform prints the same bytes:
// - A placeholder is '%', optional flags '-' (left-align) and '0' (pad with
//   zeros), an optional width, an optional '.' and precision, then 'd', 'f'
//   or 's'. "%%" is one '%'. Anything else after a '%' (including "%n",
//   "%x", "%ld", a '%' at the end) is copied as it stands.
// - The first placeholder whose conversion fits the value ('d' for an int,
//   'f' for a number, 's' for a text) receives it; every other placeholder,
//   fitting or not, is copied as it stands. A format with no fitting
//   placeholder prints its text without the value. Nothing else is read.
// - Width and precision are clamped to kMaxWidth and kMaxPrecision so that a
//   "%999999d" costs a bounded amount of memory.
// - Numbers come from std::to_chars: the decimal separator is always '.',
//   whatever the locale, and fixed-point results are correctly rounded from
//   the exact binary value as the C library's printf rounds them. Not-a-
//   number prints "nan" whatever its sign bit (the sign of a NaN carries no
//   meaning and platforms disagree on it); infinities print "inf", "-inf".

namespace {

constexpr int kMaxWidth = 256;
constexpr int kMaxPrecision = 100;

enum class Kind { kInt, kNumber, kText };

struct Directive {
  bool left = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // none given
  char conversion = 0;
};

// Parses the placeholder that starts at format[pos] (a '%'). On success sets
// *directive and *end (one past the conversion letter).
bool ParseDirective(const std::string& format, std::size_t pos, Directive* directive,
               std::size_t* end) {
  std::size_t i = pos + 1;
  const std::size_t n = format.size();
  Directive s;
  while (i < n && (format[i] == '-' || format[i] == '0')) {
    if (format[i] == '-') {
      s.left = true;
    } else {
      s.zero = true;
    }
    ++i;
  }
  auto read_number = [&](int* out) {
    long long value = 0;
    while (i < n && format[i] >= '0' && format[i] <= '9') {
      if (value <= kMaxWidth) value = value * 10 + (format[i] - '0');
      ++i;
    }
    *out = static_cast<int>(value);
  };
  read_number(&s.width);
  if (i < n && format[i] == '.') {
    ++i;
    read_number(&s.precision);
  }
  if (i >= n) return false;
  const char c = format[i];
  if (c != 'd' && c != 'f' && c != 's') return false;
  s.conversion = c;
  if (s.width > kMaxWidth) s.width = kMaxWidth;
  if (s.precision > kMaxPrecision) s.precision = kMaxPrecision;
  *directive = s;
  *end = i + 1;
  return true;
}

bool Fits(char conversion, Kind kind) {
  switch (kind) {
    case Kind::kInt:
      return conversion == 'd';
    case Kind::kNumber:
      return conversion == 'f';
    case Kind::kText:
      return conversion == 's';
  }
  return false;
}

// Pads `body` (with its sign, if any, as the first `sign_length` bytes) to the
// directive's width.
void AppendPadded(std::string* out, const std::string& body,
                  std::size_t sign_length, const Directive& directive, bool zero_ok) {
  const std::size_t width = static_cast<std::size_t>(directive.width);
  if (body.size() >= width) {
    *out += body;
    return;
  }
  const std::size_t fill = width - body.size();
  if (directive.left) {
    *out += body;
    out->append(fill, ' ');
  } else if (directive.zero && zero_ok) {
    out->append(body, 0, sign_length);
    out->append(fill, '0');
    out->append(body, sign_length, std::string::npos);
  } else {
    out->append(fill, ' ');
    *out += body;
  }
}

void AppendInt(std::string* out, int value, const Directive& directive) {
  char buffer[16];
  const long long wide = value;
  const unsigned long long magnitude =
      wide < 0 ? static_cast<unsigned long long>(-wide)
               : static_cast<unsigned long long>(wide);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  std::string digits(buffer, result.ptr);
  if (directive.precision >= 0 &&
      digits.size() < static_cast<std::size_t>(directive.precision)) {
    digits.insert(0, static_cast<std::size_t>(directive.precision) - digits.size(),
                  '0');
  }
  // As printf: an explicit precision of 0 prints nothing for the value 0.
  if (directive.precision == 0 && value == 0) digits.clear();
  std::string body = value < 0 ? "-" + digits : digits;
  AppendPadded(out, body, value < 0 ? 1 : 0, directive, directive.precision < 0);
}

void AppendNumber(std::string* out, double value, const Directive& directive) {
  if (std::isnan(value)) {
    AppendPadded(out, "nan", 0, directive, false);
    return;
  }
  if (std::isinf(value)) {
    AppendPadded(out, value < 0 ? "-inf" : "inf", value < 0 ? 1 : 0, directive,
                 false);
    return;
  }
  const int precision = directive.precision < 0 ? 6 : directive.precision;
  // The largest double has 309 integer digits; with the sign, the point and
  // kMaxPrecision decimals this always fits.
  char buffer[320 + kMaxPrecision];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::fixed, precision);
  if (result.ec != std::errc()) {
    AppendPadded(out, "?", 0, directive, false);
    return;
  }
  std::string body(buffer, result.ptr);
  AppendPadded(out, body, body[0] == '-' ? 1 : 0, directive, true);
}

void AppendText(std::string* out, const std::string& value, const Directive& directive) {
  if (directive.precision >= 0 &&
      value.size() > static_cast<std::size_t>(directive.precision)) {
    AppendPadded(out, value.substr(0, static_cast<std::size_t>(directive.precision)),
                 0, directive, false);
  } else {
    AppendPadded(out, value, 0, directive, false);
  }
}

template <typename Emit>
std::string Render(const std::string& format, Kind kind, Emit emit) {
  std::string out;
  out.reserve(format.size() + 16);
  bool used = false;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    Directive directive;
    std::size_t end = 0;
    if (ParseDirective(format, i, &directive, &end) && !used &&
        Fits(directive.conversion, kind)) {
      emit(&out, directive);
      used = true;
      i = end;
      continue;
    }
    // Not ours to fill: the '%' stays and the rest is copied on as text.
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

std::string FormatValue(const std::string& format, int value) {
  return Render(format, Kind::kInt, [value](std::string* out, const Directive& s) {
    AppendInt(out, value, s);
  });
}

std::string FormatValue(const std::string& format, double value) {
  return Render(format, Kind::kNumber,
                [value](std::string* out, const Directive& s) {
                  AppendNumber(out, value, s);
                });
}

std::string FormatValue(const std::string& format, const std::string& value) {
  return Render(format, Kind::kText,
                [&value](std::string* out, const Directive& s) {
                  AppendText(out, value, s);
                });
}

std::string FormatDecimal(std::uint64_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::string text;
  while (n > 0) text += digits[--n];
  return text;
}

}  // namespace velmaris
