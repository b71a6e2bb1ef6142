// Runs the library's load and unload steps on POSIX systems, where a shared
// library has no entry point of its own: a static object built when the
// library is loaded (dlopen, or the program's start for a library it links)
// and destroyed when it is unloaded (dlclose, or the program's exit).
//
// The object's own address serves as the library's instance handle: it is
// unique to this loaded copy of the library and valid for as long as the
// library stays loaded.
#include <exception>

#include "method/library_module.h"

namespace {

class LibraryEntry {
 public:
  LibraryEntry() {
    // An exception here would end the host's process inside dlopen. A load
    // step that fails leaves the framework as it was: the library is then
    // loaded without its record, and the host does not find its classes.
    try {
      velmaris::VelMarisLibraryAttach(this);
    } catch (const std::exception&) {
    }
  }
  ~LibraryEntry() { velmaris::VelMarisLibraryDetach(); }
  LibraryEntry(const LibraryEntry&) = delete;
  LibraryEntry& operator=(const LibraryEntry&) = delete;
};

const LibraryEntry g_library_entry;

}  // namespace
