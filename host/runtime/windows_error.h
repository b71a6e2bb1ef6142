// The system's text for a Windows error code, as error messages quote it:
// one line, without the trailing period and line break that FormatMessage
// adds; "system error N" for a code the system has no text for. Windows
// only (windows_error_win32.cc). Thread-safe.
#ifndef VELMARIS_HOST_WINDOWS_ERROR_H_
#define VELMARIS_HOST_WINDOWS_ERROR_H_

#include <string>

namespace velmaris {

// `code` is a DWORD (GetLastError) or an LSTATUS, which both fit.
std::string WindowsErrorText(unsigned long code);

}  // namespace velmaris

#endif  // VELMARIS_HOST_WINDOWS_ERROR_H_
