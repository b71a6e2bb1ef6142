// `lcmethod gradient FILE list | add KEY=VALUE... | delete TIME | clear`: the
// timetable through the table's own operations, so that the file holds
// exactly what the library makes of an edit (add sorts, and replaces the row
// of an equal time).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "method/velmaris_method.h"
#include "host/persistence/persistent_field.h"
#include "host/persistence/stored_values.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/finding_text.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/progress_line.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::FindStoredValue;
using velmaris::FloatText;
using velmaris::IntText;
using velmaris::MutableStoredValue;
using velmaris::MutableStoredValueVisitor;
using velmaris::OneLine;
using velmaris::ParseFloatText;
using velmaris::ParseIntText;
using velmaris::PersistErrorHandler;
using velmaris::StoredKind;
using velmaris::StoredPath;
using velmaris::WalkStoredValues;

namespace {

const char kArrow[] = " \xE2\x86\x92 ";  // " → " in UTF-8

// One of the two accessors is set and the other is null; code that uses a column tests m_Float to
// choose. They return references, so the same pair serves for reading a cell, parsing into it and
// finding its field by address.
struct Column {
  const char* m_Key;     // as `add` takes it
  const char* m_Header;  // as `list` shows it
  float& (*m_Float)(CVelMarisGradientEntry&);
  int& (*m_Int)(CVelMarisGradientEntry&);
};

// The order matters. Index 0 must stay time and index 1 must stay A, because Add, SetRow and
// ParseRow refer to them by position. It is also the order of the columns in `list` and of the
// keys from GradientKeys.
const Column kColumns[] = {
    {"time", "Time", [](CVelMarisGradientEntry& e) -> float& { return e.Time(); }, nullptr},
    {"A", "A%", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.PercentA(); }},
    {"B", "B%", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.PercentB(); }},
    {"C", "C%", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.PercentC(); }},
    {"D", "D%", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.PercentD(); }},
    {"flow", "Flow", [](CVelMarisGradientEntry& e) -> float& { return e.Flow(); }, nullptr},
    {"eventA", "EventA", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.EventA(); }},
    {"eventB", "EventB", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.EventB(); }},
    {"loadingFlow", "Loading", [](CVelMarisGradientEntry& e) -> float& { return e.LoadingFlow(); }, nullptr},
    {"event3", "Event3", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.Event3(); }},
    {"event6", "Event6", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.Event6(); }},
    {"event7", "Event7", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.Event7(); }},
    {"event8", "Event8", nullptr, [](CVelMarisGradientEntry& e) -> int& { return e.Event8(); }},
};

// Compares without regard to case, so "EVENTA" finds "eventA". The casts are needed because
// std::tolower is undefined for a negative char, which a byte of a UTF-8 argument can be.
bool SameKey(const std::string& a, const char* b) {
  std::string lower_b(b);
  if (a.size() != lower_b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(lower_b[i]))) {
      return false;
    }
  }
  return true;
}

// Takes the entry as non-const because the accessors hand out writable references, though nothing
// is written here.
std::string CellText(const Column& column, CVelMarisGradientEntry& entry) {
  return column.m_Float != nullptr ? FloatText(column.m_Float(entry))
                                   : IntText(column.m_Int(entry));
}

