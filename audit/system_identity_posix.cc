/*
 * Asks the system for the effective user's name and the host's name, with the numeric id or fixed
 * words when it gives none.
 */
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "audit/audit_record.h"
#include "audit/system_identity.h"

namespace velmaris {

std::string SystemUserName() {
  const uid_t uid = ::geteuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no limit to tell; 16384 bytes then serve.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return AuditText(found->pw_name);
  }
  return "uid " + std::to_string(uid);
}

std::string SystemHostName() {
  char name[256] = {};
  // The byte held back stays zero, so a truncated name still ends.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
    return "unknown host";
  }
  return AuditText(name);
}

}  // namespace velmaris
