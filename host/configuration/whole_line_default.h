// The configuration of a whole line with every instrument the library
// prints: pump "VelMaris", autosampler "Tavik", one UV detector "VelMaris",
// gradient type 4 (quaternary), sampler type "TAVIK Carousel" and no column
// CRP value. Tools and language bindings start from it when no
// configuration is named, so that a new user's first report shows every
// section; the library itself never installs it.
#ifndef VELMARIS_HOST_WHOLE_LINE_DEFAULT_H_
#define VELMARIS_HOST_WHOLE_LINE_DEFAULT_H_

#include <vector>

#include "host/configuration/registry_backend.h"
#include "host/runtime/export.h"

namespace velmaris {

// The values, keys below HKEY_LOCAL_MACHINE, in the order a file lists them.
VELMARIS_HOST_API std::vector<RegistryEntry> WholeLineDefaultEntries();

}  // namespace velmaris

#endif  // VELMARIS_HOST_WHOLE_LINE_DEFAULT_H_
