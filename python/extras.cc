// What the method offers beyond the library's own operations, from the
// libraries built on it: validation (m.lint()), pictures (the gradient
// plot and the report page, for notebooks) and the timetable as a text
// table (table.to_csv(), table.from_csv()).
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "audit/method_changes.h"
#include "method/method_validator.h"
#include "method/validation_finding.h"
#include "pump/gradient_table_reader.h"
#include "pump/gradient_table_writer.h"
#include "python/bindings.h"
#include "python/components.h"
#include "python/errors.h"
#include "python/method_state.h"
#include "python/values.h"
#include "render/diff_page.h"
#include "render/pictures.h"

using velmaris::CVelMarisGradientTableReader;
using velmaris::CVelMarisGradientTableWriter;

namespace py = pybind11;

namespace velmaris_python {

namespace {

// A finding as Python holds it: texts decoded, the value in its own type.
struct PyFinding {
  std::string m_Code;
  std::string m_Severity;
  py::object m_Path;
  // None when the finding has no row; row 0 is a real row, the first stored one.
  py::object m_Row;
  py::object m_Value;
  py::object m_Message;
};

// The library gives each value as text plus a kind; the kind decides which Python type the text is
// read into, so "254" becomes the int 254 for kInt and stays a str for kText.
py::object FindingValue(const velmaris::Finding& finding) {
  switch (finding.m_Kind) {
    case velmaris::Finding::Kind::kInt:
      return py::int_(std::stoll(finding.m_Value));
    case velmaris::Finding::Kind::kFloat:
      // "NaN", "Infinity" and the shortest decimals all read as Python's.
      return py::float_(py::float_(py::str(finding.m_Value)));
    case velmaris::Finding::Kind::kText:
      return TextObject(finding.m_Value);
  }
  // Reached for a kind without a case above; the finding then carries None as its value.
  return py::none();
}

// Runs in three steps: check the severity, validate under the method's lock, then filter and
// convert the findings. A misspelt severity raises ValueError before the method is touched.
py::list Lint(MethodState& self, const std::string& severity) {
  velmaris::Severity threshold = velmaris::Severity::kNote;
  if (!velmaris::ParseSeverity(severity, &threshold)) {
    throw py::value_error("severity must be 'note', 'warning' or 'error', not " +
                          std::string(py::repr(py::str(severity))));
  }
  std::vector<velmaris::Finding> findings;
  {
    // The inner block ends the access as soon as validation is done, so the Python objects below
    // are built without holding the method.
    Access access(self);
    findings = velmaris::ValidateMethod(self.Read());
  }
  py::list out;
  for (const velmaris::Finding& finding : findings) {
    // Relies on the severities rising from note to error: with "warning" as threshold, notes are
    // dropped and warnings and errors stay.
    if (finding.m_Severity < threshold) continue;
    // A negative row means that the finding belongs to no timetable row and becomes None. The cast
    // to py::object gives both branches of the conditional a common type.
    out.append(PyFinding{
        finding.m_Code, velmaris::SeverityName(finding.m_Severity),
        TextObject(finding.m_Path),
        finding.m_Row < 0 ? py::object(py::none()) : py::int_(finding.m_Row),
        FindingValue(finding), TextObject(finding.m_Message)});
  }
  return out;
}

// Applies Python's str() to whatever was passed, so a title of 5 becomes "5" and None becomes
// "None" rather than raising a type error.
std::string Utf8Title(py::handle title) {
  return py::str(title).cast<std::string>();
}

// Also serves the notebook pictures of Method, Gradient and GradientTable, which pass an empty
// title. The access lasts until the picture is drawn.
py::str Svg(MethodState& self, py::handle title) {
  Access access(self);
  return py::str(velmaris::MethodSvg(self.Read(), Utf8Title(title)));
}

py::str Html(MethodState& self, py::handle title) {
  Access access(self);
  return py::str(velmaris::MethodHtml(self.Read(), Utf8Title(title)));
}

// More than this many changes are listed by the page's own walk, which
// counts what it leaves out (as `lcmethod diff --html`).
constexpr std::size_t kMaxListedChanges = 5000;

// Builds the page from both methods, then tries to replace its own list of changes with the one
// FindMethodChanges gives. If that walk fails or leaves changes out, the page keeps its own list
// and no error is raised.
py::str DiffHtml(MethodState& self, MethodState& other, py::handle before,
                 py::handle after) {
  // One access covers both methods to the end of the function, so the page and the list of changes
  // describe the same state of each.
  Access access(self, other);
  velmaris::DiffPage page(self.Read(), other.Read(), Utf8Title(before), Utf8Title(after));
  // The list in diff's and history's words, timetable rows by time.
  velmaris::MethodChanges changes;
  // Filled by FindMethodChanges but not reported: a failed walk only means that the page falls
  // back to its own list.
  std::string error;
  if (velmaris::FindMethodChanges(self.Read(), other.Read(), kMaxListedChanges, &changes,
                                  &error) &&
      changes.m_Omitted == 0) {
    // Built only when nothing was omitted, so the page gets the complete list or none; a cut list
    // would otherwise look like the whole difference.
    std::vector<velmaris::DiffPage::StoredChange> listed;
    for (const velmaris::AuditChange& change : changes.m_Changes) {
      listed.push_back({change.m_Path, change.m_At, change.m_Old, change.m_New});
    }
    page.SetStoredChanges(listed);
  }
  return py::str(page.Html());
}

// Writes the table to text, then checks that text as from_csv would read it before returning it.
// The separator is checked first, so a wrong one raises ValueError without locking the method.
py::str ToCsv(TableRef& self, const std::string& sep, bool events, bool force) {
  CVelMarisGradientTableWriter::Separator separator;
  if (sep == ",") {
    separator = CVelMarisGradientTableWriter::Separator::kComma;
  } else if (sep == "\t") {
    separator = CVelMarisGradientTableWriter::Separator::kTab;
  } else {
    // Only the two branches above give separator a value, so any other text, including an empty
    // one, has to leave here.
    throw py::value_error("sep must be ',' or '\\t'");
  }
  Access access(*self.m_State);
  CVelMarisGradientTable& table = self.m_State->Table(false);
  const std::string text = CVelMarisGradientTableWriter::Write(table, separator, events);
  // As the tool's export: a table from_csv would refuse is no way back.
  if (!force && table.GetSize() > 0) {
    // The check runs on the finished text, not on the table, so it covers what the writer made of
    // the values. An empty result means from_csv would accept it. A table without rows skips the
    // check, since from_csv refuses text without rows and an empty table could otherwise not be
    // exported.
    const std::string unreadable = CVelMarisGradientTableWriter::Unreadable(text);
    if (!unreadable.empty()) {
      RaiseDataError(std::string(), unreadable + " (from_csv would refuse the table; "
                                                 "force=True writes it)");
    }
  }
  return py::str(text);
}

// Works in two stages: the reader first parses the whole text into its own rows, then ImportInto
// puts them into the timetable. A text that cannot be parsed therefore raises before the timetable
// is opened for writing.
py::list FromCsv(TableRef& self, py::handle text, bool replace,
                 py::handle default_flow, bool fill_empty, bool strict,
                 bool keep_run_time, bool initial_from_first_row) {
  std::string bytes;
  // A str is passed on as UTF-8. Anything else goes through BufferBytes, which is given the
  // argument's name "text", and reaches the reader as raw bytes.
  if (PyUnicode_Check(text.ptr())) {
    bytes = py::str(text).cast<std::string>();
  } else {
    bytes = BufferBytes(text, "text");
  }
  CVelMarisGradientTableReader::Options options;
  options.m_FillEmpty = fill_empty;
  // Held from here to the end, because the default flow is read from the same initial conditions
  // that the import may change. Reading and writing under one access keeps another thread from
  // changing them in between.
  Access access(*self.m_State);
  // As the tool imports: a table without flows runs at the pump's flow.
  options.m_DefaultFlow =
      default_flow.is_none()
          ? self.m_State->Component<CVelMarisInitialConditions>().m_FlowRate
          : ToFloat32(default_flow, "default_flow");
  CVelMarisGradientTableReader reader;
  // Options such as the default flow and fill_empty act at this stage; replace, strict,
  // keep_run_time and initial_from_first_row act only in ImportInto.
  if (!reader.Read(bytes, options)) {
    RaiseDataError(std::string(), reader.Error());
  }
  CVelMarisGradientTableReader::ImportOptions import;
  import.m_Replace = replace;
  import.m_Strict = strict;
  import.m_KeepRunTime = keep_run_time;
  import.m_InitialFromFirstRow = initial_from_first_row;
  // Collects what the import has to say about the method, apart from the reader's own report on
  // the text.
  std::vector<std::string> said;
  // As the tool imports, on the table and the pump's initial conditions in
  // place.
  if (!reader.ImportInto(self.m_State->Table(true),
                         self.m_State->Component<CVelMarisInitialConditions>(), import,
                         &said)) {
    // The prefix tells the caller that the strict option refused the table, which the same text
    // may pass without it.
    RaiseDataError(std::string(), "strict: " + reader.Error());
  }
  // The reader's notes come first, then those of the import. Both being empty gives an empty list,
  // which tells the caller that the table was kept exactly.
  py::list notes;
  for (const std::string& line : reader.Report()) notes.append(py::str(line));
  for (const std::string& line : said) notes.append(py::str(line));
  return notes;
}

}  // namespace

// Has to run after Method, Gradient and GradientTable are bound: it looks them up as attributes of
// the module and adds methods to them. A missing one raises AttributeError and stops the import.
void BindExtras(py::module_& module) {
  // Bound without a constructor and with read-only attributes, so Python code gets findings from
  // lint() but cannot make or alter one.
  py::class_<PyFinding>(
      module, "Finding",
      "One finding of m.lint(): a value the instrument cannot run, that "
      "contradicts another, or that is probably a mistake.")
      .def_readonly("code", &PyFinding::m_Code,
                    "The rule's stable code, e.g. 'G111'.")
      .def_readonly("severity", &PyFinding::m_Severity,
                    "'error', 'warning' or 'note'.")
      .def_readonly("path", &PyFinding::m_Path,
                    "The value's stored path, names joined by '/'.")
      .def_readonly("row", &PyFinding::m_Row,
                    "The timetable row (stored index), or None.")
      .def_readonly("value", &PyFinding::m_Value,
                    "The value as stored (int, float or str).")
      .def_readonly("message", &PyFinding::m_Message,
                    "What is wrong and what would be right.")
      .def("__repr__", [](const PyFinding& f) {
        // The path goes through repr and so appears in quotes, and the row is left out when None:
        // "<Finding G111 error 'a/b' row 3: text>" or, without a row, "<Finding G111 error 'a/b':
        // text>".
        return "<Finding " + f.m_Code + " " + f.m_Severity + " " +
               std::string(py::repr(f.m_Path)) +
               (f.m_Row.is_none() ? std::string()
                                  : " row " + std::string(py::str(f.m_Row))) +
               ": " + std::string(py::str(f.m_Message)) + ">";
      });

  // Borrows the class already registered instead of declaring it again, since pybind11 refuses to
  // register one C++ type twice.
  py::class_<MethodState, MethodStatePtr> method =
      py::reinterpret_borrow<py::class_<MethodState, MethodStatePtr>>(
          module.attr("Method"));
  // The default "note" is the lowest threshold, so a call without arguments returns every finding.
  method.def("lint", &Lint, py::arg("severity") = "note",
             "Validates the method under the configuration in use (its "
             "instrument limits and gradient type) and returns the findings "
             "at or above `severity` ('note', 'warning', 'error'), in stored "
             "order. Changes nothing.");
  method.def("svg", &Svg, py::arg("title") = "",
             "The gradient profile as an SVG picture (str).");
  method.def("html", &Html, py::arg("title") = "",
             "The method report as one HTML page (str), with the gradient "
             "picture.");
  method.def("diff_html", &DiffHtml, py::arg("other"),
             py::arg("before") = "A", py::arg("after") = "B",
             "This method and `other` compared as one HTML page (str).");
  // Notebooks call this hook without arguments, so the lambda supplies the empty title that svg()
  // has as its default.
  method.def("_repr_svg_", [](MethodState& self) { return Svg(self, py::str("")); });
  // A notebook puts this inside its own page: a fragment whose styles stay
  // inside it, not a page of its own.
  method.def("_repr_html_", [](MethodState& self) {
    Access access(self);
    return py::str(velmaris::MethodHtmlFragment(self.Read()));
  });

  py::class_<GradientRef> gradient =
      py::reinterpret_borrow<py::class_<GradientRef>>(module.attr("Gradient"));
  gradient.def("_repr_svg_", [](GradientRef& self) {
    // Draws from the whole method behind the reference, so a gradient shows the same picture as
    // its method.
    return Svg(*self.m_State, py::str(""));
  });

  py::class_<TableRef> table =
      py::reinterpret_borrow<py::class_<TableRef>>(module.attr("GradientTable"));
  // force can be given only by name, so a stray third positional argument raises TypeError instead
  // of switching the check off.
  table.def("to_csv", &ToCsv, py::arg("sep") = ",", py::arg("events") = false,
            py::kw_only(), py::arg("force") = false,
            "The rows in their order as a text table ('t [min]', 'A [%]' to "
            "'D [%]', 'flow rate [ml/min]', with events=True also 'event A' "
            "and 'event B'), comma- or tab-separated; from_csv reads it back "
            "to the same rows. A table from_csv would refuse (a NaN time, a "
            "share outside 0 to 100, three rows at one time) raises "
            "MethodDataError naming the row, unless force=True.");
  table.def("_repr_svg_", [](TableRef& self) {
    return Svg(*self.m_State, py::str(""));
  });
  // Only the text may be given by position; the options must be named. A default_flow of None
  // stands for the method's initial flow rate, looked up at the time of the call, not at binding.
  table.def("from_csv", &FromCsv, py::arg("text"), py::kw_only(),
            py::arg("replace") = true, py::arg("default_flow") = py::none(),
            py::arg("fill_empty") = false, py::arg("strict") = false,
            py::arg("keep_run_time") = false, py::arg("initial_from_first_row") = false,
            "Puts the rows of a text table (CSV or TSV, as papers and "
            "spreadsheets publish them: header names with units, any column "
            "order) into the timetable as the tool's gradient import does: "
            "as add() puts them, two adjacent rows at one time kept as a "
            "step, after clearing the table when `replace`. Absent columns "
            "are filled as add() fills them (A the remainder 100 - B - C - D, "
            "flow `default_flow`, by default the method's initial flow rate); "
            "a column without a value in any row (empty, NA, n/a, -) is "
            "absent. A last row after the run time becomes the run time "
            "unless `keep_run_time`; `initial_from_first_row` sets the "
            "pump's initial shares and flow from the row at time 0. "
            "A table that is not acceptable (a table without rows among "
            "them), or under `strict` one not kept exactly as written, "
            "raises MethodDataError naming the line and column and changes "
            "nothing. Returns what the stored form could not keep exactly "
            "(shares rounded to whole percent, times and flows rounded to 32 "
            "bits), each step, and a run time or initial conditions changed, "
            "one line each; empty when kept exactly.");
}

}  // namespace velmaris_python
