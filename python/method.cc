#include <pybind11/pybind11.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "host/persistence/persist_types.h"
#include "host/persistence/secure_file.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "python/components.h"
#include "python/errors.h"
#include "python/member_binder.h"
#include "python/method_files.h"
#include "python/method_state.h"
#include "python/values.h"

namespace py = pybind11;

namespace velmaris_python {

MethodStatePtr LoadMethod(const std::string& native) {
  // Built with the GIL held: the defaults read the configuration.
  auto state = std::make_shared<MethodState>();
  PersistError error;
  velmaris::MethodFileStamp stamp;
  int loaded = 0;
  {
    py::gil_scoped_release release;
    std::lock_guard<std::recursive_mutex> lock(state->Busy());
    loaded = velmaris::MethodFileEdit::Load(native, state->Write(), &stamp, &error);
  }
  if (loaded == 0) RaiseFileError(error, native);
  state->SetStamp(stamp);
  return state;
}

namespace {

py::bytes ToBytes(MethodState& self) {
  std::vector<unsigned char> bytes;
  {
    Access access(self);
    CVelMarisMethod& method = self.Read();
    if (method.PutMethodToBytes(bytes) == 0) RaiseDataError(method.LastError());
  }
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

MethodStatePtr FromBytes(py::handle data) {
  const BufferView view(data, "data");
  auto state = std::make_shared<MethodState>();
  CVelMarisMethod& method = state->Write();
  if (method.GetMethodFromBytes(view.Data(), view.Size()) == 0) {
    // The state is dropped: nothing of a half-read method escapes.
    RaiseDataError(method.LastError());
  }
  return state;
}

// The text is collected under the lock and converted to Python after it. `raw` selects both the
// printer's encoding and the result type: bytes for kRaw, str for kUtf8.
py::object Report(MethodState& self, bool raw) {
  std::ostringstream text;
  {
    Access access(self);
    velmaris::TextReportPrinter printer(
        text, raw ? velmaris::TextReportPrinter::Encoding::kRaw
                  : velmaris::TextReportPrinter::Encoding::kUtf8);
    // Printing sorts the timetable in place, as the library's print does.
    self.Write().Print(&printer);
    // Needed before text.str() is read, so that output still held by the printer reaches the
    // stream.
    printer.Flush();
  }
  const std::string out = text.str();
  if (raw) return py::bytes(out);
  // Bytes that are not valid UTF-8 become replacement characters, so a damaged text in the method
  // does not stop the report. The call returns a new reference, hence the steal.
  return py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
      out.data(), static_cast<Py_ssize_t>(out.size()), "replace"));
}

// Checks the name before locking. The comparison is exact, so "pump" is refused although "PUMP" is
// accepted.
py::bytes Export(MethodState& self, const std::string& section) {
  if (section != "ALL" && section != "PUMP" && section != "AUTOSAMPLER" &&
      section != "UVDETECTOR") {
    throw py::value_error("section must be 'ALL', 'PUMP', 'AUTOSAMPLER' or "
                          "'UVDETECTOR' (exactly), not " +
                          std::string(py::repr(py::str(section))));
  }
  velmaris::TextExportRecord record;
  {
    Access access(self);
    // Goes through Write() as Report does, because printing may reorder the timetable of the
    // method itself.
    self.Write().Print(&record, section.c_str());
  }
  return py::bytes(record.Text());
}

// The new state is built from the library object while the source is locked, so a change in
// another thread cannot end up half copied.
MethodStatePtr CopyOf(MethodState& self) {
  Access access(self);
  return std::make_shared<MethodState>(self.Read());
}

// Formats floats with the repr of FloatObject, the conversion the bound properties use, so the
// numbers look the same in both places.
std::string Repr(MethodState& self) {
  Access access(self);
  CVelMarisInitialConditions& pump =
      self.Component<CVelMarisInitialConditions>();
  CVelMarisGradientTable& table = self.Table(false);
  const int rows = table.GetSize();
  std::string text = "<velmaris.Method: run time " +
                     std::string(py::repr(FloatObject(pump.m_RunTime))) +
                     " min, flow " +
                     std::string(py::repr(FloatObject(pump.m_FlowRate))) +
                     " ml/min, " + std::to_string(rows) +
                     (rows == 1 ? " gradient row" : " gradient rows");
  // The time span needs at least one row. An empty table reads "0 gradient rows" with no
  // parentheses, a single row "1 gradient row" followed by its span.
  if (rows > 0) text += " (" + TimeSpan(table) + ")";
  const CVelMarisUVDetectorMethod& detector =
      self.Component<CVelMarisUVDetectorMethod>();
  text += ", detector " + std::to_string(detector.m_Wavelength1) + "/" +
          std::to_string(detector.m_Wavelength2) + " nm>";
  return text;
}

// Adds one component as a property. Reading it copies nothing: it returns a ref that holds the
// shared state, so the view stays valid after the Python Method object is gone.
template <typename T>
void ComponentProperty(py::class_<MethodState, MethodStatePtr>& cls,
                       const char* name, const char* doc) {
  using Ref = ComponentRef<T>;
  cls.def_property(
      name, [](MethodStatePtr self) { return Ref{std::move(self)}; },
      [](MethodStatePtr self, Ref& source) {
        // Both methods are locked together, as the source may be a view of another method. The
        // assignment then copies the component's values; the two methods stay separate afterwards.
        Access access(*self, *source.m_State);
        Ref{self}.Get() = source.Get();
      },
      doc);
}

}  // namespace

