// The method report as the library prints it, kept as data: a
// ReportPrinter that records every section with its lines, so that HTML
// pages show the same sections, labels and values as the text report,
// taken from the same print operations and formatted by the same
// formatter (host/report/format.h).
//
// A line that holds a tab is a label and a value, split at the first run
// of tabs as the text printer aligns them; a table line is split into
// cells at every run of tabs, as the text printer aligns its columns.
// Texts stay code-page bytes. Lines printed before the first heading go
// into a section without a heading. Not thread-safe: one document records
// one report on one thread.
#ifndef VELMARIS_RENDER_REPORT_DOCUMENT_H_
#define VELMARIS_RENDER_REPORT_DOCUMENT_H_

#include <string>
#include <vector>

#include "host/report/report_printer.h"
#include "method/velmaris_method.h"

namespace velmaris {

class ReportDocument : public ReportPrinter {
 public:
  enum class Kind { kText, kTable, kBlank };
  struct Line {
    Kind m_Kind;
    std::string m_Text;  // kText, kTable: as printed, code-page bytes
  };
  struct Section {
    std::string m_Heading;
    std::vector<Line> m_Lines;
  };

  // The report of a copy of `method` (printing sorts the timetable).
  static ReportDocument Of(const CVelMarisMethod& method);

  int PrintHeading(const std::string& title, int style) override;
  int PrintLine(const std::string& line) override;
  int PrintLine(const std::string& format, int value) override;
  int PrintLine(const std::string& format, float value) override;
  void PrintBlankLine(int count, int style) override;
  int PrintTableLine(const std::string& line) override;

  const std::vector<Section>& Sections() const { return m_Sections; }

  // A text line's label and value; the value is empty, and `has_value`
  // false, for a line without a tab.
  static std::string Label(const std::string& line);
  static std::string Value(const std::string& line, bool* has_value);
  // A table line's cells.
  static std::vector<std::string> Cells(const std::string& line);

 private:
  Section& Current();

  std::vector<Section> m_Sections;
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_REPORT_DOCUMENT_H_
