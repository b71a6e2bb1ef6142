// Who and where an audited edit runs, as the operating system says: the
// user the process runs as and the host's name, in UTF-8. These are the
// system's names, not a signature: anyone who can log in as a user can
// write under that name. One implementation per platform
// (system_identity_posix.cc, system_identity_win32.cc).
#ifndef VELMARIS_AUDIT_SYSTEM_IDENTITY_H_
#define VELMARIS_AUDIT_SYSTEM_IDENTITY_H_

#include <string>

namespace velmaris {

// The login name of the process's effective user ("uid 1000" when it has
// none).
std::string SystemUserName();
std::string SystemHostName();

}  // namespace velmaris

#endif  // VELMARIS_AUDIT_SYSTEM_IDENTITY_H_