// Goes over the rows twice, once to measure and once to write, making the cells anew each time.
int List(CVelMarisMethod& method) {
  CVelMarisGradientTable& table = MethodTimetable(method);
  const int count = table.GetSize();
  if (count == 0) {
    WriteStandardOutput("no rows in the gradient timetable\n");
    return 0;
  }
  // The row number has no Column, so cells and widths are one longer than kColumns and column c of
  // the table stands at c + 1.
  std::vector<std::string> header = {"#"};
  for (const Column& column : kColumns) header.push_back(column.m_Header);
  // The cells of row `i`, in `*cells`.
  auto row_cells = [&](int i, std::vector<std::string>* cells) {
    CVelMarisGradientEntry entry;
    table.GetTableEntry(i, entry);
    cells->clear();
    cells->push_back(IntText(i));
    for (const Column& column : kColumns) cells->push_back(CellText(column, entry));
  };
  // The widths first, then the lines in pieces: the cells of a long table
  // held at once would cost several times the method.
  std::vector<std::size_t> widths(header.size(), 0);
  auto widen = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      widths[c] = std::max(widths[c], cells[c].size());
    }
  };
  std::vector<std::string> cells;
  // Whatever `line` prints has to go through `widen` first, the header included. The padding is an
  // unsigned subtraction, and a cell wider than its column would wrap it round to a huge count.
  widen(header);
  for (int i = 0; i < count; ++i) {
    row_cells(i, &cells);
    widen(cells);
  }
  std::string text;
  auto line = [&](const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += "  ";
      // Pads on the left, so cells line up at their right edge: "0.5" in a column of width 5 gets
      // two spaces before it.
      text.append(widths[c] - row[c].size(), ' ');
      text += row[c];
    }
    text += '\n';
    if (text.size() >= (1u << 20)) {
      WriteStandardOutput(text);
      text.clear();
    }
  };
  line(header);
  for (int i = 0; i < count; ++i) {
    row_cells(i, &cells);
    line(cells);
  }
  WriteStandardOutput(text);
  return 0;
}

// Reads KEY=VALUE arguments into `entry`, column by column; returns the
// columns given, in order.
std::vector<const Column*> ParseRow(const std::string& file, const std::string& action,
                                    const std::vector<std::string>& arguments,
                                    CVelMarisGradientEntry* entry) {
  // Builds the error and leaves the throwing to the caller, as in `throw fail(...)`. A failure can
  // leave the entry partly filled, so callers pass a working copy and not a row of the table.
  auto fail = [&](const std::string& reason) -> ToolError {
    return ToolError(ToolError::kUsage, file + ": gradient " + action + ": " + reason);
  };
  std::vector<const Column*> given;
  for (const std::string& argument : arguments) {
    // Splits at the first '=', so "A=1=2" has the value "1=2", which is then left to the number
    // parser. "=5" has an empty key and ends as an unknown key.
    std::size_t equals = argument.find('=');
    if (equals == std::string::npos) throw fail(argument + ": expected KEY=VALUE");
    const std::string key = argument.substr(0, equals);
    const std::string value = argument.substr(equals + 1);
    const Column* column = nullptr;
    for (const Column& candidate : kColumns) {
      // No break is needed, as no two keys are equal even without regard to case.
      if (SameKey(key, candidate.m_Key)) column = &candidate;
    }
    if (column == nullptr) {
      // The keys are written out by hand here, so a change to kColumns has to be repeated in this
      // text.
      throw fail(argument + ": unknown key (time, A, B, C, D, flow, eventA, "
                 "eventB, loadingFlow, event3, event6, event7, event8)");
    }
    // Columns are compared by address within kColumns, so "a=1 A=2" counts as the same column
    // given twice.
    if (std::find(given.begin(), given.end(), column) != given.end()) {
      throw fail(argument + ": " + column->m_Key + " given twice");
    }
    given.push_back(column);
    std::string error;
    if (column->m_Float != nullptr) {
      // The parser writes straight into the entry's field through the reference the accessor
      // returns.
      if (!ParseFloatText(value, &column->m_Float(*entry), &error)) {
        throw fail(argument + ": " + error);
      }
    } else if (!ParseIntText(value, &column->m_Int(*entry), &error)) {
      throw fail(argument + ": " + error);
    }
    // A row of time NaN matches no time, so that no add replaces it and no
    // delete TIME finds it; an infinite time sorts past every run.
    if (column == &kColumns[0] && !std::isfinite(entry->Time())) {
      throw fail(argument + ": a row's time must be a finite number of minutes");
    }
  }
  return given;
}

