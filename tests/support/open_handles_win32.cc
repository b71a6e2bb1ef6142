/*
 * Asks the kernel for this process's handle count, which covers more kinds than files.
 */
#include "tests/support/open_handles.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

namespace test_support {

int OpenHandleCount() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return -1;
  return static_cast<int>(count);
}

}  // namespace test_support
