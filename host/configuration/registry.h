// The instrument-configuration functions: registry values below
// HKEY_LOCAL_MACHINE and the instrument lookups.
//
// A path names one value: the part after its last backslash is the value
// name, the rest the key below the root. Every call goes to the installed
// RegistryBackend (registry_backend.h) and reads it anew; nothing is cached.
// Safe to call from several threads, as the backends are.
//
// Instrument layout (below HKEY_LOCAL_MACHINE):
//   Inlets\InletKernel\Instruments\PUMP          "Make"
//   Inlets\InletKernel\Instruments\AUTOSAMPLER   "Make"
//   Inlets\InletKernel\Instruments               "Detectors" (dword count)
//   Inlets\InletKernel\Instruments\DETECTOR<n>   "Make", "Type" ("UV")
#ifndef VELMARIS_HOST_REGISTRY_H_
#define VELMARIS_HOST_REGISTRY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/runtime/export.h"

// The same declaration as the platform's, so both may be seen together.
struct HKEY__;
typedef struct HKEY__* HKEY;
#ifndef HKEY_LOCAL_MACHINE
#define HKEY_LOCAL_MACHINE \
  (reinterpret_cast<HKEY>(static_cast<std::intptr_t>(std::int32_t(0x80000002u))))
#endif

namespace velmaris {

// Key of the line's own configuration values.
constexpr const char kConfigurationKey[] =
    "Inlets\\InletKernel\\VelMarisControl\\Configuration";
// Key below which the instruments are described.
constexpr const char kInstrumentsKey[] = "Inlets\\InletKernel\\Instruments";

}  // namespace velmaris

// Reads a text value into `value`; leaves it unchanged and returns 0 when
// nothing readable is stored. Returns nonzero when a value was read.
VELMARIS_HOST_API int ReadRegistryPath(std::string path, std::string& value,
                                       HKEY root);
// Reads a number stored as text (or, in the real registry, as 8 bytes).
// Leaves `value` unchanged and returns 0 when nothing readable is stored.
VELMARIS_HOST_API int ReadRegistryPath(std::string path, double& value,
                                       HKEY root);
// Reads a dword. Returns nonzero only when a value was read into `value`.
VELMARIS_HOST_API int ReadRegistryPath(std::string path, int& value,
                                       HKEY root);
// Stores a dword. Returns nonzero on success.
VELMARIS_HOST_API int WriteRegistryPath(std::string path, int value,
                                        HKEY root);

// Sets `make` to the maker configured for `kind` ("PUMP", "AUTOSAMPLER",
// "DETECTOR1", ...); clears it when none is stored. Nonzero when found.
VELMARIS_HOST_API int RegGetInstrumentMake(const char* kind,
                                           std::string& make);
// The number of configured detectors (0 when none is stored).
VELMARIS_HOST_API int GetNumberOfDetectors(int kind);
// True when detector `n` (from 1) is of type "UV".
VELMARIS_HOST_API bool IsUVDetector(int n, int kind);
// The smallest n above `after` for which a maker is stored for
// "DETECTOR<n>", 0 when there is none, or -1 when the backend cannot tell
// (its listing lacks the detector count itself). Between stored detectors
// every make reads as empty, so a search over the detectors may go from one
// stored detector to the next with the same answer, however large the
// stored count or the detector numbers are.
namespace velmaris {
VELMARIS_HOST_API int GetNextStoredDetector(int after);
// Every n, ascending and once each, for which a maker is stored for
// "DETECTOR<n>"; false, with `numbers` empty, when the backend cannot tell.
// One listing for a whole search, where GetNextStoredDetector lists the
// store at every step.
VELMARIS_HOST_API bool ListStoredDetectors(std::vector<int>* numbers);
}  // namespace velmaris

#endif  // VELMARIS_HOST_REGISTRY_H_
