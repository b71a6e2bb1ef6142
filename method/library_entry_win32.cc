// Runs the library's load and unload steps from the DLL's entry point. The
// runtime calls DllMain after the DLL's static objects are built and before
// they are destroyed, so both steps find the constant texts' storage alive.
// Declared here with the platform's exact signature (BOOL WINAPI DllMain(
// HINSTANCE, DWORD, LPVOID)) so that this file needs no platform header.
#include <exception>

#include "method/library_module.h"

namespace {

constexpr unsigned long kProcessDetach = 0;
constexpr unsigned long kProcessAttach = 1;

}  // namespace

extern "C" int __stdcall DllMain(void* instance, unsigned long reason,
                                 void* /*reserved*/) {
  // Thread attach and detach (2 and 3) concern nothing in the library.
  if (reason == kProcessAttach) {
    // An exception must not leave the entry point: the loader cannot
    // unwind through it. A failed load step leaves the framework as it was
    // and makes LoadLibrary fail, which the host sees and reports.
    try {
      velmaris::VelMarisLibraryAttach(instance);
    } catch (const std::exception&) {
      return 0;
    }
  } else if (reason == kProcessDetach) {
    velmaris::VelMarisLibraryDetach();
  }
  return 1;
}
