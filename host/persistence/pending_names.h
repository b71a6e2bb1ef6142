// The files that saves of this process have made beside their targets and
// not yet renamed or removed: temporaries and second names (file_io.h).
// The platform's FileIo notes each name before the file exists and forgets
// it once the file is renamed or removed, so that a program interrupted by
// a signal can remove them on its way out instead of leaving them for a
// later save to find.
//
// RemovePendingFilesOnSignals is the opt-in for programs (a host decides
// itself what its signals do): on SIGINT, SIGTERM or SIGHUP the handler
// unlinks every noted name, with async-signal-safe calls only, and ends the
// process with the status a shell gives a process ended by that signal
// (130, 143, 129). Where there are no such signals (Windows) it does
// nothing. Idempotent; thread-safe.
#ifndef VELMARIS_HOST_PENDING_NAMES_H_
#define VELMARIS_HOST_PENDING_NAMES_H_

#include "host/runtime/export.h"

namespace velmaris {

VELMARIS_HOST_API void RemovePendingFilesOnSignals();

}  // namespace velmaris

#endif  // VELMARIS_HOST_PENDING_NAMES_H_
