// The names a save gives the files it makes beside its target (file_io.h):
// a temporary that becomes the new file, and a second name that keeps the
// old file until the new one is durable. A save that is killed leaves them
// behind; the name says which target they belong to and which process made
// them, so that a later save of that target, or a tool that checks a
// folder, can tell them from methods and remove those whose writer is gone.
//
// POSIX: TARGET.tmp<pid>.<start>.<n> and TARGET.old<pid>.<start>.<n>, all
// decimal, where <start> is the writer's start time in clock ticks since
// boot (0 where the system does not tell it): a pid that a later process
// was given again is then not taken for the writer. The earlier form
// TARGET.tmp<pid>.<n> (and .old) is recognised too.
// Windows: ~TARGET.<pid>.<x>.tmp and TARGET.old<pid>.<n>, in hex; there the
// writer is gone when its process cannot be opened, has ended, or was
// created after the file.
//
// A writer that cannot be judged (another user's process, a system that
// does not say) counts as alive: nothing of a live save is ever removed.
// Thread-safe.
#ifndef VELMARIS_HOST_LEFTOVER_FILES_H_
#define VELMARIS_HOST_LEFTOVER_FILES_H_

#include <cstdint>
#include <string>

#include "host/runtime/export.h"

namespace velmaris {

struct VELMARIS_HOST_API LeftoverName {
  enum class Kind { kTemporary, kSecondName };
  Kind m_Kind = Kind::kTemporary;
  std::string m_Target;       // the target's bare file name
  std::uint64_t m_Pid = 0;    // the writer's process id
  std::uint64_t m_Start = 0;  // its start time where the name holds one
};

// True when the bare file name `name` has the form of a temporary or a
// second name of this platform's saves; fills `*out`.
VELMARIS_HOST_API bool ParseLeftoverName(const std::string& name,
                                         LeftoverName* out);
// True when the process that made the file at `path` (whose bare name
// parsed as `name`) no longer runs.
VELMARIS_HOST_API bool LeftoverWriterGone(const std::string& path,
                                          const LeftoverName& name);

}  // namespace velmaris

#endif  // VELMARIS_HOST_LEFTOVER_FILES_H_
