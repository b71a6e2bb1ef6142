// The library's load and unload steps as an extension module of the host's
// application framework (host/framework.h). The platform's entry point calls
// them: a static object on POSIX, DllMain on Windows.
//
// Load, in this order: the framework's current class lists are set aside,
// the constant texts are built, and the library's record (its name, its
// instance handle and every class a host may create by name, each with its
// create and destroy operations) joins the framework's chain. Unload takes
// the record out of the chain first, since it points into the library's
// code, then releases the constant texts.
//
// Attach and detach calls are counted: only the first attach registers, and
// only the matching last detach unregisters.
//
// Internal to the method library (not exported): a host loads the library
// and finds its classes through the framework, never by these names.
#ifndef VELMARIS_METHOD_LIBRARY_MODULE_H_
#define VELMARIS_METHOD_LIBRARY_MODULE_H_

#include <vector>

#include "host/runtime/export.h"
#include "host/runtime/framework.h"

namespace velmaris {

constexpr const char kVelMarisLibraryName[] = "velmaris_method";

void VelMarisLibraryAttach(void* instance);
void VelMarisLibraryDetach();

// The classes the library registers, CVelMarisMethod first.
std::vector<ClassRecord> VelMarisLibraryClasses();

}  // namespace velmaris

#endif  // VELMARIS_METHOD_LIBRARY_MODULE_H_
