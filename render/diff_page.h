// Two versions of a method compared on one HTML page: both gradient
// profiles in one picture (the earlier dashed, the later solid), a list
// of every value that differs, and every section of the report with the
// two versions side by side, each differing value marked in both
// columns (the old struck, the new inserted).
//
// The two versions are the same when they are stored alike, bit for bit
// (a NaN equals the same NaN, -0.0 differs from 0.0), as `diff` compares.
// The report sections are matched by heading, their lines by position
// (label and value lines among themselves, timetable rows by index after
// the report's sort); a line only one version has is shown against an
// empty cell. Labels are UTF-8 and name the versions ("A", a file name).
//
// Not thread-safe while being set up; Html() is const.
#ifndef VELMARIS_RENDER_DIFF_PAGE_H_
#define VELMARIS_RENDER_DIFF_PAGE_H_

#include <optional>
#include <string>
#include <vector>

#include "method/velmaris_method.h"
#include "render/gradient_profile.h"
#include "render/report_document.h"

namespace velmaris {

class DiffPage {
 public:
  // One differing value: where (UTF-8), and both values (UTF-8 markup-free
  // text; empty where a version has none).
  struct Change {
    std::string m_Where;
    std::string m_Before;
    std::string m_After;
    // For a timetable row: "added", "removed" or "changed", which the row
    // of the list carries as its class ("row-added", ...); empty otherwise.
    std::string m_Mark{};
  };

  DiffPage(const CVelMarisMethod& before, const CVelMarisMethod& after,
           const std::string& before_label, const std::string& after_label);

  // One differing stored value as the walk over stored values finds it
  // (the words of `diff` and of an audit trail's history): its path, for a
  // timetable row the row's time, and the old and new value texts, one of
  // them absent for a row added or removed.
  struct StoredChange {
    std::string m_Path;
    std::optional<std::string> m_At;
    std::optional<std::string> m_Old;
    std::optional<std::string> m_New;
  };

  // The differing values the list shows. Without a call, the list holds
  // the report's differing cells.
  void SetChanges(std::vector<Change> changes);
  // The same from stored changes, in diff's words: a row added or removed
  // is one line ("…: row added at 7.5 min") and marked, a changed value of
  // a row is marked as changed.
  void SetStoredChanges(const std::vector<StoredChange>& changes);
  // The report's differing cells, "Section / Label" with the two values.
  std::vector<Change> ReportChanges() const;

  // True when the versions are stored alike.
  bool Same() const;
  std::string Html() const;

  // The list names the first this many differing values and counts the
  // rest; every one is marked in the sections.
  static constexpr std::size_t kMaxListed = 1000;

 private:
  std::string SectionHtml(const ReportDocument::Section* before,
                          const ReportDocument::Section* after) const;

  GradientProfile m_BeforeProfile;
  GradientProfile m_AfterProfile;
  ReportDocument m_Before;
  ReportDocument m_After;
  std::string m_BeforeLabel;
  std::string m_AfterLabel;
  bool m_StoredAlike = false;  // the same stored bytes, bit for bit
  bool m_HasChanges = false;
  std::size_t m_ChangeCount = 0;  // of m_Changes, or more when it was cut
  std::vector<Change> m_Changes;
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_DIFF_PAGE_H_
