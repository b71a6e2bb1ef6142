/*
 * Answers from stat() alone and never changes a file. ProtectionOf has to run before the replace,
 * because afterwards the path leads to the new file; OwnershipChange then looks at the same path
 * again and compares it with that snapshot. A path that cannot be examined gives false, a default
 * snapshot or an empty text, not an error.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "host/report/format.h"
#include "host/persistence/file_protection.h"

namespace velmaris {

bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  // Mode 0444 is read-only by the first test; 0644 owned by someone else passes it and is caught
  // by access().
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Root may write anything, so the mode bits say what the owner meant.
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

FileProtection ProtectionOf(const std::string& path) {
  FileProtection protection;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return protection;
  protection.m_Known = true;
  // Narrower than IsReadOnlyFile: a file this user merely lacks permission for is not marked here.
  protection.m_ReadOnly = (st.st_mode & 0222) == 0;
  protection.m_Owner = st.st_uid;
  protection.m_Group = st.st_gid;
  return protection;
}

// The new file takes the old one's mode in the library already.
void LiftReadOnly(const std::string& /*path*/, const FileProtection& /*before*/) {}
void RestoreProtection(const std::string& /*path*/,
                       const FileProtection& /*before*/) {}

std::string OwnershipChange(const std::string& path, const std::string& display,
                            const FileProtection& before) {
  // Without a snapshot, owner and group are the default 0 and would look like root's.
  if (!before.m_Known) return std::string();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::string();
  const bool owner = st.st_uid != before.m_Owner;
  const bool group = st.st_gid != before.m_Group;
  if (!owner && !group) return std::string();
  auto pair = [](unsigned long user, unsigned long grp) {
    return FormatDecimal(static_cast<unsigned long long>(user)) +
           ":" + FormatDecimal(static_cast<unsigned long long>(grp));
  };
  // If only the group differs, 1000:100 against 1000:1000, the text says "group" but still prints
  // both full pairs.
  return display + ": " + (owner && group ? "owner and group" : owner ? "owner" : "group") +
         " changed from " + pair(before.m_Owner, before.m_Group) + " to " +
         pair(st.st_uid, st.st_gid) +
         " (a replaced file is a new one, and only root may give it away)";
}

}  // namespace velmaris
