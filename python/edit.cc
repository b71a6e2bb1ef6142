// Edits and saves from Python on the library's one edit road
// (method/method_file_edit.h), the one the tool's editing commands take:
// Method.edit(path) opens a MethodFileEdit (the link followed, the edit lock
// taken, the file loaded and its form checked) and commits it when the
// block ends without an exception; m.save(path) opens one that replaces
// the file, refusing one that changed since this method was loaded from
// it. A save of a file that this process's own edit holds commits through
// that edit, which holds the lock already (taking it again would wait for
// itself). The GIL is released while a lock is awaited and while the file
// is read or written.
#include <pybind11/pybind11.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "audit/audit_trail.h"
#include "audit/audited_file_edit.h"
#include "method/method_file_edit.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/method_files.h"
#include "python/method_state.h"
#include "python/values.h"

namespace py = pybind11;

namespace velmaris_python {

namespace {

// The file a path means here, for telling this process's own edits apart.
std::string Canonical(const std::string& native) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(native, error);
  return error ? native : path.string();
}

// The edits open in this process, by the file they hold (GIL held when
// used).
std::map<std::string, velmaris::AuditedFileEdit*>& HeldFiles() {
  static std::map<std::string, velmaris::AuditedFileEdit*> held;
  return held;
}

// What an audit record names as the program and the command of an edit
// from Python; the configuration's required reason length with it.
velmaris::AuditRequest PythonAuditRequest(const std::string& command,
                                          const std::string& reason, bool force) {
  velmaris::AuditRequest request;
  request.m_Program = "velmaris (Python)";
  request.m_Command = command;
  request.m_Reason = reason;
  request.m_Force = force;
  request.m_MinReasonCharacters = velmaris::RequiredReasonCharacters();
  return request;
}

int WaitMs(py::handle timeout) {
  const float seconds = ToFloat32(timeout, "timeout");
  if (!(seconds >= 0.0f) || seconds > 24.0f * 3600.0f) {
    throw py::value_error("timeout must be 0 to 86400 seconds");
  }
  return static_cast<int>(std::lround(seconds * 1000.0f));
}

// A stamp is the method's own file's: it follows a save back to that file
// (or the first save of a method that came from nothing on disk), never a
// save of a copy elsewhere.
void KeepStamp(MethodState& state, const velmaris::MethodFileStamp& saved) {
  const velmaris::MethodFileStamp& known = state.Stamp();
  if (!known.m_Known || known.m_Target == saved.m_Target) state.SetStamp(saved);
}

class MethodEdit {
 public:
  MethodEdit(std::string native, int wait_ms, bool force, std::string reason)
      : m_Native(std::move(native)), m_Key(Canonical(m_Native)),
        m_WaitMs(wait_ms), m_Force(force), m_Reason(std::move(reason)) {}
  MethodEdit(MethodEdit&&) = default;
  MethodEdit& operator=(MethodEdit&&) = default;
  // An edit dropped without __exit__ changes nothing and leaves no entry
  // behind that would point at it.
  ~MethodEdit() {
    if (m_Edit) HeldFiles().erase(m_Key);
  }

  MethodStatePtr Enter() {
    if (m_Edit) throw py::value_error("this edit is already open");
    if (HeldFiles().count(m_Key) != 0) {
      throw py::value_error("this file is already being edited here");
    }
    auto state = std::make_shared<MethodState>();
    velmaris::MethodFileEdit::Options options;
    options.m_Mode = velmaris::MethodFileEdit::Mode::kEdit;
    options.m_Force = m_Force;
    options.m_WaitMs = m_WaitMs;
    bool opened = false;
    std::string refused;
    int refused_status = 0;
    // The configuration is read with the GIL held, as everywhere else.
    velmaris::AuditRequest request = PythonAuditRequest("Method.edit", m_Reason, m_Force);
    {
      py::gil_scoped_release release;
      std::lock_guard<std::recursive_mutex> lock(state->Busy());
      m_Edit = std::make_unique<velmaris::AuditedFileEdit>(std::move(request),
                                                           &state->Write());
      try {
        opened = m_Edit->Open(m_Native, options);
      } catch (const velmaris::AuditRefusal& refusal) {
        refused = refusal.what();
        refused_status = refusal.Status();
      }
    }
    if (refused_status != 0) {
      m_Edit.reset();
      RaiseAuditRefusal(refused_status, m_Native, refused);
    }
    if (!opened) {
      const std::unique_ptr<velmaris::AuditedFileEdit> failed = std::move(m_Edit);
      RaiseEditError(failed->Edit(), m_Native);
    }
    state->SetStamp(m_Edit->Edit().Stamp());
    HeldFiles()[m_Key] = m_Edit.get();
    m_State = std::move(state);
    return m_State;
  }

