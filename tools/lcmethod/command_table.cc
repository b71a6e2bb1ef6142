/*
 * Holds the tool's commands as data: a row has a name, help texts, arguments and a handler, and
 * the parser is built from these rows. MakeCommands() writes them with the small makers at the end
 * (Flag, Option, Choice, Positional and their kin), and Commands() keeps the result for the life
 * of the program. A handler finds its values under the key CommandArgument::Key() gives, so an
 * argument's name and the text in its handler must change together. A row with a null handler is a
 * group, and it must stand before the rows whose names begin with its own.
 */
#include "tools/lcmethod/command_table.h"

#include <utility>

#include "tools/lcmethod/picture_commands.h"
#include "tools/lcmethod/tool_error.h"
#include "tools/lcmethod/transfer_command.h"

namespace {

// Shared by new, import, set and gradient, so their --reason help reads the same. audit start
// words its own, because there the reason belongs to the start of the trail and not to a change.
const char kReason[] =
    "Why: kept in the record of the change when FILE has an audit trail "
    "(required there when the configuration's Audit Reason Required is set)";

// Help of set's --force, which is about losing unknown fields. In rows such as plot or export
// --force is about replacing an existing file, so this text would be wrong there.
const char kForceRewrite[] =
    "Rewrite a file stored by another version (drops fields this version "
    "does not know)";

// Attaches words to offer without limiting the input: they go to m_Suggestions, and the parser's
// membership check is built from m_Choices alone. An ACTION outside the list therefore still
// reaches CommandGradient(), whereas a Choice() value outside its list ends in a usage error
// during parsing.
CommandArgument Suggesting(CommandArgument argument,
                           std::vector<std::string> words) {
  argument.m_Suggestions = std::move(words);
  return argument;
}

// Fills each row by position: name, summary, description, arguments, handler, and for a group a
// last word that Run() puts into its "unknown ... command" message. The handlers capture nothing;
// they work from the global options and the parsed values they are handed. A new command is a new
// row here, below its group's row if it has one, with the same keys in its handler as in its
// arguments.
std::vector<CommandEntry> MakeCommands() {
  return {
      {"demo", "Print the report of a new default method (the main job)",
       "What lcmethod prints without a command, and what scripts/lcmethod.sh "
       "runs without arguments.",
       {Flag("--raw", "Host code page bytes instead of UTF-8")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // Run() calls the same CommandDemo() with false when no command is named, so "lcmethod"
         // and "lcmethod demo" take one path and --raw is what can make them differ.
         return CommandDemo(o, c.Flag("--raw"));
       }},
      {"new", "Save a method with all defaults under the configuration",
       "An existing FILE is replaced only with --force. With --audit the "
       "new method starts an audit trail (FILE.audit) with a first record.",
       {Positional("FILE", "Method file to create", Completion::kFile),
        Flag("--force", "Replace an existing file"),
        Flag("--audit", "Start an audit trail for the new method"),
        Option("--reason", "TEXT", kReason)},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The two flags go in by position, replacing first and the audit trail second. Both come
         // from Flag(), so a swapped pair would still compile, and --audit would then act as the
         // permission to replace a file.
         return CommandNew(o, c.Value("FILE"), c.Flag("--force"), c.Flag("--audit"),
                           c.Value("--reason"));
       }},
      {"report", "Print the method report",
       "In UTF-8; with --raw, the bytes of the host code page. Every file is "
       "loaded before anything is printed.\n\n"
       "With --html, one self-contained HTML page of one FILE: the gradient "
       "picture, then every section of the report as a table with the same "
       "labels and values.",
       {Positionals("FILE", "Method files", Completion::kFile),
        Flag("--raw", "Host code page bytes instead of UTF-8"),
        Flag("--html", "One HTML page (of one FILE) with the gradient picture"),
        Option("-o,--output", "OUT", "--html: write to OUT instead of standard output",
               Completion::kFile),
        Flag("--force", "--html: replace an existing OUT"),
        Flag("--fingerprint",
             "End each report with the file's fingerprint and, when it has an "
             "audit trail, its last record and whether the file is that state "
             "(--html always shows them)")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The HTML form is not given --fingerprint, as its page shows the fingerprint in either
         // case. It is also the form that takes an output name and the permission to replace it.
         if (c.Flag("--html")) {
           return CommandReportHtml(o, c.Values("FILE"), c.Flag("--raw"),
                                    c.Value("--output"), c.Flag("--force"));
         }
         // CommandReport() has no parameter for --output or --force, so both are handed to
         // RequireHtml() before the plain report starts, together with the command's name. diff
         // does the same under its own name.
         RequireHtml("report", c.Value("--output"), c.Flag("--force"));
         return CommandReport(o, c.Values("FILE"), c.Flag("--raw"),
                              c.Flag("--fingerprint"));
       }},
      {"plot", "The gradient picture as SVG",
       "The solvent composition of the channels the gradient type shows and "
       "the flow over the run, the stop time marked, events A and B as tracks "
       "under the plot; with --before, an earlier version dashed behind it. "
       "Standard output unless -o names a file; an existing OUT is replaced "
       "only with --force.",
       {Positional("FILE", "Method file", Completion::kFile),
        Option("--before", "OLD", "Draw the method OLD dashed behind FILE's, on shared axes",
               Completion::kFile),
        Option("-o,--output", "OUT", "Write to OUT instead of standard output",
               Completion::kFile),
        Flag("--force", "Replace an existing OUT")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The method to draw comes first and the older one second, the reverse of diff, which
         // takes the old file first. Both are texts, so an exchange would compile and dash the
         // wrong profile.
         return CommandPlot(o, c.Value("FILE"), c.Value("--before"), c.Value("--output"),
                            c.Flag("--force"));
       }},
      {"export", "Write the export record, bytes exactly as the library makes them",
       "The whole record (ALL) unless --section names one part.",
       {Positional("FILE", "Method file", Completion::kFile),
        Choice("--section", "PUMP, AUTOSAMPLER, UVDETECTOR or ALL",
               {"PUMP", "AUTOSAMPLER", "UVDETECTOR", "ALL"}, "ALL"),
        Option("-o,--output", "OUT", "Write to OUT instead of standard output",
               Completion::kFile),
        Flag("--force", "Replace an existing OUT")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // By now --section is one of the four names: AddArgument() put ALL in the slot before
         // parsing, and CLI11 refuses a word that is not in the list. A further section needs its
         // name in both the help text and the list above.
         return CommandExport(o, c.Value("FILE"), c.Value("--section"),
                              c.Value("--output"), c.Flag("--force"));
       }},
      {"show", "Every stored value under its component and field name",
       "One line per value, component/field: value; timetable rows by index. "
       "With --json the same as JSON: floats in the shortest form that reads "
       "back to the same bits, \"NaN\" and \"Infinity\" as texts.",
       {Positional("FILE", "Method file", Completion::kFile),
        Flag("--json", "As JSON (floats in shortest round-trip form)")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // --json picks the form that import reads back, so the two commands are tied together: a
         // change to the JSON that CommandShow() writes has to be matched in CommandImport().
         return CommandShow(o, c.Value("FILE"), c.Flag("--json"));
       }},
      {"import", "Make a method file from the JSON of show --json",
       "JSON - reads standard input. show --json then import gives a "
       "byte-identical file. An existing OUT is replaced only with --force.",
       {Positional("JSON", "JSON file, - for standard input", Completion::kFile),
        Positional("OUT", "Method file to create", Completion::kFile),
        Flag("--force", "Replace an existing OUT"),
        Option("--reason", "TEXT", kReason)},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // Source first, target second, as on the command line. Exchanging the two would compile
         // and make the JSON file the one to be written.
         return CommandImport(o, c.Value("JSON"), c.Value("OUT"), c.Flag("--force"),
                              c.Value("--reason"));
       }},
      {"diff", "The values that differ; exit 0 when equal, 1 when not",
       "One line per differing value, component/field: old \xE2\x86\x92 new. "
       "Timetable rows are matched by time: a row inserted or removed is one "
       "line (\"row added at 7.5 min: {...}\"), a changed row names each value "
       "that changed and the row's time, a row moved in time is a change of its "
       "time; --by-index compares the rows by their index and counts them.\n\n"
       "With --html, one HTML page: both profiles in one picture (A dashed, B "
       "solid), every differing value, and the report of both side by side "
       "with each difference marked.",
       {Positional("A", "Old method file", Completion::kFile),
        Positional("B", "New method file", Completion::kFile),
        Flag("--html", "One HTML page with both versions side by side"),
        Option("-o,--output", "OUT", "--html: write to OUT instead of standard output",
               Completion::kFile),
        Flag("--force", "--html: replace an existing OUT"),
        Flag("--by-index", "Timetable rows by index, with the row counts")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // --by-index goes to both forms, unlike --output and --force, which belong to the page
         // alone. A change to how rows are matched therefore concerns both calls.
         if (c.Flag("--html")) {
           return CommandDiffHtml(o, c.Value("A"), c.Value("B"), c.Value("--output"),
                                  c.Flag("--force"), c.Flag("--by-index"));
         }
         RequireHtml("diff", c.Value("--output"), c.Flag("--force"));
         return CommandDiff(o, c.Value("A"), c.Value("B"), c.Flag("--by-index"));
       }},
      {"set",
       "Change stored values, all or nothing, e.g. "
       "\"VelMarisUVDetectorMethod/Maximum Output Voltage=12\"",
       "Each NAME is a stored value's path as show prints it; each VALUE is "
       "checked against the value's type, and the file is rewritten only when "
       "all of them hold. In names \\/ \\= \\t \\\\ and \\xHH are escapes.",
       {Positional("FILE", "Method file", Completion::kFile),
        Positionals("NAME=VALUE",
                    "Component/field=value; \\/ \\= \\t \\\\ \\xHH escape in names",
                    Completion::kFieldAssignment),
        Flag("--force", kForceRewrite),
        Option("--reason", "TEXT", kReason)},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The key is the whole positional name, equals sign included, because Key() cuts at
         // commas only. The assignments arrive as one list and go on in a single call, which is
         // what lets CommandSet() treat them as all or nothing.
         return CommandSet(o, c.Value("FILE"), c.Values("NAME=VALUE"),
                           c.Flag("--force"), c.Value("--reason"));
       }},
      {"gradient",
       "The gradient timetable: FILE list | FILE add time=T [A=..] [B=..] "
       "[C=..] [D=..] [flow=..] [eventA=..] [eventB=..] | FILE set INDEX "
       "KEY=VALUE... | FILE delete TIME | FILE clear | FILE import TABLE | FILE export",
       "list prints the rows. add sorts the new row in and replaces a row of "
       "equal time; without A= a row stores 100 - B - C - D. set INDEX "
       "changes only the named columns of the row at INDEX, which keeps its "
       "place. delete TIME removes the row of that time, delete index=N the "
       "row at index N. add, set and delete TIME take finite times only; a "
       "set that leaves the rows out of time order says so on standard "
       "error.\n\n"
       "import TABLE reads a tab- or comma-separated table (- for standard "
       "input) with a header naming its columns: time (t, time; [min] or "
       "[s]), shares A to D ([%]), flow (flow, flow rate; [ml/min]), event A, "
       "event B, in any order. Absent columns are filled as add fills them: "
       "A is 100 - B - C - D, B to D are 0, the flow is the method's initial "
       "flow; a column without a value in any row (empty, NA, n/a, -) is "
       "absent. Rows go in as add puts them, all or nothing, except that two "
       "adjacent rows at one time are kept as a step (three, or two apart, "
       "are refused); with --replace the timetable becomes exactly the "
       "table's rows. A table without a row is refused. Shares with decimals "
       "are rounded to whole percent by largest remainder, keeping each row's "
       "total, and every rounded value and every step is listed; --strict "
       "refuses a rounding and a row that would replace one of the "
       "timetable's. When the last row comes after RunTime, RunTime becomes "
       "its time (never shorter), said on standard error, unless "
       "--keep-run-time. clear empties the timetable.\n\n"
       "export writes the timetable as such a table (t [min], A [%] to D [%], "
       "flow rate [ml/min]) in stored order, numbers in their shortest text, "
       "so that export, import and export again give the same bytes.",
       {Positional("FILE", "Method file", Completion::kFile),
        Suggesting(Positional("ACTION", "list, add, set, delete, clear, import or export",
                              Completion::kChoices),
                   {"list", "add", "set", "delete", "clear", "import", "export"}),
        Positionals("ARGS",
                    "add: KEY=VALUE (time required; A defaults to "
                    "100-B-C-D, the rest to a new row's defaults; also "
                    "loadingFlow, event3, event6, event7, event8); "
                    "set: INDEX KEY=VALUE...; delete: TIME or index=N; import: TABLE",
                    Completion::kGradientAction, false),
        Flag("--force",
             "add, set, delete, import: rewrite a file stored by another version "
             "(drops fields this version does not know); export: replace an "
             "existing OUT"),
        Flag("--replace", "import: the timetable becomes the table's rows "
                          "(default: merged in)"),
        Flag("--strict", "import: refuse a table with a value the method "
                         "cannot keep as written (exit 3)"),
        Flag("--fill-empty", "import: an empty cell takes the value above it"),
        Flag("--keep-run-time", "import: keep RunTime even when the table's last "
                                "row comes after it"),
        Flag("--initial-from-first-row",
             "import: the pump's initial composition and flow from the row at time 0"),
        Flag("--tsv", "export: tab-separated (the default)"),
        Flag("--csv", "export: comma-separated"),
        Flag("--events", "export: event A and event B columns after the flow"),
        Option("-o,--output", "OUT", "export: write to OUT instead of standard output",
               Completion::kFile),
        Option("--reason", "TEXT", kReason)},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The table options are gathered whatever ACTION says, so "gradient FILE list --csv"
         // reaches CommandGradient() with m_Csv set; matching options to actions is not done at
         // this level. A new option needs an argument above, a field in GradientTableOptions and a
         // line here.
         GradientTableOptions table;
         table.m_Replace = c.Flag("--replace");
         table.m_Strict = c.Flag("--strict");
         table.m_FillEmpty = c.Flag("--fill-empty");
         table.m_KeepRunTime = c.Flag("--keep-run-time");
         table.m_InitialFromFirstRow = c.Flag("--initial-from-first-row");
         table.m_Tsv = c.Flag("--tsv");
         table.m_Csv = c.Flag("--csv");
         table.m_Events = c.Flag("--events");
         // The output name travels inside the table options because it serves export. --force goes
         // as an argument of its own, since add, set, delete and import use it too.
         table.m_Output = c.Value("--output");
         // ARGS may be missing, as its row passes false for required: "gradient FILE list" parses
         // and hands over an empty list. An action that needs arguments has to check for them
         // itself.
         return CommandGradient(o, c.Value("FILE"), c.Value("ACTION"),
                                c.Values("ARGS"), c.Flag("--force"), table,
                                c.Value("--reason"));
       }},
      {"transfer",
       "Move a method to another column: flows, times and the injection "
       "volume scaled, written as a new file OUT",
       "COLUMN is LENGTHxDIAMETER/PARTICLE in mm, mm and \xC2\xB5m, with spp "
       "for superficially porous particles: 150x4.6/5, 100x2.1/2.7spp. Every "
       "flow becomes F2 = F1 (dc2\xC2\xB2 dp1) / (dc1\xC2\xB2 dp2), every row "
       "time and the stop time t2 = t1 (F1/F2) (L2 dc2\xC2\xB2) / (L1 "
       "dc1\xC2\xB2), the injection volume V2 = V1 (L2 dc2\xC2\xB2) / (L1 "
       "dc1\xC2\xB2); shares, events, wavelengths, the loading flow and "
       "everything else stay. With both dwell volumes the difference is made "
       "up: an isocratic hold at the start, or an injection delay to set by "
       "hand. --flow sets the new initial flow; times then follow it.\n\n"
       "The report lists each factor, each changed value and the checks of "
       "the allowed adjustments (L/dp within -25 % to +50 %, the plate "
       "number for a change of particle kind, the flow, the injection "
       "volume, the wavelengths); docs/transfer.md gives the rules and their "
       "sources. FILE is never changed; an existing OUT is replaced only with "
       "--force. Exit 0 when the new method is within the allowed "
       "adjustments, 1 when it is written but is not.",
       {Positional("FILE", "Method file", Completion::kFile),
        Option("--from", "COLUMN", "The column FILE runs on (150x4.6/5)"),
        Option("--to", "COLUMN", "The new column (100x2.1/2.7spp)"),
        Option("--dwell-from", "ML", "The dwell volume of FILE's system (with --dwell-to)"),
        Option("--dwell-to", "ML", "The dwell volume of the new system (with --dwell-from)"),
        Option("--flow", "ML_PER_MIN", "The new initial flow by hand; times follow it"),
        Option("--plates-from", "N", "The plate number of the original column"),
        Option("--plates-to", "N", "The plate number of the new column"),
        Option("-o,--output", "OUT", "The new method file", Completion::kFile),
        Flag("--json", "The report as JSON"),
        Flag("--force", "Replace an existing OUT (never FILE)")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The options go over as given: nothing is parsed, paired or range-checked here, so
         // "--from 150x4.6/5" arrives as that text. Giving them names in a struct keeps the many
         // texts from being mixed up by position.
         TransferOptions transfer;
         transfer.m_File = c.Value("FILE");
         transfer.m_From = c.Value("--from");
         transfer.m_To = c.Value("--to");
         // UsageText() shows options in brackets, so the need for both columns is checked here,
         // before CommandTransfer() starts. An explicit empty text fails the same way as a missing
         // option. The ToolError leaves Run() uncaught and carries the usage status.
         if (transfer.m_From.empty() || transfer.m_To.empty()) {
           throw ToolError(ToolError::kUsage, "transfer: --from and --to are required");
         }
         transfer.m_DwellFrom = c.Value("--dwell-from");
         transfer.m_DwellTo = c.Value("--dwell-to");
         transfer.m_Flow = c.Value("--flow");
         transfer.m_PlatesFrom = c.Value("--plates-from");
         transfer.m_PlatesTo = c.Value("--plates-to");
         transfer.m_Output = c.Value("--output");
         transfer.m_Json = c.Flag("--json");
         transfer.m_Force = c.Flag("--force");
         return CommandTransfer(o, transfer);
       }},
      {"summary",
       "What a run and a sequence of runs consume: run time, volume of each "
       "channel, steepness of each segment; with a column its volumes",
       "Volumes are integrated exactly over the course the pump runs (the "
       "one the plot draws and lint reads). With --column: the void volume "
       "(void fraction 0.68 unless --void-fraction), the gradient in column "
       "volumes and a re-equilibration time of --equilibration column "
       "volumes (10) plus the dwell volume; with --dwell the dwell time.",
       {Positional("FILE", "Method file", Completion::kFile),
        Flag("--json", "As JSON"),
        Option("--injections", "N", "Volumes for N injections too (1)"),
        Option("--column", "COLUMN", "The column (150x4.6/5)"),
        Option("--dwell", "ML", "The system's dwell volume"),
        Option("--void-fraction", "F", "The column's void fraction (0.68)"),
        Option("--equilibration", "CV", "Column volumes to re-equilibrate (10)")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The defaults named in the help, such as 0.68 and 10, are words only: Option() stores no
         // default, so they are not put into the slots. Changing the help does not change the
         // number used; keep it in step with CommandSummary().
         SummaryOptions summary;
         summary.m_File = c.Value("FILE");
         summary.m_Json = c.Flag("--json");
         summary.m_Injections = c.Value("--injections");
         summary.m_Column = c.Value("--column");
         summary.m_Dwell = c.Value("--dwell");
         summary.m_VoidFraction = c.Value("--void-fraction");
         summary.m_Equilibration = c.Value("--equilibration");
         return CommandSummary(o, summary);
       }},
      {"check", "Load each file (every file below a folder) and say ok or why not",
       "One line per file: ok, or the reason (what, at which byte, in which "
       "field); every entry below a folder that cannot be read (a folder "
       "that cannot be opened, a dangling symbolic link, a FIFO) has its own "
       "line and counts as failed. A summary line follows when a folder or "
       "more than one file was checked. Exit 3 when any entry failed.\n\n"
       "The temporaries and second names that an interrupted save leaves "
       "beside a method are named on one line per method (\"left by an "
       "interrupted save\") and count as neither ok nor failed.",
       {Positionals("FILE", "Method files or folders", Completion::kFileOrFolder),
        Flag("--methods-only",
             "Below a folder, leave out files that are not method files (by "
             "their first bytes)"),
        Flag("--json",
             "One JSON object per file: path, ok, reason, byte, field"),
        Flag("--lint",
             "Also validate each method that loads, as lint does at warning "
             "and above: its findings instead of ok (exit 1); with --json in "
             "findings"),
        Flag("--clean",
             "Remove what interrupted saves left whose writer is gone")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // Four flags in a row, matched by position: methods-only, JSON, lint, clean. The compiler
         // would not notice a change of order, and the last one lets a command that otherwise
         // reports remove files.
         return CommandCheck(o, c.Values("FILE"), c.Flag("--methods-only"),
                             c.Flag("--json"), c.Flag("--lint"), c.Flag("--clean"));
       }},
      {"lint",
       "Every value of each method that the instrument cannot run or that "
       "looks like a mistake, with its place and a reason",
       "One line per finding: FILE: CODE severity: PATH = VALUE: what is wrong "
       "and what would be right, in the method's stored order, then a "
       "summary. Severities: error (the instrument cannot run it, or it "
       "contradicts another value), warning (plausible but probably a "
       "mistake), note. The rules and the limits are in docs/validation.md; "
       "limits come from the configuration (Pump Max Pressure and the like "
       "beside Gradient), and nothing is written.\n\n"
       "Exit 0 when nothing is found at or above --min-severity, 1 when "
       "something is, 3 when a file cannot be read.",
       {Positionals("FILE", "Method files or folders", Completion::kFileOrFolder),
        Flag("--json",
             "A JSON array, one object per finding: file, code, severity, "
             "path, row, value, message"),
        Choice("--min-severity", "Show findings from this severity up",
               {"note", "warning", "error"}, "warning"),
        Flag("--methods-only",
             "Below a folder, leave out files that are not method files (by "
             "their first bytes)")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // --min-severity is note, warning or error by now, and warning when it was left out. The
         // flags stand in another order than in check: JSON comes before methods-only here.
         return CommandLint(o, c.Values("FILE"), c.Flag("--json"),
                            c.Value("--min-severity"), c.Flag("--methods-only"));
       }},
      {"clean", "Remove what interrupted saves left below folders",
       "Temporaries and second names of method files whose writing process "
       "is gone are removed; those of a save still running are named and "
       "kept. Nothing else is touched. Exit 3 when one could not be removed.",
       {Positionals("FOLDER", "Folders (or leftover files)", Completion::kFileOrFolder)},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The key is FOLDER, although the help also allows leftover files. Renaming the
         // positional to suit the help would need the same change in this call.
         return CommandClean(o, c.Values("FOLDER"));
       }},
      {"fingerprint",
       "The SHA-256 of each method's stored values, one line per file as "
       "sha256sum prints it",
       "The digest of the bytes a method file's envelope wraps (after magic "
       "and version, before the checksum): files that store the same values "
       "have the same fingerprint. JSON, reports and the audit trail write it "
       "sha256:HEX. Exit 3 when a file cannot be read.",
       {Positionals("FILE", "Method files", Completion::kFile)},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // FILE is a list because Positionals() made it, so Values() reads it; history uses
         // Positional() and therefore Value(). Maker and accessor have to match, since
         // AddArgument() fills a different slot for each kind.
         return CommandFingerprint(o, c.Values("FILE"));
       }},
      {"history", "The records of a method's audit trail, oldest first",
       "Each record with its time, user, host, reason and its changes as diff "
       "words them. With --head only the trail's head (the last record's "
       "hash), to keep elsewhere and check with verify --expect-head.",
       {Positional("FILE", "Method file", Completion::kFile),
        Flag("--json", "The records as a JSON array"),
        Flag("--head", "Only the head")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // Nothing here makes --json and --head exclude each other, so CommandHistory() has to be
         // ready for both at once.
         return CommandHistory(o, c.Value("FILE"), c.Flag("--json"), c.Flag("--head"));
       }},
      {"verify",
       "Check each method's audit trail: whole, and the file its last recorded state",
       "Exit 0 when every chain is whole and each file's fingerprint is its "
       "trail's last; 1 naming the first broken record and why (a line that "
       "is not the record it claims to be, a sequence gap, a time that goes "
       "backwards, a record whose before is not the previous after, a file "
       "changed outside its trail, an edit that did not reach the file); 3 "
       "when a file cannot be read. --expect-head also holds the head against "
       "one kept elsewhere, which catches a trail cut back with its method.",
       {Positionals("FILE", "Method files", Completion::kFile),
        Flag("--json", "One JSON object per file"),
        Option("--expect-head", "HEX", "The head the trail must have (history --head)")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // FILE may name many methods, but --expect-head is an option with a single value slot, so
         // one head text goes along with the whole list.
         return CommandVerify(o, c.Values("FILE"), c.Flag("--json"),
                              c.Value("--expect-head"));
       }},
      {"audit", "The audit trail of a method", "", {}, nullptr, "audit"},
      {"audit start", "Start an audit trail (FILE.audit) for an existing method",
       "The first record holds the method's fingerprint as it is; every edit "
       "after it appends its own record.",
       {Positional("FILE", "Method file", Completion::kFile),
        Option("--reason", "TEXT", "Why the trail starts")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // The space in the name makes Run() add start below audit, whose own row has a null
         // handler. Another audit command needs a row like this one, and ChildNames() then lists
         // it in the group's error messages without further change.
         return CommandAuditStart(o, c.Value("FILE"), c.Value("--reason"));
       }},
      {"config", "The configuration the tool runs on", "", {}, nullptr,
       "configuration"},
      {"config show", "Print the configuration", "", {},
       [](const GlobalOptions& o, const ParsedCommand&) {
         // The row has no arguments, so the parsed values stay unnamed. A file chosen with
         // --registry comes in through the global options.
         return CommandConfigShow(o);
       }},
      {"config init",
       "Write the embedded default as a .reg file (to FILE, the --registry "
       "file, or standard output)",
       "",
       {Positional("FILE", "Configuration file to create", Completion::kFile, false),
        Flag("--force", "Replace an existing file")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // FILE is optional, the false in its row, because the target can also be the --registry
         // file or standard output. The three cases share this one call: the global options carry
         // the registry name, and CommandConfigInit() has to choose.
         return CommandConfigInit(o, c.Value("FILE"), c.Flag("--force"));
       }},
      {"config set",
       "Store a value in the configuration file (KEY: \"Gradient\", "
       "\"Sampler Type\", \"Column\\CRP\" or a full path below "
       "HKEY_LOCAL_MACHINE)",
       "A KEY starting with HKEY_LOCAL_MACHINE\\ is that full path; one "
       "starting with Inlets\\ is below HKEY_LOCAL_MACHINE; any other is "
       "below the line's configuration key. A value the line never reads (a "
       "misspelt name) is stored only with --force. Neither KEY nor VALUE may "
       "hold a line break.",
       {Positional("KEY", "Value path", Completion::kConfigurationKey),
        Positional("VALUE", "The value", Completion::kNone),
        Flag("--force", "Store a value the line never reads")},
       [](const GlobalOptions& o, const ParsedCommand& c) {
         // KEY and VALUE are two positionals, not one KEY=VALUE as in set, so the shell's words
         // separate them and an equals sign in VALUE needs no escape.
         return CommandConfigSet(o, c.Value("KEY"), c.Value("VALUE"),
                                 c.Flag("--force"));
       }},
      {"generate",
       "The man page, the bash completion or the Markdown reference, made "
       "from the command table",
       "What the build installs as lcmethod(1) and the bash completion, and "
       "the page docs/lcmethod.md of the sources.",
       {PositionalChoice("WHAT", "man, bash-completion or markdown",
                         {"man", "bash-completion", "markdown"}),
        Option("-o,--output", "OUT", "Write to OUT instead of standard output",
               Completion::kFile)},
       [](const GlobalOptions&, const ParsedCommand& c) {
         // The global options are not passed on: the output is made from the command table and not
         // from a configuration. WHAT is one of the three words by now, because PositionalChoice()
         // fills m_Choices and the parser checks them.
         return CommandGenerate(c.Value("WHAT"), c.Value("--output"));
       }},
  };
}

}  // namespace

