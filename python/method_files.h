// Method files from Python, through the library's edit transaction
// (method/method_file_edit.h): a load that fails gives nothing and one that
// succeeds remembers the file; a save replaces the file atomically or
// leaves it as it was, refusing what the tool's edits refuse. The GIL is
// released while the file is read or written. Failures raise
// MethodFileError (ChangedSinceLoad for a file changed since its load).
// Paths are the file system's bytes (PathBytes).
#ifndef VELMARIS_PYTHON_METHOD_FILES_H_
#define VELMARIS_PYTHON_METHOD_FILES_H_

#include <pybind11/pybind11.h>

#include <string>

#include "python/method_state.h"

namespace velmaris_python {

MethodStatePtr LoadMethod(const std::string& native);
// Under the edit lock when the file exists, unless this process's own
// edit of it holds the lock already (edit.cc); `timeout` in seconds.
// `reason` goes into the record of a file with an audit trail.
void SaveMethod(MethodState& state, const std::string& native,
                pybind11::handle timeout, bool force, const std::string& reason);

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_METHOD_FILES_H_
