/*
 * Writes a report to a stream, queuing ordinary and table lines together in call order. A heading,
 * a blank-line request, Flush or destruction empties the queue.
 */
#include "host/text_report_printer.h"

#include "host/format.h"

TextReportPrinter::TextReportPrinter(std::ostream& out, Encoding encoding)
    : m_Out(out), m_Encoding(encoding) {}

TextReportPrinter::~TextReportPrinter() { Flush(); }

int TextReportPrinter::PrintHeading(const std::string& title, int) {
  // Held lines precede this heading in the report, so they must go out first.
  Flush();
  m_Out << title << '\n';
  return 1;
}

int TextReportPrinter::PrintLine(const std::string& line) {
  m_Pending.push_back(line);
  return 1;
}

int TextReportPrinter::PrintLine(const std::string& format, int value) {
  return PrintLine(FormatValue(format, value));
}

int TextReportPrinter::PrintLine(const std::string& format, float value) {
  return PrintLine(FormatValue(format, static_cast<double>(value)));
}

// A zero or negative count adds no line breaks but still flushes the queue.
void TextReportPrinter::PrintBlankLine(int count, int) {
  Flush();
  for (int i = 0; i < count; ++i) m_Out << '\n';
}

int TextReportPrinter::PrintTableLine(const std::string& line) {
  m_Pending.push_back(line);
  return 1;
}

void TextReportPrinter::Flush() {
  for (const std::string& line : m_Pending) m_Out << line << '\n';
  m_Pending.clear();
  m_Out.flush();
}