// Compares addresses, so `column` must be an element of kColumns itself; a copy of one would not
// be found.
bool Given(const std::vector<const Column*>& given, const Column& column) {
  return std::find(given.begin(), given.end(), &column) != given.end();
}

int Add(const std::string& file, ToolEdit& edit,
        const std::vector<std::string>& arguments) {
  CVelMarisMethod& method = edit.Method();
  auto fail = [&](const std::string& reason) -> ToolError {
    return ToolError(ToolError::kUsage, file + ": gradient add: " + reason);
  };
  // Columns not named in the arguments keep what a new entry starts with, apart from A, which is
  // worked out below.
  CVelMarisGradientEntry entry;
  const std::vector<const Column*> given = ParseRow(file, "add", arguments, &entry);
  if (!Given(given, kColumns[0])) throw fail("time=T is required");
  // Without A the row stores the remainder to 100, which is what every
  // printout shows for A anyway.
  if (!Given(given, kColumns[1])) {
    // B=30 and C=20 with D=0 give A=50, and B=150 gives A=-50, which is stored as it is. Starting
    // from 100LL makes the whole sum long long, so extreme values cannot overflow it.
    const long long rest = 100LL - entry.PercentB() - entry.PercentC() -
                           entry.PercentD();
    // B=-2147483648 with C and D at 0 would need A=2147483748, which no int holds, so the user is
    // asked for A instead of storing a wrapped value.
    if (rest < std::numeric_limits<int>::min() ||
        rest > std::numeric_limits<int>::max()) {
      throw fail("A=100-B-C-D is out of range for a 32-bit integer; give A");
    }
    entry.PercentA() = static_cast<int>(rest);
  }
  CVelMarisGradientTable& table = MethodTimetable(method);
  // Has to be asked before the row is added; afterwards the time would be found in both cases and
  // the report could not tell a replacement from a new row.
  const bool replaces = table.FindTableEntry(entry.Time()) != -1;
  const int index = table.AddTableEntry(entry);
  // Commit comes before the report, so that an edit whose Commit throws is not reported as done.
  edit.Commit();
  ReportChange(file, file + ": " + (replaces ? "replaced" : "added") +
                      " row " + IntText(index) + " at time " +
                      FloatText(entry.Time()) + "\n");
  return 0;
}

// The stored name of a column's field, from the entry's own field table.
std::string StoredName(const Column& column) {
  // Finds the name by address: a throwaway entry lists its stored fields, and the one lying where
  // the column's accessor points is the match. The stored names therefore need no second copy in
  // kColumns, but an accessor must return the field itself and not a temporary.
  CVelMarisGradientEntry entry;
  PersistentFieldList fields;
  PersistErrorHandler handler = nullptr;
  entry.Fields(fields, handler);
  const void* address = column.m_Float != nullptr
                            ? static_cast<void*>(&column.m_Float(entry))
                            : static_cast<void*>(&column.m_Int(entry));
  for (const PersistentField& field : fields) {
    if (field.Address() == address) return field.Name();
  }
  throw ToolError(ToolError::kFile, std::string("gradient: the column ") +
                                        column.m_Key + " is not a stored field");
}

// Where the walk meets the first list of the method: the timetable, its
// path and the object that holds it.
class FirstList : public MutableStoredValueVisitor {
 public:
  // The first list met wins: once it is found, later groups are turned down, so a second list
  // cannot overwrite the path or the owner. Groups that are not lists are entered, as the
  // timetable may lie below them.
  bool Enter(const StoredPath& path, const MutableStoredValue& group) override {
    if (m_Found) return false;
    if (group.Kind() != StoredKind::kList) return true;
    m_Found = true;
    m_Path = path;
    m_Count = group.Count();
    m_Owner = group.Object();
    return false;
  }
  void Value(const StoredPath&, const MutableStoredValue&) override {}