  bool Exit(py::handle type, py::handle, py::handle) {
    if (type.is_none() && m_State) {
      bool committed = false;
      {
        py::gil_scoped_release release;
        std::lock_guard<std::recursive_mutex> lock(m_State->Busy());
        committed = m_Edit->Commit(&m_State->Read());
      }
      if (!committed) {
        const std::unique_ptr<velmaris::AuditedFileEdit> failed = Release();
        RaiseEditError(failed->Edit(), m_Native);
      }
      KeepStamp(*m_State, m_Edit->Edit().Stamp());
    }
    Release();
    return false;
  }

 private:
  // Ends the edit (the lock goes with it) and hands it back for a message.
  std::unique_ptr<velmaris::AuditedFileEdit> Release() {
    HeldFiles().erase(m_Key);
    m_State.reset();
    return std::move(m_Edit);
  }

  std::string m_Native;
  std::string m_Key;
  int m_WaitMs;
  bool m_Force;
  std::string m_Reason;
  std::unique_ptr<velmaris::AuditedFileEdit> m_Edit;
  MethodStatePtr m_State;
};

}  // namespace

void SaveMethod(MethodState& self, const std::string& native,
                py::handle timeout, bool force, const std::string& reason) {
  const int wait_ms = WaitMs(timeout);
  const auto held = HeldFiles().find(Canonical(native));
  if (held != HeldFiles().end()) {
    velmaris::AuditedFileEdit& edit = *held->second;
    bool committed = false;
    {
      py::gil_scoped_release release;
      std::lock_guard<std::recursive_mutex> lock(self.Busy());
      committed = edit.Commit(&self.Read());
    }
    if (!committed) RaiseEditError(edit.Edit(), native);
    KeepStamp(self, edit.Edit().Stamp());
    return;
  }
  velmaris::AuditedFileEdit edit(PythonAuditRequest("Method.save", reason, force));
  velmaris::MethodFileEdit::Options options;
  options.m_Mode = velmaris::MethodFileEdit::Mode::kReplace;
  options.m_Force = force;
  options.m_WaitMs = wait_ms;
  const velmaris::MethodFileStamp expected = self.Stamp();
  options.m_Expected = &expected;
  bool saved = false;
  std::string refused;
  int refused_status = 0;
  {
    py::gil_scoped_release release;
    std::lock_guard<std::recursive_mutex> lock(self.Busy());
    try {
      saved = edit.Open(native, options) && edit.Commit(&self.Read());
    } catch (const velmaris::AuditRefusal& refusal) {
      refused = refusal.what();
      refused_status = refusal.Status();
    }
  }
  if (refused_status != 0) RaiseAuditRefusal(refused_status, native, refused);
  if (!saved) RaiseEditError(edit.Edit(), native);
  KeepStamp(self, edit.Edit().Stamp());
}

void BindEdit(py::module_& module) {
  py::class_<MethodEdit>(
      module, "MethodEdit",
      "A context manager that edits one method file under the edit lock: "
      "`with velmaris.Method.edit(path) as m:` takes the lock, loads the "
      "file and gives the method; leaving the block without an exception "
      "saves it back (atomically) before the lock is released; an "
      "exception leaves the file as it was.")
      .def("__enter__", &MethodEdit::Enter,
           "Takes the lock (raising MethodFileError after the timeout), "
           "loads the file and returns the method. A file marked read-only "
           "or stored in another version's form is refused unless "
           "force=True.")
      .def("__exit__", &MethodEdit::Exit, py::arg("type"), py::arg("value"),
           py::arg("traceback"),
           "Saves the method back when the block ended without an "
           "exception, then releases the lock.");
  py::class_<MethodState, MethodStatePtr> method =
      py::reinterpret_borrow<py::class_<MethodState, MethodStatePtr>>(
          module.attr("Method"));
  method.def_static(
      "edit",
      [](py::handle path, py::handle timeout, bool force, const std::string& reason) {
        return MethodEdit(PathBytes(path), WaitMs(timeout), force, reason);
      },
      py::arg("path"), py::kw_only(), py::arg("timeout") = 10.0,
      py::arg("force") = false, py::arg("reason") = "",
      "Edits the method file `path` by the road the tool's editing "
      "commands take (see MethodEdit): a symbolic link is followed and "
      "stays, the edit lock is held from the load to the replace, and a "
      "read-only file or one stored in another version's form (which may "
      "hold fields this version would drop) is refused unless force=True. "
      "Waits at most `timeout` seconds for another edit, then raises "
      "MethodFileError. A file with an audit trail (path + '.audit') gets "
      "a record of the change with `reason` before it is replaced; what "
      "the trail refuses raises AuditRefused.");
}

}  // namespace velmaris_python
