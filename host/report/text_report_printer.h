// A ReportPrinter that renders the report as plain text to a std::ostream.
//
// Layout:
// - A heading is written on its own line, underlined with '=' to its width.
// - Within a section (from one heading to the next), every PrintLine line
//   that holds a tab is split at its first run of tabs into label and
//   value, and all such values start in one column: two spaces past the
//   section's longest label. Lines without a tab are written as they stand.
//   Only the first run separates; a tab inside the value (a solvent name,
//   say) stays in it.
// - Table lines (PrintTableLine) of a section are split into cells at every
//   run of tabs (the timetable rows add a tab after short values for tab
//   stops; a run is one column break); each cell but the last of its line
//   is padded to the section's widest cell of that column plus two spaces.
// - Blank lines keep their place among the lines.
// A section's lines are held until the next heading, Flush() or the
// destructor, since the alignment needs all of them.
//
// Texts are bytes of the host code page, Windows-1252. With Encoding::kUtf8
// (the default) they are written as UTF-8: "Injection Volume(\xB5l)" shows
// the micro sign in a terminal; the five bytes Windows-1252 leaves undefined
// become U+FFFD. With Encoding::kRaw the bytes go out as they are. Widths
// count characters, one a byte of the code page, in both encodings.
//
// PrintLine(text) never treats its text as a format; the format forms fill
// their one placeholder through FormatValue (host/format.h).
//
// Not thread-safe: one printer serves one report on one thread.
#ifndef VELMARIS_HOST_TEXT_REPORT_PRINTER_H_
#define VELMARIS_HOST_TEXT_REPORT_PRINTER_H_

#include <ostream>
#include <string>
#include <vector>

#include "host/runtime/export.h"
#include "host/report/report_printer.h"

namespace velmaris {

class VELMARIS_HOST_API TextReportPrinter : public ReportPrinter {
 public:
  enum class Encoding { kUtf8, kRaw };

  explicit TextReportPrinter(std::ostream& out,
                             Encoding encoding = Encoding::kUtf8);
  // Writes what is still held (see Flush); never throws.
  ~TextReportPrinter() override;

  TextReportPrinter(const TextReportPrinter&) = delete;
  TextReportPrinter& operator=(const TextReportPrinter&) = delete;

  int PrintHeading(const std::string& title, int style) override;
  int PrintLine(const std::string& line) override;
  int PrintLine(const std::string& format, int value) override;
  int PrintLine(const std::string& format, float value) override;
  // A count of zero or below writes nothing.
  void PrintBlankLine(int count, int style) override;
  int PrintTableLine(const std::string& line) override;

  // Writes the lines of the section under way, aligned, and flushes the
  // stream. Lines printed afterwards start a new alignment.
  void Flush();

  // Windows-1252 bytes as UTF-8 (the conversion the printer applies).
  static std::string ToUtf8(const std::string& code_page_text);

 private:
  enum class Kind { kLine, kTable, kBlank };
  struct Pending {
    Kind m_Kind;
    std::string m_Text;  // kLine, kTable
    int m_Count;         // kBlank: how many blank lines
  };

  void Write(const std::string& code_page_text);

  std::ostream& m_Out;
  Encoding m_Encoding;
  std::vector<Pending> m_Pending;  // lines of the section under way
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_TEXT_REPORT_PRINTER_H_
