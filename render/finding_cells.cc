#include "render/finding_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

#include "host/persistence/stored_values.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"

namespace velmaris {

namespace {

// A 4-byte value that prints unlike any ordinary one whether the field is
// read as an int (1259902593) or as a float (10000001.0); the second for a
// field that holds the first already.
constexpr std::uint32_t kPattern = 0x4B189681u;
constexpr std::uint32_t kOtherPattern = 0x4B18968Au;
const char* const kPatternTexts[2][2] = {{"1259902593", "10000001"},
                                         {"1259902602", "10000010"}};
const char kTextMark[] = "~~";

struct Change {
  std::size_t m_Section;
  std::size_t m_Line;
  std::size_t m_Cell;
  std::string m_Text;  // the cell as the changed method prints it
};

// Changes the stored value at `path` so that it prints unlike before;
// `marks` receives the texts the changed value prints as. False when there
// is no value at `path`, or it is a group.
bool ChangeValue(PersistentObject& root, const StoredPath& path,
                 std::vector<std::string>* marks) {
  const std::optional<MutableStoredValue> value = FindStoredValue(root, path);
  if (!value || !value->IsLeaf()) return false;
  if (std::string* text = value->Text()) {
    *text += kTextMark;
    marks->assign(1, kTextMark);
    return true;
  }
  // Ints, floats and four bytes of unknown kind alike.
  void* bytes = value->Bytes4();
  if (bytes == nullptr) return false;
  std::uint32_t bits = 0;
  std::memcpy(&bits, bytes, sizeof bits);
  const int which = bits == kPattern ? 1 : 0;
  const std::uint32_t pattern = which == 0 ? kPattern : kOtherPattern;
  std::memcpy(bytes, &pattern, sizeof pattern);
  marks->assign(kPatternTexts[which], kPatternTexts[which] + 2);
  return true;
}

// Changes every stored value below the component `component`; true when it
// holds a list (the timetable), whose rows a method without them lacks.
class ChangeAll : public MutableStoredValueVisitor {
 public:
  explicit ChangeAll(const std::string& component) : m_Component(component) {}
  bool Enter(const StoredPath& path, const MutableStoredValue& group) override {
    if (path[0] != m_Component) return false;
    if (group.Kind() == StoredKind::kList) m_HasList = true;
    return true;
  }
  void Value(const StoredPath& path, const MutableStoredValue& value) override {
    if (path[0] != m_Component) return;
    if (std::string* text = value.Text()) {
      *text += kTextMark;
    } else if (void* bytes = value.Bytes4()) {
      std::memcpy(bytes, &kPattern, sizeof kPattern);
    }
  }
  bool HasList() const { return m_HasList; }

 private:
  std::string m_Component;
  bool m_HasList = false;
};

std::vector<std::string> LineCells(const ReportDocument::Line& line) {
  if (line.m_Kind == ReportDocument::Kind::kTable) return ReportDocument::Cells(line.m_Text);
  if (line.m_Kind == ReportDocument::Kind::kBlank) return {};
  bool has_value = false;
  const std::string value = ReportDocument::Value(line.m_Text, &has_value);
  if (!has_value) return {line.m_Text};
  return {ReportDocument::Label(line.m_Text), value};
}

// The cells that differ between two reports, line by line within each
// section.
std::vector<Change> Differences(const ReportDocument& before, const ReportDocument& after) {
  std::vector<Change> changes;
  const std::size_t sections = std::min(before.Sections().size(), after.Sections().size());
  for (std::size_t s = 0; s < sections; ++s) {
    const auto& a = before.Sections()[s].m_Lines;
    const auto& b = after.Sections()[s].m_Lines;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
      if (a[i].m_Kind != b[i].m_Kind) continue;
      const std::vector<std::string> old_cells = LineCells(a[i]);
      const std::vector<std::string> new_cells = LineCells(b[i]);
      for (std::size_t c = 0; c < new_cells.size(); ++c) {
        if (c >= old_cells.size() || old_cells[c] != new_cells[c]) {
          changes.push_back({s, i, c, new_cells[c]});
        }
      }
    }
  }
  return changes;
}

// The changed cells that print the changed value itself, when any does;
// all changed cells otherwise.
std::vector<Change> Narrowed(const std::vector<Change>& changes,
                             const std::vector<std::string>& marks) {
  std::vector<Change> showing;
  for (const Change& change : changes) {
    for (const std::string& mark : marks) {
      if (change.m_Text.find(mark) != std::string::npos) {
        showing.push_back(change);
        break;
      }
    }
  }
  return showing.empty() ? changes : showing;
}

std::vector<std::string> Steps(const std::string& path) {
  std::vector<std::string> steps(1);
  for (const char c : path) {
    if (c == '/') {
      steps.emplace_back();
    } else {
      steps.back() += c;
    }
  }
  return steps;
}

CVelMarisMethod WithTable(const CVelMarisMethod& method, const CVelMarisGradientTable& table) {
  CVelMarisMethod copy(method);
  copy.SetGradient(table);
  return copy;
}

}  // namespace