  bool m_Found = false;
  StoredPath m_Path;
  std::size_t m_Count = 0;
  // Null until a list is found. It points into the walked method and is not owned here.
  PersistentObject* m_Owner = nullptr;
};

// Changes the named columns of one row where it stands; the others keep
// their values, and the row keeps its place.
int SetRow(const std::string& file, ToolEdit& edit,
           const std::vector<std::string>& arguments) {
  CVelMarisMethod& method = edit.Method();
  auto fail = [&](const std::string& reason) -> ToolError {
    return ToolError(ToolError::kUsage, file + ": gradient set: " + reason);
  };
  // An index alone would change nothing, so at least one KEY=VALUE has to follow it.
  if (arguments.size() < 2) throw fail("expected INDEX KEY=VALUE...");
  int index = 0;
  std::string error;
  if (!ParseIntText(arguments[0], &index, &error)) throw fail(arguments[0] + ": " + error);
  CVelMarisGradientEntry entry;
  {
    CVelMarisGradientTable& table = MethodTimetable(method);
    // The index counts from 0, so a timetable of 3 rows takes 0 to 2. The check comes before the
    // row is read.
    if (index < 0 || index >= table.GetSize()) {
      throw fail("no row " + IntText(index) + " (the timetable has " +
                 IntText(table.GetSize()) + ")");
    }
    table.GetTableEntry(index, entry);
  }
  // ParseRow overwrites `entry` with the new values, so the old ones are kept apart for the
  // report.
  const CVelMarisGradientEntry before = entry;
  // All arguments are parsed before the first byte of the method is written, so a bad value in the
  // last one leaves the row untouched.
  const std::vector<const Column*> given = ParseRow(
      file, "set", std::vector<std::string>(arguments.begin() + 1, arguments.end()),
      &entry);
  std::string report;
  // Each value is found by its path alone: a tree of the whole method would
  // cost many times the method for a change of one row.
  FirstList list;
  WalkStoredValues(method, list);
  if (!list.m_Found || static_cast<std::size_t>(index) >= list.m_Count) {
    throw ToolError(ToolError::kFile, file + ": gradient set: the timetable is not "
                                             "where the tool looks for it");
  }
  // The path grows from the list to the row and then to one field, such as ".../Gradient
  // Array/2/Gradient Flow" for the flow of row 2.
  StoredPath row = list.m_Path;
  row.Push(IntText(index));
  // A writable copy, because CellText does not take a const entry.
  CVelMarisGradientEntry old_values = before;
  for (const Column* column : given) {
    row.Push(StoredName(*column));
    const std::optional<MutableStoredValue> leaf = FindStoredValue(method, row);
    // The field's name comes off again before the result is checked, so that the next column
    // starts from the path of the row.
    row.Pop();
    if (!leaf.has_value() || leaf->Bytes4() == nullptr) {
      throw fail(std::string(column->m_Key) + ": not stored in a row");
    }
    // Copies the raw bytes of the parsed value over the stored ones. The column's kind picks the
    // source, so it must agree with the kind of the stored field.
    if (column->m_Float != nullptr) {
      std::memcpy(leaf->Bytes4(), &column->m_Float(entry), sizeof(float));
    } else {
      std::memcpy(leaf->Bytes4(), &column->m_Int(entry), sizeof(int));
    }
    // Gives old and new value for each column in the order of the arguments, as in "B 30 → 40, C
    // 20 → 10".
    report += std::string(report.empty() ? "" : ", ") + column->m_Key + " " +
              CellText(*column, old_values) + kArrow + CellText(*column, entry);
  }
  edit.Commit();
  // Writing in place does not sort, unlike add, so a new time can leave the row before an earlier
  // one or level with another. This is a warning and comes after the commit, so the change stands.
  if (Given(given, kColumns[0])) WarnOfTimeOrder(file, method);
  ReportChange(file, file + ": row " + IntText(index) + ": " + report + "\n");
  return 0;
}

