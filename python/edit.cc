// The edit lock from Python: Method.edit(path) holds the library's
// MethodFileLock (host/persistence/method_file_lock.h) from before the load
// until the changed method has replaced the file, as every editing command
// of the tool does, so that an edit from Python and one from the tool (or
// another script) never both start from the same bytes.
//
// m.save(path) takes the same lock for the moment of its replace when the
// file exists, so a save never lands inside another editor's read, change
// and replace; inside this process's own edit of that file it does not
// wait for itself. The GIL is released while a lock is awaited and while
// the file is read or written.
#include <pybind11/pybind11.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "host/persistence/method_file_lock.h"
#include "host/persistence/persist_error.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/method_files.h"
#include "python/method_state.h"
#include "python/values.h"

namespace py = pybind11;

namespace velmaris_python {

namespace {

// The files this process's open edits hold (GIL held when used).
std::set<std::string>& HeldFiles() {
  static std::set<std::string> held;
  return held;
}

std::string Canonical(const std::string& native) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(native, error);
  return error ? native : path.string();
}

int WaitMs(py::handle timeout) {
  const float seconds = ToFloat32(timeout, "timeout");
  if (!(seconds >= 0.0f) || seconds > 24.0f * 3600.0f) {
    throw py::value_error("timeout must be 0 to 86400 seconds");
  }
  return static_cast<int>(std::lround(seconds * 1000.0f));
}

// Takes `lock` on `native`; raises MethodFileError when another edit holds
// it past the wait. A file that cannot be locked for another reason (one
// that does not exist) is left to the load or save, which says why.
void TakeLock(velmaris::MethodFileLock& lock, const std::string& native,
              int wait_ms) {
  velmaris::MethodFileLock::Result result;
  {
    py::gil_scoped_release release;
    result = lock.Lock(native, wait_ms);
  }
  if (result == velmaris::MethodFileLock::Result::kBusy) {
    RaiseFileError(PersistError(PersistError::Kind::kOpen, std::string(), 0,
                                native + ": " + lock.Error() + " (waited " +
                                    std::to_string(wait_ms) + " ms)"),
                   native);
  }
}

class MethodEdit {
 public:
  MethodEdit(std::string native, int wait_ms)
      : m_Native(std::move(native)), m_Key(Canonical(m_Native)),
        m_WaitMs(wait_ms) {}

  MethodStatePtr Enter() {
    if (m_Lock) throw py::value_error("this edit is already open");
    if (HeldFiles().count(m_Key) != 0) {
      throw py::value_error("this file is already being edited here");
    }
    m_Lock = std::make_unique<velmaris::MethodFileLock>();
    TakeLock(*m_Lock, m_Native, m_WaitMs);
    HeldFiles().insert(m_Key);
    try {
      m_State = LoadMethod(m_Native);
      if (!m_Lock->Held()) {
        RaiseFileError(PersistError(PersistError::Kind::kOpen, std::string(),
                                    0, m_Native + ": " + m_Lock->Error()),
                       m_Native);
      }
    } catch (...) {
      Release();
      throw;
    }
    return m_State;
  }

  bool Exit(py::handle type, py::handle, py::handle) {
    try {
      if (type.is_none() && m_State) SaveMethod(*m_State, m_Native);
    } catch (...) {
      Release();
      throw;
    }
    Release();
    return false;
  }

 private:
  void Release() {
    HeldFiles().erase(m_Key);
    if (m_Lock) m_Lock->Unlock();
    m_Lock.reset();
    m_State.reset();
  }

  std::string m_Native;
  std::string m_Key;
  int m_WaitMs;
  std::unique_ptr<velmaris::MethodFileLock> m_Lock;
  MethodStatePtr m_State;
};

}  // namespace

void SaveLocked(MethodState& self, const std::string& native, py::handle timeout) {
  std::error_code error;
  const bool exists = std::filesystem::exists(native, error);
  if (!exists || HeldFiles().count(Canonical(native)) != 0) {
    SaveMethod(self, native);
    return;
  }
  velmaris::MethodFileLock lock;
  TakeLock(lock, native, WaitMs(timeout));
  SaveMethod(self, native);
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
           "loads the file and returns the method.")
      .def("__exit__", &MethodEdit::Exit, py::arg("type"), py::arg("value"),
           py::arg("traceback"),
           "Saves the method back when the block ended without an "
           "exception, then releases the lock.");
  py::class_<MethodState, MethodStatePtr> method =
      py::reinterpret_borrow<py::class_<MethodState, MethodStatePtr>>(
          module.attr("Method"));
  method.def_static(
      "edit",
      [](py::handle path, py::handle timeout) {
        return MethodEdit(PathBytes(path), WaitMs(timeout));
      },
      py::arg("path"), py::kw_only(), py::arg("timeout") = 10.0,
      "Edits the method file `path` under the edit lock that the tool's "
      "editing commands take (see MethodEdit). Waits at most `timeout` "
      "seconds for another edit, then raises MethodFileError.");
}

}  // namespace velmaris_python
