// The method report as one HTML page: the gradient picture, then every
// section of the text report, in its order, as a table with the report's
// own labels and values (report_document.h): label and value lines as rows
// of a two-column table, lines without a value as full-width rows, the
// timetable as a table of its own with its header row; after them, when
// the report prints any section, a "Run" section of what one run consumes
// (run_section.h).
//
// Cells can carry marks (a finding of the method's validation, say): the
// cell is marked, the reason shows on hover (its title), and every mark is
// listed under its section. MethodHtml (pictures.h) marks every finding of
// the method's validation under the configuration in use.
//
// Not thread-safe while being set up; Html() is const.
#ifndef VELMARIS_RENDER_REPORT_PAGE_H_
#define VELMARIS_RENDER_REPORT_PAGE_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "method/validation_finding.h"
#include "method/velmaris_method.h"
#include "render/report_document.h"

namespace velmaris {

class ReportPage {
 public:
  // A remark on one cell: the line of a section (indexes into
  // ReportDocument's sections and lines) and the cell of that line (1 the
  // value of a label and value line, 0 its label; the cell index for a
  // table line). Texts are UTF-8.
  struct Mark {
    std::size_t m_Section;
    std::size_t m_Line;
    std::size_t m_Cell;
    std::string m_Code;    // short and stable, may be empty
    std::string m_Reason;
    bool m_Listed = true;  // listed under the section (once per remark)
  };

  explicit ReportPage(const CVelMarisMethod& method);

  // UTF-8; "Method report" when empty.
  void SetTitle(const std::string& title);
  // Where the printed method stands, shown above the picture as a table of
  // label and value (UTF-8): its fingerprint, the last record of its audit
  // trail and whether the file is that record's state. Empty: not shown.
  void SetStanding(const std::vector<std::pair<std::string, std::string>>& lines);
  void AddMark(const Mark& mark);
  // A remark on a section as a whole (no cell to mark).
  void AddSectionNote(std::size_t section, const std::string& text);
  // The findings of validating `method`, the method this page shows: each
  // marked on the cells that print its value (finding_cells.h) and listed
  // under its section; those of a section the report leaves out are listed
  // at the end. Past kMaxFindingsPerSection findings of one section, the
  // rest are counted in one line.
  static constexpr std::size_t kMaxFindingsPerSection = 200;
  void AddFindings(const CVelMarisMethod& method, const std::vector<Finding>& findings);

  const ReportDocument& Document() const { return m_Document; }
  std::string Html() const;
  // The same as one element for another page (HtmlPage::FragmentStart).
  std::string Fragment() const;

 private:
  std::string Sections() const;
  std::string SectionHtml(std::size_t index) const;

  std::string m_Svg;
  ReportDocument m_Document;
  std::string m_Run;  // the "Run" section (run_section.h)
  std::string m_Title;
  std::vector<std::pair<std::string, std::string>> m_Standing;
  std::vector<Mark> m_Marks;
  std::vector<std::pair<std::size_t, std::string>> m_SectionNotes;
  std::vector<std::string> m_OtherNotes;  // of no section the report prints
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_REPORT_PAGE_H_