// The name under which a parsed value is stored and looked up: the last of the comma-separated
// spellings. The long spelling must therefore be written last in the table; "--output,-o" would
// file the value under "-o", while the handlers ask for "--output".
std::string CommandArgument::Key() const {
  std::size_t comma = m_Names.rfind(',');
  // In "-o,--output" the last comma is at 2, and the text from 3 on is "--output". A name without
  // a comma, such as "FILE", is returned whole. Spaces are not trimmed, so none may follow the
  // comma.
  return comma == std::string::npos ? m_Names : m_Names.substr(comma + 1);
}

// Gives the one shared table. It is built on the first call, which C++ does once even with several
// threads, and it stays in place until the program ends, so Run() may keep pointers to its
// entries.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> commands = MakeCommands();
  return commands;
}

// Arguments that belong to no single command. Run() puts them on the top parser and reads them by
// key: the registry and quiet go into GlobalOptions, and --max-findings sets the finding limit.
// They are not in Commands(), so UsageText() of a command leaves them out. A new one needs a row
// here and a line in Run() to have an effect.
const std::vector<CommandArgument>& GlobalArguments() {
  // No default is stored for --max-findings, so Run() can tell an option left out, which keeps the
  // differing limits of the commands, from a given 0, which asks for all findings.
  static const std::vector<CommandArgument> arguments = {
      Option("--registry", "FILE",
             "Configuration file (.reg) to run on; default: "
             "VELMARIS_REGISTRY, else the embedded default",
             Completion::kFile),
      Flag("--quiet",
           "No progress line on standard error (it shows only on a terminal, "
           "for work longer than about a second)"),
      Option("--max-findings", "N",
             "Findings written before the rest are counted, one line a code "
             "(0: all); editing commands default to 100, lint to all"),
  };
  return arguments;
}

