/*
 * Turns a gradient timetable into delimited text and checks that such text can be read back. Write
 * emits a header line and then one line per entry, passing times and flows through NumberText and
 * shares and events through integer formatting. Unreadable takes the finished text, runs it
 * through the reader and translates a refusal into a row index. Nothing is kept between calls.
 */
#include "host/report/format.h"
#include "pump/gradient_table_writer.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "pump/gradient_entry.h"
#include "pump/gradient_table_reader.h"

namespace velmaris {

std::string CVelMarisGradientTableWriter::NumberText(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The largest float takes 39 digits, the smallest 45 decimals.
  char buffer[128];
  // to_chars ignores the locale, so the decimal mark is a point and cannot clash with the comma
  // separator. It writes no terminating null, hence the string is built up to result.ptr.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                              std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string CVelMarisGradientTableWriter::Write(CVelMarisGradientTable& table,
                                                Separator separator,
                                                bool events) {
  const char cut = separator == Separator::kTab ? '\t' : ',';
  std::string text;
  for (const char* header : {"t [min]", "A [%]", "B [%]", "C [%]", "D [%]",
                             "flow rate [ml/min]"}) {
    if (!text.empty()) text += cut;
    text += header;
  }
  if (events) {
    text += cut;
    text += "event A";
    text += cut;
    text += "event B";
  }
  text += '\n';
  const int count = table.GetSize();
  for (int i = 0; i < count; ++i) {
    CVelMarisGradientEntry entry;
    table.GetTableEntry(i, entry);
    text += NumberText(entry.Time());
    for (int share : {entry.PercentA(), entry.PercentB(), entry.PercentC(),
                      entry.PercentD()}) {
      text += cut;
      text += velmaris::FormatValue("%d", share);
    }
    text += cut;
    text += NumberText(entry.Flow());
    if (events) {
      text += cut;
      text += velmaris::FormatValue("%d", entry.EventA());
      text += cut;
      text += velmaris::FormatValue("%d", entry.EventB());
    }
    text += '\n';
  }
  return text;
}

std::string CVelMarisGradientTableWriter::Unreadable(const std::string& written) {
  CVelMarisGradientTableReader::Options options;
  // The limit is the text's own length, so a large table is not refused for its size.
  options.m_MaxBytes = written.size();
  CVelMarisGradientTableReader reader;
  if (reader.Read(written, options)) return std::string();
  const std::string& error = reader.Error();
  // "line L, column C (...): why": the header is line 1, row 0 line 2.
  int line = 0;
  std::size_t i = 5;
  if (error.compare(0, 5, "line ") == 0) {
    while (i < error.size() && error[i] >= '0' && error[i] <= '9') {
      line = line * 10 + (error[i++] - '0');
      if (line > (1 << 30)) break;
    }
  }
  if (line < 2) return error;
  return "row " + velmaris::FormatValue("%d", line - 2) + ": " + error;
}

}  // namespace velmaris