void BindMethod(py::module_& module) {
  py::class_<MethodState, MethodStatePtr> cls(
      module, "Method",
      "A complete instrument method: pump initial conditions, gradient "
      "program, pump initial events, autosampler initial conditions, UV "
      "detector and autosampler method configuration.\n\n"
      "Components (m.detector, m.gradient.table, ...) are views: they "
      "change this method in place and keep it alive. Assigning a "
      "component (m.detector = other.detector) copies it in whole.");
  cls.def(py::init([]() { return std::make_shared<MethodState>(); }),
          "A method with every default. The autosampler configuration's "
          "transport vials follow the configured sampler type.");
  cls.def_static("load",
                 [](py::handle path) { return LoadMethod(PathBytes(path)); },
                 py::arg("path"),
                 "Loads a method file. Raises MethodFileError (an OSError) "
                 "when the file is missing, unreadable, damaged or not a "
                 "method file; nothing of a failed load is returned. The "
                 "method remembers the file as it was, so that a later "
                 "save back to it refuses a file changed since "
                 "(ChangedSinceLoad). The GIL is released while the file "
                 "is read.");
  cls.def(
      "save",
      [](MethodState& self, py::handle path, py::handle timeout, bool force,
         const std::string& reason) {
        SaveMethod(self, PathBytes(path), timeout, force, reason);
      },
      py::arg("path"), py::kw_only(), py::arg("timeout") = 10.0,
      py::arg("force") = false, py::arg("reason") = "",
      "Saves the method to `path` atomically, by the edit road the tool's "
      "commands take: a temporary beside the file, flushed and renamed over "
      "it, so an existing file is either replaced whole or left as it was; "
      "through a symbolic link the file it names is replaced and the link "
      "stays. An existing file is replaced under the edit lock (waiting at "
      "most `timeout` seconds for another edit) and only when it is a method "
      "file in this version's form, not marked read-only, and, if this "
      "method was loaded from it, unchanged since: a file changed since the "
      "load raises ChangedSinceLoad, so that a save never undoes another "
      "program's change without a word. force=True lifts those refusals. "
      "Raises MethodFileError. A file with an audit trail gets a record "
      "of the change with `reason` first (AuditRefused when the trail "
      "refuses it). The GIL is released while the file is written.");
  cls.def_static("from_bytes", &FromBytes, py::arg("data"),
                 "A method from the bytes of a method file (as to_bytes() "
                 "or a file gives them), with every check a load makes. "
                 "Raises MethodDataError.");
  cls.def("to_bytes", &ToBytes,
          "The bytes a save writes to the file, exactly.");
  DefineEquality<MethodState>(
      cls,
      [](MethodState& self, MethodState& other) {
        return self.Read() == other.Read();
      },
      "All six components equal (floats exactly, texts byte for byte, "
      "timetable rows in the same order).");
  cls.def("copy", &CopyOf, "An independent copy of the whole method.");
  cls.def("__copy__", &CopyOf);
  cls.def("__deepcopy__",
          [](MethodState& self, py::object) { return CopyOf(self); });
  cls.def(py::pickle(
      [](MethodState& self) { return ToBytes(self); },
      [](py::bytes data) { return FromBytes(data); }));
  cls.def("report", &Report, py::arg("raw") = false,
          "The method report of every configured instrument, as "
          "`lcmethod report` prints it: a str, or with raw=True the bytes "
          "in the host code page. Printing sorts the timetable.");
  cls.def("export", &Export, py::arg("section") = "ALL",
          "The export record of the chosen section ('ALL', 'PUMP', "
          "'AUTOSAMPLER' or 'UVDETECTOR'), as bytes in the host code page, "
          "exactly as the library writes them. Printing sorts the "
          "timetable.");
  cls.def(
      "run_length",
      [](MethodState& self) {
        Access access(self);
        return self.Read().GetRunLength();
      },
      "The pump's run time in minutes, as a double.");
  cls.def("__repr__", &Repr);

  ComponentProperty<CVelMarisInitialConditions>(
      cls, "initial_conditions", "The pump initial conditions (a view).");
  cls.def_property(
      "gradient", [](MethodStatePtr self) { return GradientRef{std::move(self)}; },
      [](MethodStatePtr self, GradientRef& source) {
        Access access(*self, *source.m_State);
        CVelMarisGradientTable rows = source.m_State->Table(false);
        self->Write().SetGradient(rows);
      },
      "The gradient program (a view); m.gradient.table is its timetable.");
  ComponentProperty<CVelMarisInitialEvents>(
      cls, "initial_events", "The pump's initial event states (a view).");
  ComponentProperty<CTavikAutoSamplerInitialCons>(
      cls, "sampler", "The autosampler initial conditions (a view).");
  ComponentProperty<CVelMarisUVDetectorMethod>(
      cls, "detector", "The UV detector settings (a view).");
  ComponentProperty<CTavikAutoSamplerMethodConfig>(
      cls, "sampler_config",
      "The autosampler method configuration (a view).");
}

}  // namespace velmaris_python
