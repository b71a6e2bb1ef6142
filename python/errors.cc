/*
 * Creates the module's exception types at import and turns library failures into Python errors.
 * AddExceptions fills the global type pointers, so it has to run before any of the raising
 * functions, which read them. RaiseFileError, RaiseEditError and both RaiseDataError overloads
 * choose a type and a reason and go through Raise, which builds the exception object, sets the
 * details on it as attributes and throws. RaiseAuditRefusal builds its own object, which also
 * carries a status. None of the raising functions returns to its caller.
 */
#include "python/errors.h"

#include <string>

#include "python/values.h"

namespace py = pybind11;

namespace velmaris_python {

namespace {

// Owned by the module object once made; the module lives until the
// interpreter ends.
PyObject* g_method_error = nullptr;
PyObject* g_file_error = nullptr;
PyObject* g_changed_error = nullptr;
PyObject* g_data_error = nullptr;
PyObject* g_audit_error = nullptr;

// Formats an otherwise empty error of the same kind and keeps the text before its position: "bad
// checksum at byte 0" gives "bad checksum". A description without " at byte " is returned whole,
// so the result depends on how PersistError::ToString words the position.
std::string ReasonText(PersistError::Kind kind) {
  // The library's words for the kind start its own description.
  PersistError probe(kind, std::string(), 0, std::string());
  const std::string text = probe.ToString();
  const std::size_t at = text.find(" at byte ");
  return at == std::string::npos ? text : text.substr(0, at);
}

py::str SystemText(const std::string& bytes) {
  // A byte that is not valid UTF-8 becomes an escape, so 0xFF shows as the four characters \xff
  // instead of raising a decoding error in place of the real one.
  return py::bytes(bytes).attr("decode")("utf-8", "backslashreplace");
}

[[noreturn]] void Raise(PyObject* type, const std::string& text,
                        const std::string& reason, py::object offset,
                        const std::string& field, const std::string& message,
                        const std::string* path) {
  // Messages hold paths, which are the file system's bytes (UTF-8 here);
  // field names are code-page bytes.
  py::object error =
      py::reinterpret_borrow<py::object>(type)(SystemText(text));
  error.attr("reason") = py::str(reason);
  error.attr("offset") = offset;
  error.attr("field") = TextObject(field);
  error.attr("message") = SystemText(message);
  // Data errors pass null, having no file. os.fsdecode keeps undecodable bytes in a form
  // os.fsencode can reverse, so .filename can still open the file where the message shows escapes.
  if (path != nullptr) {
    error.attr("filename") = py::module_::import("os").attr("fsdecode")(
        py::bytes(*path));
  }
  // error_already_set takes over the Python error pending when it is constructed, so the error has
  // to be set before the throw.
  PyErr_SetObject(type, error.ptr());
  throw py::error_already_set();
}

PyObject* MakeType(py::module_& module, const char* name, const char* doc,
                   py::tuple bases) {
  const std::string full = std::string("velmaris.") + name;
  PyObject* type =
      PyErr_NewExceptionWithDoc(full.c_str(), doc, bases.ptr(), nullptr);
  if (type == nullptr) throw py::error_already_set();
  // The borrow gives the module a reference of its own; the one PyErr_NewExceptionWithDoc returned
  // stays with the pointer handed back.
  module.add_object(name, py::reinterpret_borrow<py::object>(type));
  return type;
}

}  // namespace

// The order matters: a base has to exist before the types built on it, so MethodError comes first
// and MethodFileError precedes ChangedSinceLoad.
void AddExceptions(py::module_& module) {
  g_method_error = MakeType(
      module, "MethodError",
      "A method that cannot be read, written or built.\n\n"
      "Attributes: reason (what failed, in the library's words, e.g.\n"
      "'bad checksum'), offset (byte offset in the stored form, or None),\n"
      "field (stored field path, '' when none), message (the library's\n"
      "message).",
      py::make_tuple(py::handle(PyExc_Exception)));
  g_file_error = MakeType(
      module, "MethodFileError",
      "A method file that cannot be loaded or saved: missing, unreadable,\n"
      "damaged, not a method file, or a target that cannot be written.\n"
      "An OSError; .filename names the file. Nothing was changed: a failed\n"
      "load gives no method, a failed save leaves an existing file as it was.",
      py::make_tuple(py::handle(g_method_error), py::handle(PyExc_OSError)));
  // OSError shows "[Errno ...] strerror: filename" once a filename is set;
  // the library's description says more, and names the file itself.
  py::handle(g_file_error).attr("__str__") =
      py::handle(PyExc_BaseException).attr("__str__");
  // Inherits the __str__ set on MethodFileError above, so it too shows the whole message once
  // filename is set.
  g_changed_error = MakeType(
      module, "ChangedSinceLoad",
      "A save back to the file a method was loaded from, refused because\n"
      "the file changed since (another program or user saved over it):\n"
      "saving would undo that change without a word. Load the file again\n"
      "and repeat the change, or save with force=True to replace it all\n"
      "the same. A MethodFileError.",
      py::make_tuple(py::handle(g_file_error)));
  // Not an OSError: a handler for OSError or MethodFileError alone does not catch an audit
  // refusal.
  g_audit_error = MakeType(
      module, "AuditRefused",
      "An edit of a method file refused by its audit trail: a trail that\n"
      "is broken or cannot be read, a reason the configuration requires\n"
      "and that is missing or short, or a file changed outside its trail\n"
      "(force=True with a reason edits it all the same and records so).\n"
      ".status is 2 for a reason, 3 for the trail or the file. Nothing was\n"
      "changed.",
      py::make_tuple(py::handle(g_method_error)));
  g_data_error = MakeType(
      module, "MethodDataError",
      "Bytes or a dict that are not a valid method (a ValueError).",
      py::make_tuple(py::handle(g_method_error), py::handle(PyExc_ValueError)));
}

void RaiseFileError(const PersistError& error, const std::string& path) {
  // An error that is not set has no description to show, so the text names the path instead; the
  // attributes still come from the error's members.
  std::string text = error.IsSet() ? error.ToString()
                                   : std::string("cannot use ") + path;
  Raise(g_file_error, text, ReasonText(error.m_Kind),
        py::int_(error.m_Offset), error.m_Field, error.m_Message, &path);
}

void RaiseEditError(const velmaris::MethodFileEdit& edit,
                    const std::string& path) {
  using Failure = velmaris::MethodFileEdit::Failure;
  // A failed load has its own PersistError with kind and offset and is reported from that.
  // RaiseFileError does not return, so the switch below never meets kLoad.
  if (edit.LastFailure() == Failure::kLoad) RaiseFileError(edit.LoadError(), path);
  std::string reason = "file error";
  std::string hint;
  PyObject* type = g_file_error;
  // Only kChanged replaces the exception type. A hint is added just where force=True lifts the
  // refusal, and a failure without a case keeps the reason "file error".
  switch (edit.LastFailure()) {
    case Failure::kBusy: reason = "locked"; break;
    case Failure::kReadOnly:
      reason = "read-only";
      hint = " (force=True replaces it all the same)";
      break;
    case Failure::kOtherForm:
      reason = "another form";
      hint = "; force=True rewrites it in this version's form";
      break;
    case Failure::kChanged:
      reason = "changed since load";
      hint = " (force=True replaces it all the same)";
      type = g_changed_error;
      break;
    case Failure::kExists: reason = "exists"; break;
    case Failure::kLink: reason = "link"; break;
    case Failure::kInvalid: reason = "invalid"; break;
    default: break;
  }
  // The same text serves as str() and as .message, so the force=True hint shows in both.
  const std::string message = path + ": " + edit.Reason() + hint;
  Raise(type, message, reason, py::none(), std::string(), message, &path);
}

void RaiseAuditRefusal(int status, const std::string& path,
                       const std::string& message) {
  const std::string text = path + ": " + message;
  py::object error = py::reinterpret_steal<py::object>(
      PyObject_CallFunction(g_audit_error, "s", text.c_str()));
  // A null result means Python has already set an error while building the object; that error is
  // passed on.
  if (!error) throw py::error_already_set();
  error.attr("status") = status;
  error.attr("reason") = status == 2 ? "reason required" : "audit trail";
  error.attr("offset") = py::none();
  error.attr("field") = "";
  error.attr("message") = text;
  PyErr_SetObject(g_audit_error, error.ptr());
  throw py::error_already_set();
}

void RaiseDataError(const PersistError& error) {
  Raise(g_data_error, error.ToString(), ReasonText(error.m_Kind),
        py::int_(error.m_Offset), error.m_Field, error.m_Message, nullptr);
}

void RaiseDataError(const std::string& field, const std::string& message) {
  // The field leads only the text of str(); .message stays without it. Field "a/b" with message
  // "not a number" reads "a/b: not a number".
  const std::string text = field.empty() ? message : field + ": " + message;
  Raise(g_data_error, text, "invalid value", py::none(), field, message,
        nullptr);
}

}  // namespace velmaris_python
