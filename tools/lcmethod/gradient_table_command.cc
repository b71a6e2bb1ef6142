// `lcmethod gradient FILE import TABLE` and `gradient FILE export`: the
// timetable to and from the text tables of papers and spreadsheets, through
// the method library's own reader and writer (pump/gradient_table_reader.h,
// pump/gradient_table_writer.h), so that the tool and every other caller of
// the library read and write a table alike.
#include <iostream>
#include <string>
#include <vector>

#include "method/velmaris_method.h"
#include "pump/gradient_table.h"
#include "pump/gradient_table_reader.h"
#include "pump/gradient_table_writer.h"
#include "pump/initial_conditions.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::CVelMarisGradientTableReader;
using velmaris::CVelMarisGradientTableWriter;
using velmaris::IntText;

namespace {

// Only for messages: a "-" path is shown as "standard input", so an error or report line never
// begins with a bare dash.
std::string TableName(const std::string& path) {
  return path == "-" ? std::string("standard input") : path;
}

// A count with its noun, singular only for exactly one: "1 row", but "0 rows" and "8 rows".
std::string Rows(int count) {
  return IntText(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

// Judges the parsed options and the argument count alone; no method or table is opened here. The
// first mismatch throws a usage error, so one run reports one problem. An action that is neither
// import nor export may carry no option of either group.
void CheckGradientTableOptions(const std::string& action,
                               const std::vector<std::string>& arguments,
                               const GradientTableOptions& table) {
  // Never returns, since it throws. With action "export" and --replace given, the message reads
  // "gradient export: --replace belongs to gradient import".
  auto refuse = [&](const char* option, const char* only) {
    throw ToolError(ToolError::kUsage, std::string("gradient ") + action + ": " +
                                           option + " belongs to gradient " + only);
  };
  if (action != "import") {
    if (table.m_Replace) refuse("--replace", "import");
    if (table.m_Strict) refuse("--strict", "import");
    if (table.m_FillEmpty) refuse("--fill-empty", "import");
    if (table.m_KeepRunTime) refuse("--keep-run-time", "import");
    if (table.m_InitialFromFirstRow) refuse("--initial-from-first-row", "import");
  }
  if (action != "export") {
    if (table.m_Tsv) refuse("--tsv", "export");
    if (table.m_Csv) refuse("--csv", "export");
    if (table.m_Events) refuse("--events", "export");
    // There is no separate flag for --output; a path that is not empty counts as given.
    if (!table.m_Output.empty()) refuse("--output", "export");
  }
  // Reached only when no misplaced option was found, so such an option is reported ahead of a
  // wrong argument count.
  if (action == "import" && arguments.size() != 1) {
    throw ToolError(ToolError::kUsage,
                    "gradient import takes one TABLE (- for standard input)");
  }
  if (action == "export") {
    if (!arguments.empty()) {
      throw ToolError(ToolError::kUsage, "gradient export takes no arguments");
    }
    // This check is where --tsv matters to an export: ExportGradientTable looks at m_Csv alone and
    // takes tabs whenever it is unset.
    if (table.m_Tsv && table.m_Csv) {
      throw ToolError(ToolError::kUsage, "gradient export: --tsv or --csv, not both");
    }
  }
}

// The size limit is the reader's own constant, so the tool and the library share one bound on a
// table's size.
std::string ReadGradientTable(const std::string& path) {
  return ReadFileBytes(path, CVelMarisGradientTableReader::kMaxTableBytes);
}

// Works in two stages: Read parses the text without touching the method, then ImportInto applies
// the parsed rows to it. Each failure throws before edit.Commit(), so a refused table is never
// committed.
int ImportGradientTable(const std::string& file, ToolEdit& edit,
                        const std::string& table_path, const std::string& text,
                        const GradientTableOptions& table) {
  CVelMarisMethod& method = edit.Method();
  const std::string name = TableName(table_path);
  CVelMarisGradientTableReader::Options read_options;
  // Serves twice: its flow rate fills in for a missing flow column, and it stays unmodified as the
  // baseline that `changed` is compared with after the import.
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  // A table without a flow column runs at the method's own initial flow.
  read_options.m_DefaultFlow = initial.m_FlowRate;
  read_options.m_FillEmpty = table.m_FillEmpty;
  CVelMarisGradientTableReader reader;
  if (!reader.Read(text, read_options)) {
    throw ToolError(ToolError::kFile, name + ": " + reader.Error());
  }
  // Copied before ImportInto runs, so these lines describe the reading of the table. What the
  // import alters beside the timetable is collected in `said`.
  const std::vector<std::string> report = reader.Report();
  CVelMarisGradientTableReader::ImportOptions import;
  import.m_Replace = table.m_Replace;
  import.m_Strict = table.m_Strict;
  import.m_KeepRunTime = table.m_KeepRunTime;
  import.m_InitialFromFirstRow = table.m_InitialFromFirstRow;
  // A reference, not a copy: ImportInto changes the timetable of the method being edited. The old
  // size must therefore be taken before that call.
  CVelMarisGradientTable& timetable = MethodTimetable(method);
  const int before = timetable.GetSize();
  std::vector<std::string> said;
  CVelMarisInitialConditions changed = initial;
  if (!reader.ImportInto(timetable, changed, import, &said)) {
    throw ToolError(ToolError::kFile,
                    name + ": --strict: " + reader.Error() + "; nothing written");
  }
  // Initial conditions are set only when the import really altered them, and before Commit so that
  // both changes belong to the same edit.
  if (changed != initial) method.SetInitialCons(changed);
  const int after = timetable.GetSize();
  // Everything printed below speaks of a finished change, so it has to follow the commit.
  edit.Commit();
  // What the import changed beside the timetable, where a lab sees it even
  // when the report goes to a file.
  for (const std::string& line : said) {
    std::cerr << "lcmethod: " << velmaris::OneLine(file) << ": " << line << "\n";
  }

  const int rows = static_cast<int>(reader.Rows().size());
  std::string text_out = file + ": ";
  if (table.m_Replace) {
    text_out += "the timetable is now the " + Rows(rows) + " of " + name;
  } else {
    // With 5 rows before, a table of 3 and 8 afterwards, this reads "merged the 3 rows of NAME;
    // the timetable holds 8 rows (it held 5)". The 8 is measured on the timetable, not added up.
    text_out += "merged the " + Rows(rows) + " of " + name +
                "; the timetable holds " + Rows(after) + " (it held " +
                IntText(before) + ")";
  }
  text_out += "\n";
  for (const std::string& line : report) text_out += name + ": " + line + "\n";
  ReportChange(file, text_out);
  return 0;
}

// Makes the whole table in memory and tests it before writing a byte, so a refusal leaves no
// partial output.
int ExportGradientTable(CVelMarisMethod& method, const GradientTableOptions& table,
                        bool force) {
  const std::string& out = table.m_Output;
  const bool to_file = !out.empty() && out != "-";
  // Asked before the table is made, so a refused target ends the command early. `force` goes to
  // the write below as well.
  if (to_file) RefuseToReplace(out, force);
  CVelMarisGradientTable& timetable = MethodTimetable(method);
  const std::string text = CVelMarisGradientTableWriter::Write(
      timetable,
      table.m_Csv ? CVelMarisGradientTableWriter::Separator::kComma
                  : CVelMarisGradientTableWriter::Separator::kTab,
      table.m_Events);
  // An export that import refuses is no way back into a method: said
  // before anything is written, and with --force written all the same.
  const std::string unreadable =
      timetable.GetSize() > 0 ? CVelMarisGradientTableWriter::Unreadable(text) : std::string();
  // Empty means no objection. A timetable without rows is not tested at all, so exporting one is
  // never refused here.
  if (!unreadable.empty()) {
    const std::string message = "gradient export: " + unreadable +
                                " (gradient import would refuse the table)";
    if (!force) {
      throw ToolError(ToolError::kFile, message + "; nothing written (--force writes it)");
    }
    // Goes to stderr because stdout may be carrying the table itself.
    std::cerr << "lcmethod: warning: " << velmaris::OneLine(message) << "\n";
  }
  if (to_file) {
    WriteFileAtomically(out, text, force);
  } else {
    WriteStandardOutput(text);
  }
  return 0;
}