FindingCells::FindingCells(const CVelMarisMethod& method, const ReportDocument& document)
    : m_Method(method),
      m_Document(document),
      m_Bare(WithTable(method, CVelMarisGradientTable())),
      m_BareDocument(ReportDocument::Of(m_Bare)) {}

std::size_t FindingCells::GradientSection() {
  if (!m_GradientSectionKnown) {
    m_GradientSectionKnown = true;
    CVelMarisGradientTable one;
    one.AddTableEntry(CVelMarisGradientEntry());
    const std::vector<Change> changes =
        Differences(m_BareDocument, ReportDocument::Of(WithTable(m_Bare, one)));
    // A new row changes the line that counts the rows; the report with a
    // row may also hold lines the bare one lacks.
    std::size_t section = changes.empty() ? kNoSection : changes.front().m_Section;
    if (section == kNoSection) {
      const ReportDocument with_row = ReportDocument::Of(WithTable(m_Bare, one));
      for (std::size_t s = 0; s < with_row.Sections().size() &&
                              s < m_BareDocument.Sections().size();
           ++s) {
        if (with_row.Sections()[s].m_Lines.size() != m_BareDocument.Sections()[s].m_Lines.size()) {
          section = s;
          break;
        }
      }
    }
    m_GradientSection = section;
  }
  return m_GradientSection;
}

FindingCells::Place FindingCells::LocateValue(const std::vector<std::string>& steps) {
  std::string key;
  for (const std::string& step : steps) key += step + '\n';
  for (const FieldPlace& known : m_Known) {
    if (known.m_Key == key) return known.m_Place;
  }
  Place place{kNoSection, {}};
  CVelMarisMethod changed(m_Bare);
  std::vector<std::string> marks;
  if (ChangeValue(changed, StoredPath(steps), &marks)) {
    const std::vector<Change> changes =
        Narrowed(Differences(m_BareDocument, ReportDocument::Of(changed)), marks);
    for (const Change& change : changes) {
      if (change.m_Section != changes.front().m_Section) continue;
      place.m_Section = change.m_Section;
      place.m_Cells.emplace_back(change.m_Line, change.m_Cell);
    }
  }
  if (place.m_Section == kNoSection) {
    // Not printed: the section of its component, found by changing all of
    // the component's values at once.
    CVelMarisMethod all(m_Bare);
    ChangeAll change_all(steps[0]);
    WalkStoredValues(all, change_all);
    const std::vector<Change> changes = Differences(m_BareDocument, ReportDocument::Of(all));
    if (!changes.empty()) {
      place.m_Section = changes.front().m_Section;
    } else if (change_all.HasList()) {
      place.m_Section = GradientSection();
    }
  }
  m_Known.push_back({key, place});
  return place;
}

