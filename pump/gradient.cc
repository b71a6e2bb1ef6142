/*
 * Holds one gradient timetable and turns it into text for an export record or a report printer.
 * Both prints follow the same path: sort the member table in place, read the configured gradient
 * type, then pass each entry through ShownValues, which settles the shares and the visible columns
 * before a row formatter joins them with tabs. The two formatters differ only in spacing, so the
 * rule for which channels count lives in one place. Storage goes through a single field entry
 * whose routine archives the table as a nested object.
 */
#include "pump/gradient.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "host/report/format.h"
#include "pump/gradient_type.h"

using velmaris::RoutineItems;

namespace {

// Fields fills the same entries for every object: the stored layout is
// kept from run to run.
const PersistentObject::FixedLayout kFixedLayout(typeid(CVelMarisGradient));

const char kTitle[] = "VelMaris HPLC Pump Gradient Timetable";
const char kNoEntries[] = "No Entries in the gradient Timetable.";
// This and kEntries serve as format strings for the entry count, so each must keep exactly one
// integer conversion.
const char kOneEntry[] = "The gradient Timetable contains %d entry which is :";
const char kEntries[] =
    "The gradient Timetable contains %d entries which are :";
// The percent signs here are literal text; a printf-style call would read them as broken
// conversions, so this goes out through the plain text calls.
const char kColumnHeader[] = "Time\t\tA%\tB%\tC%\tD%\tFlow\tCurve";
// A report column that the gradient type does not mix.
const char kBlankColumn[] = "      ";

// One row's values as the gradient type shows them.
struct RowValues {
  float time;
  int a;
  int b;
  int c;
  int d;
  // Visibility is kept apart from the value because a hidden share still holds a number, which the
  // report's padding uses.
  bool show_b;
  bool show_c;
  bool show_d;
  float flow;
  int event_a;
  int event_b;
};

// Shares the type does not mix become 0 before A is worked out, so a stored but unused share
// cannot lower A. With type 2 and stored B 30, C 20, the row gets C 0 and A 70. Nothing is
// clamped: type 3 with B 70 and C 50 gives A -20.
RowValues ShownValues(CVelMarisGradientEntry& entry, int type) {
  RowValues row;
  row.time = entry.Time();
  row.b = type == 1 ? 0 : entry.PercentB();
  row.c = (type == 1 || type == 2) ? 0 : entry.PercentC();
  row.d = (type == 1 || type == 2 || type == 3) ? 0 : entry.PercentD();
  // Column A is always the remainder to 100; the stored A is never shown.
  // Unchecked stored shares may overflow: wrap as 32-bit arithmetic does
  // rather than leave it undefined.
  row.a = static_cast<int>(100u - static_cast<std::uint32_t>(row.b) -
                           static_cast<std::uint32_t>(row.c) -
                           static_cast<std::uint32_t>(row.d));
  // A type outside 1 to 4 shows none of these three columns, although their stored values were
  // kept above and still reduce A.
  row.show_b = type == 2 || type == 3 || type == 4;
  row.show_c = type == 3 || type == 4;
  row.show_d = type == 4;
  row.flow = entry.Flow();
  row.event_a = entry.EventA();
  row.event_b = entry.EventB();
  return row;
}

// The report aligns short values by a second tab.
const char* PadAfter(float value) { return value < 10.0f ? "\t" : ""; }
const char* PadAfter(int value) { return value < 10 ? "\t" : ""; }

// Padding follows the value even when the column is blank. Under type 2 the C column is a tab, six
// blanks and a second tab, since its value 0 is below 10.
void AppendReportColumn(std::string& line, bool shown, int value) {
  line += '\t';
  line +=
      shown ? velmaris::FormatValue("%d", value) : std::string(kBlankColumn);
  line += PadAfter(value);
}

std::string ReportRow(const RowValues& row) {
  std::string line;
  line.reserve(64);
  line += velmaris::FormatValue("%.02f", static_cast<double>(row.time));
  // A time below 10 is followed by two tabs in all, matching the two after Time in the heading; a
  // longer one gets a single tab.
  line += PadAfter(row.time);
  line += '\t';
  line += velmaris::FormatValue("%d", row.a);
  line += PadAfter(row.a);
  AppendReportColumn(line, row.show_b, row.b);
  AppendReportColumn(line, row.show_c, row.c);
  AppendReportColumn(line, row.show_d, row.d);
  line += '\t';
  line += velmaris::FormatValue("%.2f", static_cast<double>(row.flow));
  line += PadAfter(row.flow);
  line += '\t';
  line += velmaris::FormatValue("%d", row.event_a);
  line += PadAfter(row.event_a);
  line += '\t';
  line += velmaris::FormatValue("%d", row.event_b);
  line += PadAfter(row.event_b);
  return line;
}

// A hidden column still writes its tab, so later fields keep their position. Under type 2 a row
// with B 30 has three tabs between 30 and the flow.
void AppendExportColumn(std::string& line, bool shown, int value) {
  line += '\t';
  if (shown) line += velmaris::FormatValue("%d", value);
}

std::string ExportRow(const RowValues& row) {
  std::string line;
  line.reserve(64);
  line += velmaris::FormatValue("%.02f", static_cast<double>(row.time));
  line += "\t\t";
  line += velmaris::FormatValue("%d", row.a);
  AppendExportColumn(line, row.show_b, row.b);
  AppendExportColumn(line, row.show_c, row.c);
  AppendExportColumn(line, row.show_d, row.d);
  line += '\t';
  line += velmaris::FormatValue("%.2f", static_cast<double>(row.flow));
  line += '\t';
  line += velmaris::FormatValue("%d", row.event_a);
  line += '\t';
  line += velmaris::FormatValue("%d", row.event_b);
  return line;
}

}  // namespace

