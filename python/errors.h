// The exceptions of the module, made once at import:
//   velmaris.MethodError(Exception)           base of both below
//   velmaris.MethodFileError(MethodError, OSError)   a method file that
//       cannot be read or written (missing, damaged, foreign, unwritable)
//   velmaris.ChangedSinceLoad(MethodFileError)  a save back to a file that
//       changed since the method was loaded from it
//   velmaris.MethodDataError(MethodError, ValueError)  bytes or a dict
//       that are not a method
//   velmaris.AuditRefused(MethodError)  an edit of a file whose audit
//       trail does not allow it (broken, a required reason missing, the
//       file changed outside its trail); .status 2 or 3 as the tool exits
// Each carries the library's PersistError: .reason (what failed, as the
// library names it: "bad checksum", "truncated", "file error", ...),
// .offset (byte offset in the stored form), .field (the stored field path,
// "" when none) and .message (the library's message); a file error also
// .filename. str() is the library's whole description.
#ifndef VELMARIS_PYTHON_ERRORS_H_
#define VELMARIS_PYTHON_ERRORS_H_

#include <pybind11/pybind11.h>

#include <string>

#include "host/persistence/persist_error.h"
#include "method/method_file_edit.h"

namespace velmaris_python {

// Set the Python error and throw pybind11::error_already_set.
[[noreturn]] void RaiseFileError(const PersistError& error,
                                 const std::string& path);
// Why an edit of `path` (the file system's bytes) failed, as
// MethodFileError, or ChangedSinceLoad for a file changed since its load;
// each names the keyword that lifts the refusal.
[[noreturn]] void RaiseEditError(const velmaris::MethodFileEdit& edit,
                                 const std::string& path);
[[noreturn]] void RaiseDataError(const PersistError& error);
// An edit the audit trail of `path` refused, `status` as AuditRefusal's.
[[noreturn]] void RaiseAuditRefusal(int status, const std::string& path,
                                    const std::string& message);
// A data error without a stored-form position (a dict of the wrong shape):
// `field` is the path of names that leads to the fault.
[[noreturn]] void RaiseDataError(const std::string& field,
                                 const std::string& message);

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_ERRORS_H_
