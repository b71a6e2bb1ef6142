// Method files from Python: loads and saves through the library's own
// GetMethodFromDiskFile and PutMethodToDiskFile (a load that fails gives
// nothing; a save replaces the file atomically or leaves it as it was),
// with the GIL released while the file is read or written. Failures raise
// MethodFileError. Paths are the file system's bytes (PathBytes).
#ifndef VELMARIS_PYTHON_METHOD_FILES_H_
#define VELMARIS_PYTHON_METHOD_FILES_H_

#include <pybind11/pybind11.h>

#include <string>

#include "python/method_state.h"

namespace velmaris_python {

MethodStatePtr LoadMethod(const std::string& native);
void SaveMethod(MethodState& state, const std::string& native);
// SaveMethod under the edit lock when the file exists and this process's
// own edit does not hold it (edit.cc); `timeout` in seconds.
void SaveLocked(MethodState& state, const std::string& native,
                pybind11::handle timeout);

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_METHOD_FILES_H_
