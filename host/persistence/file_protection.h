// What protects a method file that an edit replaces: its read-only mark,
// and on POSIX its owner and group. A replace makes a new file, so whatever
// of these cannot be carried over (only root may give a file away) is said
// to the editor instead of lost without a word. One implementation per
// platform (file_protection_posix.cc, file_protection_win32.cc); used by the
// edit transaction (method/method_file_edit.h).
//
// Paths are the file system's own (bytes of the host code page on Windows).
#ifndef VELMARIS_HOST_FILE_PROTECTION_H_
#define VELMARIS_HOST_FILE_PROTECTION_H_

#include <string>

#include "host/runtime/export.h"

namespace velmaris {

// True when `path` is a file that its owner marked read-only (POSIX: no
// write permission for anyone, or none for this user; Windows: the
// read-only attribute).
VELMARIS_HOST_API bool IsReadOnlyFile(const std::string& path);

// The protection of an existing file, taken before it is replaced.
struct VELMARIS_HOST_API FileProtection {
  bool m_Known = false;
  bool m_ReadOnly = false;
  unsigned long m_Owner = 0;
  unsigned long m_Group = 0;
};
VELMARIS_HOST_API FileProtection ProtectionOf(const std::string& path);

// Before a replace that --force allows over a read-only file: lifts what
// would make the library refuse it (Windows: the read-only attribute; on
// POSIX nothing needs lifting). RestoreProtection puts it on the new file,
// or back on the old one when the replace failed.
VELMARIS_HOST_API void LiftReadOnly(const std::string& path, const FileProtection& before);
VELMARIS_HOST_API void RestoreProtection(const std::string& path, const FileProtection& before);

// After a replace: "DISPLAY: owner and group changed from 1000:1000 to
// 0:0 ..." when they did (empty when not), for standard error.
VELMARIS_HOST_API std::string OwnershipChange(const std::string& path, const std::string& display,
                            const FileProtection& before);

}  // namespace velmaris

#endif  // VELMARIS_HOST_FILE_PROTECTION_H_