// Takes either a time or "index=N" and removes one row. The method is committed only after the
// table has confirmed the removal by returning 1.
int Delete(const std::string& file, ToolEdit& edit,
           const std::vector<std::string>& arguments) {
  CVelMarisMethod& method = edit.Method();
  if (arguments.size() != 1) {
    throw ToolError(ToolError::kUsage,
                    file + ": gradient delete takes one TIME (or index=N)");
  }
  const std::string& argument = arguments[0];
  CVelMarisGradientTable& table = MethodTimetable(method);
  std::string error;
  std::string done;
  // The prefix is six characters long and must be in lower case; the rest is the number, so
  // "index=3" gives row 3. Anything else is read as a time.
  if (argument.compare(0, 6, "index=") == 0) {
    // By index too: a row whose time is NaN matches no time at all.
    int index = 0;
    if (!ParseIntText(argument.substr(6), &index, &error)) {
      throw ToolError(ToolError::kUsage, file + ": gradient delete: " + error);
    }
    // The type of the argument decides what is deleted: an int is a row index, a float is a time.
    // Changing the type of `index` or `time` would remove a different row.
    if (table.DeleteTableEntry(index) != 1) {
      throw ToolError(ToolError::kUsage, file + ": gradient delete: no row " +
                                             IntText(index));
    }
    done = "deleted row " + IntText(index);
  } else {
    float time = 0;
    if (!ParseFloatText(argument, &time, &error)) {
      throw ToolError(ToolError::kUsage, file + ": gradient delete: " + error);
    }
    if (!std::isfinite(time)) {
      throw ToolError(ToolError::kUsage,
                      file + ": gradient delete: " + argument +
                          ": a row's time must be a finite number of minutes "
                          "(index=N removes a row by its index)");
    }
    // The index is looked up before the deletion because the report names it, and once the row is
    // gone its time no longer leads to it.
    const int index = table.FindTableEntry(time);
    if (index == -1 || table.DeleteTableEntry(time) != 1) {
      throw ToolError(ToolError::kUsage, file + ": gradient delete: no row at time " +
                                             FloatText(time));
    }
    done = "deleted row " + IntText(index) + " at time " + FloatText(time);
  }
  edit.Commit();
  ReportChange(file, file + ": " + done + "\n");
  return 0;
}

// Empties the timetable on purpose, which an import never does.
int Clear(const std::string& file, ToolEdit& edit) {
  CVelMarisGradientTable& table = MethodTimetable(edit.Method());
  // Counted before the rows go, for the report. An empty timetable is no error: it is committed
  // too and reported as "removed 0 rows".
  const int count = table.GetSize();
  table.DeleteAll();
  edit.Commit();
  ReportChange(file, file + ": removed " + IntText(count) +
                         (count == 1 ? " row" : " rows") + "; the timetable is empty\n");
  return 0;
}

}  // namespace

// Finds the timetable by walking the method to its first list and casting the object that holds
// it. The reference points into the method, so it must not outlive it.
CVelMarisGradientTable& MethodTimetable(CVelMarisMethod& method) {
  FirstList list;
  WalkStoredValues(method, list);
  // A dynamic_cast of null gives null, so a method without a list and a list held by another type
  // end in the same error.
  auto* table = dynamic_cast<CVelMarisGradientTable*>(list.m_Owner);
  if (table == nullptr) {
    throw ToolError(ToolError::kFile,
                    "gradient: the method holds no timetable where the tool looks for it");
  }
  return *table;
}

