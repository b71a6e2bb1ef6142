#include "render/markup_text.h"

#include <cstdint>

#include "host/report/text_report_printer.h"

namespace velmaris {

namespace {

void AppendUtf8(std::string* out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    *out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out += static_cast<char>(0xC0 | (code_point >> 6));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out += static_cast<char>(0xE0 | (code_point >> 12));
    *out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code_point >> 18));
    *out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// One decoded character of valid UTF-8, escaped for markup.
void AppendEscaped(std::string* out, std::uint32_t code_point) {
  switch (code_point) {
    case '&': *out += "&amp;"; return;
    case '<': *out += "&lt;"; return;
    case '>': *out += "&gt;"; return;
    case '"': *out += "&quot;"; return;
    case '\'': *out += "&#39;"; return;
    default: break;
  }
  // XML 1.0 allows no C0 control but tab, line feed and carriage return,
  // not even as a reference; a picture of the control keeps it visible.
  if (code_point < 0x20) {
    AppendUtf8(out, 0x2400 + code_point);
  } else if (code_point == 0x7F) {
    AppendUtf8(out, 0x2421);
  } else if ((code_point >= 0x80 && code_point < 0xA0) ||
             code_point == 0xFFFE || code_point == 0xFFFF) {
    AppendUtf8(out, 0xFFFD);
  } else {
    AppendUtf8(out, code_point);
  }
}

// The length of the valid UTF-8 sequence at text[i] and its code point, or
// 0 when the bytes there are no valid sequence.
std::size_t DecodeUtf8(const std::string& text, std::size_t i,
                       std::uint32_t* code_point) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(text[k]);
  };
  const unsigned lead = byte(i);
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint32_t value = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned next = byte(i + k);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *code_point = value;
  return length;
}

}  // namespace

std::string MarkupText::FromUtf8(const std::string& utf8_text) {
  std::string out;
  out.reserve(utf8_text.size() + utf8_text.size() / 8);
  std::size_t i = 0;
  while (i < utf8_text.size()) {
    std::uint32_t code_point = 0;
    const std::size_t length = DecodeUtf8(utf8_text, i, &code_point);
    if (length == 0) {
      AppendUtf8(&out, 0xFFFD);
      ++i;
    } else {
      AppendEscaped(&out, code_point);
      i += length;
    }
  }
  return out;
}

std::string MarkupText::FromCodePage(const std::string& code_page_text) {
  // The report printer's own transcoding, so that a name reads the same in
  // the text report and in a picture.
  return FromUtf8(TextReportPrinter::ToUtf8(code_page_text));
}

std::string MarkupText::FromCodePageShortened(const std::string& code_page_text,
                                              std::size_t limit) {
  // One byte of the code page is one character.
  if (code_page_text.size() <= limit || limit == 0) {
    return FromCodePage(code_page_text);
  }
  return FromCodePage(code_page_text.substr(0, limit - 1)) + "\xE2\x80\xA6";
}

}  // namespace velmaris
