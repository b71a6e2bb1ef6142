/*
 * Works on one bit of the file attributes, the read-only mark, which is taken off for a replace
 * and put back afterwards. The order is ProtectionOf, LiftReadOnly, the replace,
 * RestoreProtection: a snapshot taken after the lift would say the file was writable, and the mark
 * would be lost. The two writing functions report no failure.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "host/persistence/file_protection.h"

namespace velmaris {

bool IsReadOnlyFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

FileProtection ProtectionOf(const std::string& path) {
  FileProtection protection;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return protection;
  }
  // Owner and group keep their default 0; OwnershipChange does not look at them on this platform.
  protection.m_Known = true;
  protection.m_ReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return protection;
}

// The library refuses to replace a file marked read-only, as Windows does.
void LiftReadOnly(const std::string& path, const FileProtection& before) {
  if (!before.m_ReadOnly) return;
  // Read afresh so that the other bits survive: 0x21 (archive and read-only) becomes 0x20.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
}

void RestoreProtection(const std::string& path, const FileProtection& before) {
  if (!before.m_ReadOnly) return;
  // These are the attributes of whichever file now has the path, new or old; only the read-only
  // bit is added to them.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
  }
}

// Windows files carry no owner that a replace by this user would change.
std::string OwnershipChange(const std::string& /*path*/,
                            const std::string& /*display*/,
                            const FileProtection& /*before*/) {
  return std::string();
}

}  // namespace velmaris