std::size_t FindingCells::PrintedRow(int stored_row) {
  if (!m_RowsSorted) {
    m_RowsSorted = true;
    if (!m_TableCopied) {
      m_Table = m_Method.GetGradient();
      m_TableCopied = true;
    }
    CVelMarisGradientTable& table = m_Table;
    const int count = table.GetSize();
    std::vector<std::pair<float, std::size_t>> rows;
    rows.reserve(static_cast<std::size_t>(count));
    CVelMarisGradientEntry entry;
    for (int i = 0; i < count; ++i) {
      table.GetTableEntry(i, entry);
      rows.emplace_back(entry.Time(), static_cast<std::size_t>(i));
    }
    // The table's Sort is a stable insertion sort on "strictly greater":
    // a NaN time moves nothing past it and never moves itself, so each run
    // between NaNs sorts on its own.
    std::size_t start = 0;
    while (start < rows.size()) {
      std::size_t end = start;
      while (end < rows.size() && !std::isnan(rows[end].first)) ++end;
      std::stable_sort(rows.begin() + static_cast<std::ptrdiff_t>(start),
                       rows.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      start = end + 1;
    }
    m_PrintedRows.assign(rows.size(), 0);
    for (std::size_t printed = 0; printed < rows.size(); ++printed) {
      m_PrintedRows[rows[printed].second] = printed;
    }
  }
  if (stored_row < 0 || static_cast<std::size_t>(stored_row) >= m_PrintedRows.size()) {
    return kNoSection;
  }
  return m_PrintedRows[static_cast<std::size_t>(stored_row)];
}

FindingCells::Place FindingCells::LocateRowField(std::vector<std::string> steps, int row) {
  Place place{GradientSection(), {}};
  if (place.m_Section == kNoSection || place.m_Section >= m_Document.Sections().size() ||
      steps.size() < 2) {
    return place;
  }
  if (!m_TableCopied) {
    m_Table = m_Method.GetGradient();
    m_TableCopied = true;
  }
  CVelMarisGradientEntry entry;
  if (!m_Table.GetTableEntry(row, entry)) return place;

  // The columns that show the field, from a method whose one row is this
  // one (a time that changes cannot move the row there); the same columns
  // for every row.
  const std::string field = steps.back();
  auto known = m_RowColumns.find(field);
  if (known == m_RowColumns.end()) {
    CVelMarisGradientTable one;
    one.AddTableEntry(entry);
    const CVelMarisMethod probe = WithTable(m_Bare, one);
    CVelMarisMethod changed(probe);
    steps[steps.size() - 2] = "0";  // the item index: the only row
    std::vector<std::string> marks;
    std::vector<std::size_t> columns;
    if (ChangeValue(changed, StoredPath(steps), &marks)) {
      for (const Change& change :
           Narrowed(Differences(ReportDocument::Of(probe), ReportDocument::Of(changed)), marks)) {
        if (change.m_Section == place.m_Section) columns.push_back(change.m_Cell);
      }
    }
    known = m_RowColumns.emplace(field, columns).first;
  }

  if (m_TableLines.empty()) {
    const auto& lines = m_Document.Sections()[place.m_Section].m_Lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].m_Kind == ReportDocument::Kind::kTable) m_TableLines.push_back(i);
    }
  }
  const std::size_t printed = PrintedRow(row);
  // Table line 0 is the header.
  if (printed == kNoSection || printed + 1 >= m_TableLines.size()) return place;
  for (const std::size_t column : known->second) {
    place.m_Cells.emplace_back(m_TableLines[printed + 1], column);
  }
  return place;
}

FindingCells::Place FindingCells::Locate(const Finding& finding) {
  const std::vector<std::string> steps = Steps(finding.m_Path);
  if (finding.m_Row >= 0) return LocateRowField(steps, finding.m_Row);
  if (steps.size() > 2) return Place{GradientSection(), {}};
  if (steps.size() == 2) return LocateValue(steps);
  return Place{kNoSection, {}};
}

}  // namespace velmaris
