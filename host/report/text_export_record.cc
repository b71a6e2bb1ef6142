/*
 * Collects an export in one growing string, passing values through FormatValue first.
 */
#include "host/report/text_export_record.h"

#include "host/report/format.h"

namespace velmaris {

TextExportRecord::TextExportRecord() = default;

TextExportRecord::~TextExportRecord() = default;

void TextExportRecord::WriteFormatString(std::string format, int value) {
  m_Text += FormatValue(format, value);
  m_Text += '\n';
}

void TextExportRecord::WriteFormatString(std::string format, float value) {
  // Widening to double is exact, so the float's own digits show: 0.1f under "%.9f" gives
  // 0.100000001.
  m_Text += FormatValue(format, static_cast<double>(value));
  m_Text += '\n';
}

void TextExportRecord::WriteText(const char* text) {
  if (text != nullptr) m_Text += text;
}

}  // namespace velmaris
