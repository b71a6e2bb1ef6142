// The commands of lcmethod, one function each, called by main() once the
// command line has been parsed. Each returns the exit status (0, or 1 for
// `diff` when the methods differ) and throws ToolError for every failure,
// after which nothing has been written or changed.
//
// Every command that reads or makes a method first opens the configuration
// the tool runs on (tool_configuration.h) and routes the library to it.
#ifndef LCMETHOD_COMMANDS_H_
#define LCMETHOD_COMMANDS_H_

#include <string>
#include <utility>
#include <vector>

#include "method/velmaris_method.h"
#include "tools/lcmethod/tool_configuration.h"

class ToolEdit;

struct GlobalOptions {
  std::string m_Registry;  // --registry; empty: VELMARIS_REGISTRY or default
  bool m_Quiet = false;    // --quiet: no progress line
};

// The configuration file named by --registry or VELMARIS_REGISTRY, or empty
// for the embedded default.
std::string ConfigurationPath(const GlobalOptions& options);
// Opens that configuration and installs it for the library.
ToolConfiguration UseConfiguration(const GlobalOptions& options);

int CommandDemo(const GlobalOptions& options, bool raw);
// `audit`: the new method starts an audit trail (audit_commands.cc).
int CommandNew(const GlobalOptions& options, const std::string& file,
               bool force, bool audit = false,
               const std::string& reason = std::string());
// `fingerprint`: each report ends with where the file stands
// (StandingLines).
int CommandReport(const GlobalOptions& options,
                  const std::vector<std::string>& files, bool raw,
                  bool fingerprint = false);
int CommandExport(const GlobalOptions& options, const std::string& file,
                  const std::string& section, const std::string& out,
                  bool force);
int CommandShow(const GlobalOptions& options, const std::string& file,
                bool json);
int CommandImport(const GlobalOptions& options, const std::string& json,
                  const std::string& out, bool force,
                  const std::string& reason = std::string());
// Timetable rows matched by time unless `by_index` (row by row, as stored).
int CommandDiff(const GlobalOptions& options, const std::string& a,
                const std::string& b, bool by_index = false);
// `force`: rewrite a file that another version stored (method_file.h).
// `reason`: the audit trail's reason, for a file that has one.
int CommandSet(const GlobalOptions& options, const std::string& file,
               const std::vector<std::string>& assignments, bool force,
               const std::string& reason = std::string());
// The options of `gradient import` and `gradient export`; each belongs to
// one of the two (CheckGradientTableOptions).
struct GradientTableOptions {
  bool m_Replace = false;    // import: the timetable becomes the table's rows
  bool m_Strict = false;     // import: refuse a table the method cannot keep as written
  bool m_FillEmpty = false;  // import: an empty cell takes the cell above
  bool m_KeepRunTime = false;  // import: leave RunTime, however long the table
  bool m_InitialFromFirstRow = false;  // import: initial conditions from the row at 0
  bool m_Tsv = false;        // export: tab-separated (the default)
  bool m_Csv = false;        // export: comma-separated
  bool m_Events = false;     // export: event A and event B columns too
  std::string m_Output;      // export: -o OUT; empty or "-": standard output
};
int CommandGradient(const GlobalOptions& options, const std::string& file,
                    const std::string& action,
                    const std::vector<std::string>& arguments, bool force,
                    const GradientTableOptions& table = GradientTableOptions(),
                    const std::string& reason = std::string());
// Parts of `gradient` kept in gradient_table_command.cc. Check throws a
// usage error for an option of the other action or a wrong argument count.
void CheckGradientTableOptions(const std::string& action,
                               const std::vector<std::string>& arguments,
                               const GradientTableOptions& table);
// Reads TABLE (- for standard input), before the method file is locked.
std::string ReadGradientTable(const std::string& path);
int ImportGradientTable(const std::string& file, ToolEdit& edit,
                        const std::string& table_path, const std::string& text,
                        const GradientTableOptions& table);
int ExportGradientTable(CVelMarisMethod& method,
                        const GradientTableOptions& table, bool force);
// `methods_only`: files that are not method files (by their first bytes)
// are left out; `json`: one JSON object per file instead of lines.
// `lint`: also validate every method that loads; exit 1 for findings.
// `clean`: what interrupted saves left below a folder is removed once its
// writer is gone.
int CommandCheck(const GlobalOptions& options,
                 const std::vector<std::string>& paths, bool methods_only,
                 bool json, bool lint, bool clean);
// Findings at or above `min_severity` ("note", "warning", "error"); exit 0
// when there are none, 1 when there are, 3 when a file cannot be read.
int CommandLint(const GlobalOptions& options, const std::vector<std::string>& paths,
                bool json, const std::string& min_severity, bool methods_only);
// Removes, below each folder, what interrupted saves left whose writer is
// gone, and names what it removed and what it kept.
int CommandClean(const GlobalOptions& options,
                 const std::vector<std::string>& paths);
// The audit commands (audit_commands.cc).
// Where a method file stands, for a printout: its fingerprint, the last
// record of its audit trail and whether the file is that record's state.
std::vector<std::pair<std::string, std::string>> StandingLines(const std::string& file);
// One line per file as sha256sum prints it; exit 3 when one cannot be read.
int CommandFingerprint(const GlobalOptions& options,
                       const std::vector<std::string>& files);
// The records of FILE's trail; `head`: only the head.
int CommandHistory(const GlobalOptions& options, const std::string& file,
                   bool json, bool head);
// Exit 0 when every trail is whole and its file its last state, 1 when one
// is not, 3 when a file cannot be read.
int CommandVerify(const GlobalOptions& options, const std::vector<std::string>& files,
                  bool json, const std::string& expect_head);
int CommandAuditStart(const GlobalOptions& options, const std::string& file,
                      const std::string& reason);
// Starts the trail of the method file `file` under its edit lock.
void StartTrail(const std::string& file, const std::string& command,
                const std::string& reason);
int CommandConfigShow(const GlobalOptions& options);
int CommandConfigInit(const GlobalOptions& options, const std::string& file,
                      bool force);
// `force`: store a value the line never reads.
int CommandConfigSet(const GlobalOptions& options, const std::string& key,
                     const std::string& value, bool force);

// `what`: "man" or "bash-completion"; `out` empty or "-": standard output.
int CommandGenerate(const std::string& what, const std::string& out);
// Says on standard error when the timetable's rows are not in strictly
// rising time order (a repeated time, a NaN, a row before its predecessor):
// a method may store them so, but no run can use them.
// The method's own timetable, changed in place through the table's own
// operations: a copy out and back in (GetGradient, SetGradient) holds the
// rows three times over. Found by the walk as the holder of the method's
// first list; throws ToolError (status 3) when that is no timetable.
CVelMarisGradientTable& MethodTimetable(CVelMarisMethod& method);
void WarnOfTimeOrder(const std::string& file, CVelMarisMethod& method);
// The row keys `gradient add` takes, in the order `gradient list` shows them.
std::vector<std::string> GradientKeys();

// The method as it would be stored, for comparisons bit for bit (a NaN
// equals the same NaN, -0.0 differs from 0.0); throws ToolError when it
// cannot be stored.
std::vector<unsigned char> StoredBytes(CVelMarisMethod& method);

// Writes `bytes` to standard output exactly; throws ToolError when standard
// output cannot take them.
void WriteStandardOutput(const std::string& bytes);
// The same for a command that has already changed `file`: a failure says
// so and has a status of its own (ToolError::kChangedUnreported), since the
// change stands.
void ReportChange(const std::string& file, const std::string& bytes);

#endif  // LCMETHOD_COMMANDS_H_
