// A ReportPrinter that renders the report as text to a std::ostream.
//
// Headings are set apart; within a section, label/value lines are aligned at
// their tab, and table lines at their tabs. Texts are host code page
// (Windows-1252) bytes; output is UTF-8 unless raw bytes are asked for.
#ifndef VELMARIS_HOST_TEXT_REPORT_PRINTER_H_
#define VELMARIS_HOST_TEXT_REPORT_PRINTER_H_

#include <ostream>
#include <string>
#include <vector>

#include "host/export.h"
#include "host/report_printer.h"

class VELMARIS_HOST_API TextReportPrinter : public ReportPrinter {
 public:
  enum class Encoding { kUtf8, kRaw };

  explicit TextReportPrinter(std::ostream& out,
                             Encoding encoding = Encoding::kUtf8);
  ~TextReportPrinter() override;

  int PrintHeading(const std::string& title, int style) override;
  int PrintLine(const std::string& line) override;
  int PrintLine(const std::string& format, int value) override;
  int PrintLine(const std::string& format, float value) override;
  void PrintBlankLine(int count, int style) override;
  int PrintTableLine(const std::string& line) override;

  // Writes out what is still held for alignment. Called by the destructor.
  void Flush();

 private:
  std::ostream& m_Out;
  Encoding m_Encoding;
  std::vector<std::string> m_Pending;  // lines of the section under way
};

#endif  // VELMARIS_HOST_TEXT_REPORT_PRINTER_H_