// Puts the exit statuses into words. Those of ToolError stand by name, so a new number there
// carries over by itself. The texts are kept true by hand, as nothing here ties them to the code
// that returns a status.
const std::vector<ExitStatus>& ExitStatuses() {
  // The last three follow the Unix custom of 128 plus the signal number: SIGHUP is 1, SIGINT 2 and
  // SIGTERM 15, which gives 129, 130 and 143.
  static const std::vector<ExitStatus> statuses = {
      {0, "done"},
      {ToolError::kDifferent,
       "diff found differences; lint or check --lint found something"},
      {ToolError::kUsage,
       "a usage error (bad arguments, a bad NAME=VALUE); nothing was changed"},
      {ToolError::kFile,
       "a file that cannot be read or written (missing, damaged, foreign, "
       "malformed JSON or configuration, a file that already exists or that "
       "another run made first, a read-only file without --force, a file "
       "that another edit kept locked longer than the wait); nothing was "
       "changed"},
      {ToolError::kChangedUnreported,
       "the file was changed, but the report of the change could not be "
       "written (standard output)"},
      {129, "ended by SIGHUP; a save under way was abandoned and its temporary "
            "removed"},
      {130, "ended by SIGINT; the same"},
      {143, "ended by SIGTERM; the same"},
  };
  return statuses;
}

