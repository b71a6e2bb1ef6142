/*
 * Counts the entries of /proc/self/fd, including ".", ".." and the scan's own descriptor.
 */
#include "tests/support/open_handles.h"

#include <dirent.h>

namespace test_support {

int OpenHandleCount() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count;
}

}  // namespace test_support
