/*
 * Records a printed method report as sections of lines and splits those lines into labels, values
 * and cells. Of passes an empty document to the method's Print, whose calls arrive at the
 * overrides here; each one appends to the last section. The static functions work on the stored
 * text afterwards and need no document.
 */
#include "render/report_document.h"

#include "host/report/format.h"

namespace velmaris {

ReportDocument ReportDocument::Of(const CVelMarisMethod& method) {
  CVelMarisMethod copy(method);
  ReportDocument document;
  copy.Print(&document);
  return document;
}

// The reference is good only until the next section is added, because m_Sections may then move its
// elements.
ReportDocument::Section& ReportDocument::Current() {
  if (m_Sections.empty()) m_Sections.push_back(Section());
  return m_Sections.back();
}

int ReportDocument::PrintHeading(const std::string& title, int) {
  m_Sections.push_back(Section{title, {}});
  return 1;
}

int ReportDocument::PrintLine(const std::string& line) {
  Current().m_Lines.push_back(Line{Kind::kText, line});
  return 1;
}

// Both number overloads format first and end in the plain text overload, so they are stored as
// kText too.
int ReportDocument::PrintLine(const std::string& format, int value) {
  return PrintLine(FormatValue(format, value));
}

int ReportDocument::PrintLine(const std::string& format, float value) {
  return PrintLine(FormatValue(format, static_cast<double>(value)));
}

void ReportDocument::PrintBlankLine(int count, int) {
  // A request for several blank lines is stored as one kBlank line.
  if (count > 0) Current().m_Lines.push_back(Line{Kind::kBlank, std::string()});
}

int ReportDocument::PrintTableLine(const std::string& line) {
  Current().m_Lines.push_back(Line{Kind::kTable, line});
  return 1;
}

std::string ReportDocument::Label(const std::string& line) {
  return line.substr(0, line.find('\t'));
}

// "Flow\t\t0.3" gives "0.3". A line that ends in its tab still sets has_value, with an empty
// value.
std::string ReportDocument::Value(const std::string& line, bool* has_value) {
  const std::size_t tab = line.find('\t');
  *has_value = tab != std::string::npos;
  if (tab == std::string::npos) return std::string();
  const std::size_t value = line.find_first_not_of('\t', tab);
  return value == std::string::npos ? std::string() : line.substr(value);
}

std::vector<std::string> ReportDocument::Cells(const std::string& line) {
  // As the text printer: a run of tabs is one separator (the timetable
  // adds a second tab after a short value), tabs at the end separate
  // nothing.
  std::vector<std::string> cells;
  // "1\t\t2\t" gives the cells "1" and "2"; a leading tab gives an empty first cell, and an empty
  // line gives one empty cell.
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      if (start < line.size() || cells.empty()) cells.push_back(line.substr(start));
      return cells;
    }
    cells.push_back(line.substr(start, tab - start));
    start = line.find_first_not_of('\t', tab);
    if (start == std::string::npos) return cells;
  }
}

}  // namespace velmaris