void WarnOfTimeOrder(const std::string& file, CVelMarisMethod& method) {
  CVelMarisGradientTable& table = MethodTimetable(method);
  CVelMarisGradientEntry previous;
  CVelMarisGradientEntry entry;
  // Compares each row with the one before it, so a timetable of no rows or one row passes without
  // a warning.
  for (int i = 1; i < table.GetSize(); ++i) {
    table.GetTableEntry(i - 1, previous);
    table.GetTableEntry(i, entry);
    std::string problem;
    // Equal times are told apart first. The next test is written as "not greater" instead of
    // "less" so that a NaN time, which compares false with everything, is reported too.
    if (entry.Time() == previous.Time()) {
      problem = "rows " + IntText(i - 1) + " and " + IntText(i) + " have the same time " +
                FloatText(entry.Time());
    } else if (!(entry.Time() > previous.Time())) {
      problem = "row " + IntText(i) + " at " + FloatText(entry.Time()) + " follows row " +
                IntText(i - 1) + " at " + FloatText(previous.Time());
    }
    if (!problem.empty()) {
      std::cerr << "lcmethod: warning: " << OneLine(file)
                << ": the timetable is out of time order: " << problem << "\n";
      // Stops at the first problem: times 0, 5, 3, 2 give one warning, for row 2 at 3 following
      // row 1 at 5.
      return;
    }
  }
}

// Feeds the bash completion, so a column added to kColumns is offered there without further work.
std::vector<std::string> GradientKeys() {
  std::vector<std::string> keys;
  for (const Column& column : kColumns) keys.push_back(column.m_Key);
  return keys;
}

int CommandGradient(const GlobalOptions& options, const std::string& file,
                    const std::string& action,
                    const std::vector<std::string>& arguments, bool force,
                    const GradientTableOptions& table, const std::string& reason) {
  // Unknown actions end here, before any file is read. This is also what lets the last branch
  // below take whatever is left as "delete"; a new action needs a branch of its own there.
  if (action != "list" && action != "add" && action != "set" && action != "delete" &&
      action != "clear" && action != "import" && action != "export") {
    throw ToolError(ToolError::kUsage,
                    "gradient: unknown action \"" + action +
                        "\" (list, add, set, delete, clear, import or export)");
  }
  if ((action == "list" || action == "clear") && !arguments.empty()) {
    throw ToolError(ToolError::kUsage, "gradient " + action + " takes no arguments");
  }
  // Import later uses arguments[0] without looking at the size, so it relies on a missing argument
  // having been refused by then.
  CheckGradientTableOptions(action, arguments, table);
  // Must come before the method is loaded and validated, since WarningBaseline and WarnIntroduced
  // build their validators from the configuration in use.
  UseConfiguration(options);
  // The two reading actions load the method without a ToolEdit, so there is nothing to commit and
  // no warnings are compared.
  if (action == "list" || action == "export") {
    CVelMarisMethod method;
    LoadMethodFile(file, &method);
    if (action == "export") return ExportGradientTable(method, table, force);
    return List(method);
  }
  // Read before the method file is touched: a slow pipe holds up nothing.
  const std::string table_text =
      action == "import" ? ReadGradientTable(arguments[0]) : std::string();
  // Optional so that it can be made inside the block below and outlive it. The progress line ends
  // with that block, before an action writes its own messages.
  std::optional<ToolEdit> edit;
  {
    ProgressLine progress("gradient " + action + " " + file, options.m_Quiet);
    progress.Phase("loading");
    edit.emplace(file, ToolEdit::Mode::kEdit, force, "gradient " + action, reason);
  }
  CVelMarisMethod& method = edit->Method();
  // Has to be taken before the action runs, because the actions change this same method in place.
  FindingBaseline before = WarningBaseline(method);
  int status = 0;
  if (action == "import") {
    // What the table could not keep is said first, then what the imported
    // rows bring in, as for every other edit.
    status = ImportGradientTable(file, *edit, arguments[0], table_text, table);
  } else if (action == "add") {
    status = Add(file, *edit, arguments);
  } else if (action == "set") {
    status = SetRow(file, *edit, arguments);
  } else if (action == "clear") {
    status = Clear(file, *edit);
  } else {
    status = Delete(file, *edit, arguments);
  }
  // Reached only when the action did not throw, so it speaks of a committed change. It does not
  // alter the exit status.
  WarnIntroduced(file, std::move(before), method);
  return status;
}