// Splits a command's name at its spaces: "audit start" gives audit and start, "plot" gives one
// word. Run() takes the last word as the command and those before it as its parent, so the number
// of words is the depth in the command tree. Names need single spaces, because two in a row would
// make an empty word between them.
std::vector<std::string> NameWords(const CommandEntry& entry) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // Equality is included so that an empty name still yields one empty word, and callers may use
  // words.back() and words[0] without a check. For "audit start", 11 characters long, start goes
  // 0, 6, 12 and the loop ends.
  while (start <= entry.m_Name.size()) {
    std::size_t space = entry.m_Name.find(' ', start);
    // The end of the name serves as the last separator. The last word then reaches exactly to the
    // end, and start moves one past the size, which stops the loop.
    if (space == std::string::npos) space = entry.m_Name.size();
    words.push_back(entry.m_Name.substr(start, space - start));
    start = space + 1;
  }
  return words;
}

// Writes a command's arguments in table order, without the command's name. For export the result
// is "FILE [--section PUMP|AUTOSAMPLER|UVDETECTOR|ALL] [-o OUT] [--force]". An entry without
// arguments, such as a group, gives an empty text.
std::string UsageText(const CommandEntry& entry) {
  std::string text;
  for (const CommandArgument& argument : entry.m_Arguments) {
    std::string part;
    switch (argument.m_Kind) {
      case CommandArgument::Kind::kFlag:
        // A flag shows its last spelling, while an option shows its first. The flags in the tables
        // have one spelling each, so the difference would appear only with a flag that has a short
        // form as well.
        part = argument.Key();
        break;
      case CommandArgument::Kind::kOption: {
        // Without a comma find() gives npos and substr() takes the whole name, so --reason stays
        // as it is, while "-o,--output" becomes "-o".
        std::string first = argument.m_Names.substr(0, argument.m_Names.find(','));
        std::string value = argument.m_ValueName;
        // A value name wins over the choices here, whereas AddArgument() would append the choices
        // to it. The two texts agree as long as an argument has one or the other, which Option()
        // and Choice() see to.
        if (value.empty()) {
          for (const std::string& choice : argument.m_Choices) {
            value += (value.empty() ? "" : "|") + choice;
          }
        }
        // TEXT is the fallback for an option with neither a value name nor choices.
        part = first + " " + (value.empty() ? std::string("TEXT") : value);
        break;
      }
      case CommandArgument::Kind::kPositional:
        part = argument.m_Names;
        break;
      case CommandArgument::Kind::kPositionals:
        part = argument.m_Names + "...";
        break;
    }
    // Flags and options are bracketed whatever m_Required says, so a command that cannot do
    // without one has to say so itself, as transfer does for --from. A positional is bracketed
    // when it is not required: gradient's last one appears as "[ARGS...]", with the dots inside.
    const bool optional = argument.m_Kind == CommandArgument::Kind::kFlag ||
                          argument.m_Kind == CommandArgument::Kind::kOption ||
                          !argument.m_Required;
    if (!text.empty()) text += ' ';
    text += optional ? "[" + part + "]" : part;
  }
  return text;
}