CVelMarisGradient::CVelMarisGradient()
    : PersistentObject(), m_GradientTable() {}

CVelMarisGradient::CVelMarisGradient(const CVelMarisGradient& other)
    : PersistentObject(), m_GradientTable() {
  // The table is copied by assignment after both base and member were default-constructed.
  m_GradientTable = other.m_GradientTable;
}

CVelMarisGradient::~CVelMarisGradient() = default;

CVelMarisGradient& CVelMarisGradient::operator=(
    const CVelMarisGradient& other) {
  m_GradientTable = other.m_GradientTable;
  return *this;
}

int CVelMarisGradient::operator==(const CVelMarisGradient& other) const {
  return m_GradientTable == other.m_GradientTable ? 1 : 0;
}

int CVelMarisGradient::operator!=(const CVelMarisGradient& other) const {
  return *this == other ? 0 : 1;
}

CVelMarisGradientTable CVelMarisGradient::GetGradientTable() const {
  return m_GradientTable;
}

void CVelMarisGradient::SetGradientTable(const CVelMarisGradientTable& table) {
  m_GradientTable = table;
}

void CVelMarisGradient::Fields(PersistentFieldList& fields,
                               EHResult (*&/*handler*/)(PersistError&,
                                                        PersistentObject*)) {
  // The routine stores the table as one nested object; the walk over stored
  // values shows it so.
  static constexpr RoutineItems kTableItem = {
      RoutineItems::Shape::kOne, nullptr,
      [](PersistentObject&) -> std::size_t { return 1; },
      [](PersistentObject& owner, std::size_t) -> PersistentObject& {
        return static_cast<CVelMarisGradient&>(owner).m_GradientTable;
      },
      nullptr};
  // The list ends with exactly one entry whatever it held before, and the handler is left as it
  // was passed in.
  fields.resize(1);
  fields[0]("Gradient Table", &ArchiveGradientTable, kTableItem);
}

// The file and mode arguments are not used; the work is left to ArchiveArchive, whose result is
// returned unchanged. The cast is unchecked, so the object must be a CVelMarisGradient.
int CVelMarisGradient::ArchiveGradientTable(SecureFile* /*file*/, Mode /*mode*/,
                                            PersistentObject* object) {
  auto* gradient = static_cast<CVelMarisGradient*>(object);
  return gradient->ArchiveArchive(&gradient->m_GradientTable);
}

void CVelMarisGradient::Print(ExportRecord* record) {
  if (record == nullptr) return;
  // Sorting comes before the rows are fetched by index, so they print in the table's sorted order.
  m_GradientTable.Sort();
  // Read even for an empty timetable, as the section always has.
  const int type = GetGradientType();
  record->WriteText((std::string(kTitle) + "\n\n").c_str());
  const int count = m_GradientTable.GetSize();
  if (count == 0) {
    record->WriteText(kNoEntries);
    return;
  }
  record->WriteFormatString(count == 1 ? kOneEntry : kEntries, count);
  record->WriteText("\n");
  record->WriteText(kColumnHeader);
  record->WriteText("\n");
  // One entry object is reused and refilled for each row.
  CVelMarisGradientEntry entry;
  for (int i = 0; i < count; ++i) {
    m_GradientTable.GetTableEntry(i, entry);
    record->WriteText(ExportRow(ShownValues(entry, type)).c_str());
    record->WriteText("\n");
  }
}

void CVelMarisGradient::Print(ReportPrinter* printer) {
  if (printer == nullptr) return;
  m_GradientTable.Sort();
  printer->PrintHeading(kTitle, 0);
  printer->PrintBlankLine(1, 0);
  const int count = m_GradientTable.GetSize();
  if (count == 0) {
    printer->PrintLine(std::string(kNoEntries));
    printer->PrintBlankLine(1, 0);
    return;
  }
  printer->PrintLine(std::string(count == 1 ? kOneEntry : kEntries), count);
  printer->PrintBlankLine(1, 0);
  printer->PrintTableLine(kColumnHeader);
  // Read only once there are rows to print, so an empty report, unlike an empty export, does not
  // ask for the type. One reading serves the whole table, which keeps the columns alike in every
  // row.
  const int type = GetGradientType();
  CVelMarisGradientEntry entry;
  for (int i = 0; i < count; ++i) {
    m_GradientTable.GetTableEntry(i, entry);
    printer->PrintTableLine(ReportRow(ShownValues(entry, type)));
  }
  printer->PrintBlankLine(2, 0);
}
