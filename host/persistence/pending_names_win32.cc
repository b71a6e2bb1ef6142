#include "host/persistence/pending_names.h"
#include "host/persistence/save_names.h"

// A console control event ends a Windows process without a handler of ours
// that could remove a file its own save holds open without sharing delete
// access; a later save of the same target removes what is left
// (leftover_files.h).
namespace velmaris {

void RemovePendingFilesOnSignals() {}
void NotePendingName(const std::string& /*path*/) {}
void ForgetPendingName(const std::string& /*path*/) {}

}  // namespace velmaris
