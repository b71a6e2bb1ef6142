#include "host/text/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "host/report/format.h"
#include "host/text/cp1252.h"

namespace velmaris {

namespace {

constexpr std::uint32_t kQuietNan = 0x7FC00000u;
const char kHexDigits[] = "0123456789ABCDEF";

std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void AppendHexByte(unsigned char byte, std::string* out) {
  *out += "\\x";
  *out += kHexDigits[byte >> 4];
  *out += kHexDigits[byte & 0xF];
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' ||
         c == 'e' || c == 'E';
}

}  // namespace

std::string IntText(int value) { return FormatValue("%d", value); }

std::string FloatText(float value) {
  if (std::isnan(value)) {
    std::uint32_t bits = FloatBits(value);
    if (bits == kQuietNan) return "NaN";
    std::string text = "NaN:0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
      text += kHexDigits[(bits >> shift) & 0xF];
    }
    return text;
  }
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

namespace {

// ASCII only, so that no locale decides what a spelling is.
std::string LowerAscii(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

bool ParseNonFiniteText(const std::string& text, float* value) {
  // The spellings FloatText writes and those a user types after them
  // ("nan", "INFINITY") read alike.
  if (text.size() > 14) return false;
  const std::string lower = LowerAscii(text);
  if (lower == "infinity") {
    *value = std::numeric_limits<float>::infinity();
    return true;
  }
  if (lower == "-infinity") {
    *value = -std::numeric_limits<float>::infinity();
    return true;
  }
  if (lower == "nan") {
    *value = BitsFloat(kQuietNan);
    return true;
  }
  if (text.size() == 14 && lower.compare(0, 6, "nan:0x") == 0) {
    std::uint32_t bits = 0;
    for (std::size_t i = 6; i < text.size(); ++i) {
      int digit = HexDigit(text[i]);
      if (digit < 0) return false;
      bits = (bits << 4) | static_cast<std::uint32_t>(digit);
    }
    float parsed = BitsFloat(bits);
    if (!std::isnan(parsed)) return false;
    *value = parsed;
    return true;
  }
  return false;
}

bool ParseIntText(const std::string& text, int* value, std::string* error) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  int parsed = 0;
  auto result = std::from_chars(begin, end, parsed);
  if (begin == end || result.ptr != end ||
      (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)) {
    *error = "\"" + text + "\" is not an integer";
    return false;
  }
  if (result.ec == std::errc::result_out_of_range) {
    *error = text + " is out of range for a 32-bit integer";
    return false;
  }
  *value = parsed;
  return true;
}

bool ParseFloatText(const std::string& text, float* value,
                    std::string* error) {
  if (ParseNonFiniteText(text, value)) return true;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  bool plain = begin != end;
  for (const char* p = begin; p != end; ++p) plain = plain && IsNumberCharacter(*p);
  float parsed = 0;
  auto result = plain ? std::from_chars(begin, end, parsed,
                                        std::chars_format::general)
                      : std::from_chars_result{begin, std::errc::invalid_argument};
  if (!plain || result.ptr != end ||
      (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)) {
    *error = "\"" + text + "\" is not a number";
    return false;
  }
  if (result.ec == std::errc::result_out_of_range) {
    *error = text + " is out of range for a 32-bit float";
    return false;
  }
  *value = parsed;
  return true;
}

std::string EscapeText(const std::string& bytes, bool is_name) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '/':
      case '=':
        if (is_name) out += '\\';
        out += c;
        continue;
      default: break;
    }
    char32_t cp = Cp1252CodePoint(byte);
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      AppendHexByte(byte, &out);
    } else {
      AppendUtf8(cp, &out);
    }
  }
  return out;
}

bool UnescapeText(const std::string& text, std::string* bytes,
                  std::string* error) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '\\') {
      if (pos + 1 >= text.size()) {
        *error = "a lone backslash at the end of \"" + text + "\"";
        return false;
      }
      char next = text[pos + 1];
      pos += 2;
      switch (next) {
        case '\\': out += '\\'; continue;
        case 't': out += '\t'; continue;
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case '/': out += '/'; continue;
        case '=': out += '='; continue;
        case '"': out += '"'; continue;
        case 'x': {
          int high = pos < text.size() ? HexDigit(text[pos]) : -1;
          int low = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
          if (high < 0 || low < 0) {
            *error = "\\x needs two hex digits in \"" + text + "\"";
            return false;
          }
          out += static_cast<char>(high * 16 + low);
          pos += 2;
          continue;
        }
        default:
          *error = std::string("unknown escape \\") + next + " in \"" + text +
                   "\"";
          return false;
      }
    }
    char32_t cp;
    std::size_t start = pos;
    if (!DecodeUtf8(text, &pos, &cp)) {
      *error = "malformed UTF-8 in \"" + text + "\"";
      return false;
    }
    int byte = Cp1252Byte(cp);
    if (byte < 0) {
      *error = "\"" + text.substr(start, pos - start) +
               "\" has no byte in code page 1252";
      return false;
    }
    out += static_cast<char>(byte);
  }
  *bytes = std::move(out);
  return true;
}

std::string QuotedText(const std::string& bytes) {
  // A quote inside the text must not read as the end of it.
  std::string text = "\"";
  for (char c : EscapeText(bytes, false)) {
    if (c == '"') text += '\\';
    text += c;
  }
  text += '"';
  return text;
}

std::string OneLine(const std::string& message) {
  std::string out;
  out.reserve(message.size());
  for (char c : message) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHexByte(byte, &out);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace velmaris