// Makes an argument that is either present or not. Choices, default and completion are left as
// CommandArgument starts them, since no value follows a flag. AddArgument() gives it a flag slot,
// so handlers read it with Flag() and not with Value().
CommandArgument Flag(const std::string& names, const std::string& help) {
  CommandArgument argument;
  argument.m_Kind = CommandArgument::Kind::kFlag;
  argument.m_Names = names;
  argument.m_Help = help;
  return argument;
}

// Makes an option that takes free text. It stores no choices, so the parser accepts any text and
// the command has to check it. value_name is the placeholder in help and usage, as in "-o OUT".
CommandArgument Option(const std::string& names, const std::string& value_name,
                       const std::string& help, Completion completion) {
  CommandArgument argument;
  argument.m_Kind = CommandArgument::Kind::kOption;
  argument.m_Names = names;
  argument.m_ValueName = value_name;
  argument.m_Help = help;
  argument.m_Completion = completion;
  return argument;
}

// Makes an option limited to fixed words. It sets no value name, so help and usage join the
// choices instead. The default must itself be one of the choices: it is put into the slot before
// parsing, where the membership check does not see it.
CommandArgument Choice(const std::string& names, const std::string& help,
                       const std::vector<std::string>& choices,
                       const std::string& default_value) {
  CommandArgument argument;
  argument.m_Kind = CommandArgument::Kind::kOption;
  argument.m_Names = names;
  argument.m_Help = help;
  argument.m_Choices = choices;
  argument.m_Default = default_value;
  argument.m_Completion = Completion::kChoices;
  return argument;
}

