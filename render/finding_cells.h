// Where the findings of a method's validation (method/method_validator.h)
// show in its report: the cells of a ReportDocument that print the value
// each finding names, so that a report page can mark them.
//
// Found from the library's own output rather than from a list of labels:
// the value a finding's path names is changed in a copy of the method
// (through the walk over stored values, host/persistence/stored_values.h,
// so every stored name is reached) and the report printed again; the cells that change are the cells that show it,
// narrowed to those that print the changed value itself when there are
// several (B and the A computed from it). A value the report does not print
// (a channel status, a loading flow) gets no cell but the section of its
// component. Timetable rows are found at their printed place: the report
// sorts them, a finding names the stored index.
//
// Cost: one print of the method without its timetable per finding outside
// the timetable, one print of a one-row method per distinct timetable field,
// and one sort of the times. The method is never changed. Not thread-safe:
// printing reads the configuration in use.
#ifndef VELMARIS_RENDER_FINDING_CELLS_H_
#define VELMARIS_RENDER_FINDING_CELLS_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "method/validation_finding.h"
#include "method/velmaris_method.h"
#include "pump/gradient_table.h"
#include "render/report_document.h"

namespace velmaris {

class FindingCells {
 public:
  struct Place {
    // The section, or kNoSection when the report prints no section of the
    // component (its instrument is not configured).
    std::size_t m_Section;
    // The cells: line index in the section and cell (1 the value of a label
    // and value line; a table line's cell index). Empty: no cell shows it.
    std::vector<std::pair<std::size_t, std::size_t>> m_Cells;
  };
  static constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

  // `document` must be the report of `method` (ReportDocument::Of).
  FindingCells(const CVelMarisMethod& method, const ReportDocument& document);

  Place Locate(const Finding& finding);

 private:
  struct FieldPlace {
    std::string m_Key;  // component and field name
    Place m_Place;
  };

  std::size_t GradientSection();
  Place LocateValue(const std::vector<std::string>& steps);
  Place LocateRowField(std::vector<std::string> steps, int row);
  std::size_t PrintedRow(int stored_row);

  const CVelMarisMethod& m_Method;
  const ReportDocument& m_Document;
  CVelMarisMethod m_Bare;  // the method without its timetable
  ReportDocument m_BareDocument;
  std::vector<FieldPlace> m_Known;
  CVelMarisGradientTable m_Table;  // the method's, copied once when asked
  bool m_TableCopied = false;
  std::vector<std::size_t> m_PrintedRows;  // by stored index, once asked
  bool m_RowsSorted = false;
  std::size_t m_GradientSection = kNoSection;
  bool m_GradientSectionKnown = false;
  std::vector<std::size_t> m_TableLines;  // of the timetable section
  std::map<std::string, std::vector<std::size_t>> m_RowColumns;  // by field
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_FINDING_CELLS_H_