// Makes an argument known by its place. The parser fills positionals in table order, so the order
// of the rows is part of a command's syntax: import takes JSON before OUT. The name serves as the
// key too, and it has no leading dashes, which is how CLI11 tells a positional from an option.
CommandArgument Positional(const std::string& name, const std::string& help,
                           Completion completion, bool required) {
  CommandArgument argument;
  argument.m_Kind = CommandArgument::Kind::kPositional;
  argument.m_Names = name;
  argument.m_Help = help;
  argument.m_Required = required;
  argument.m_Completion = completion;
  return argument;
}

// Makes a positional whose words are enforced, because AddArgument() turns m_Choices into a
// membership check; Suggesting() is the looser kind. Whether it is required follows the default of
// Positional(), as nothing is passed for that.
CommandArgument PositionalChoice(const std::string& name, const std::string& help,
                                 const std::vector<std::string>& choices) {
  CommandArgument argument = Positional(name, help, Completion::kChoices);
  argument.m_Choices = choices;
  return argument;
}

// Starts from Positional() and then changes the kind, which has to come after the call because
// Positional() sets its own. The new kind sends the words to a list slot, so one name can take
// several words, and m_Default plays no part. When required is true, at least one word must be
// given.
CommandArgument Positionals(const std::string& name, const std::string& help,
                            Completion completion, bool required) {
  CommandArgument argument = Positional(name, help, completion, required);
  argument.m_Kind = CommandArgument::Kind::kPositionals;
  return argument;
}
