// The small types that the persistence framework and its callers share.
//
// Type codes and Mode values are written into method files and passed by
// every persistent class: written to disk, never renumber.
#ifndef VELMARIS_HOST_PERSIST_TYPES_H_
#define VELMARIS_HOST_PERSIST_TYPES_H_

#include <cstdint>
#include <string>

// Direction of an archive run.
enum Mode : int {
  kModeLoad = 0,  // read the object from the file or buffer
  kModeSave = 1,  // write the object
};

// Field type codes of a PersistentField.
constexpr int kTypeString = -3;   // the address is a std::string member
constexpr int kTypeRoutine = -2;  // the address is an ArchiveRoutine
constexpr int kTypeObject = -1;   // the address is a nested PersistentObject
constexpr int kTypeScalar4 = 4;   // the address is a 4-byte int or float

namespace velmaris {

// What a field entry holds. The typed entries of PersistentField deduce it
// from the member's C++ type; an entry filled with a bare type code knows
// only that code, so a 4 stays kNumber4 (an int or a float, unknown). The
// stored form does not carry it: ints and floats are both type code 4.
enum class FieldKind : std::uint8_t {
  kNumber4,  // type code 4 given by hand: four bytes of unknown kind
  kInt32,    // type code 4, a 32-bit int
  kFloat32,  // type code 4, a 32-bit float
  kText,     // type code -3, a std::string
  kObject,   // type code -1, a nested PersistentObject
  kRoutine,  // type code -2, an ArchiveRoutine
  kOther,    // any other type code
};

}  // namespace velmaris

// Result of an error handler. The system installs no handler; the framework
// keeps the hook so that a host may.
enum class EHResult : int {
  kFail = 0,      // let the archive run fail
  kContinue = 1,  // ignore the error and go on
};

class PersistError;
class PersistentObject;
class SecureFile;

namespace velmaris {

using PersistErrorHandler = EHResult (*)(PersistError&, PersistentObject*);

// A routine that archives a member in place of the framework (type code -2).
// It is called with the file (null for a SecureArchive run), the mode and the
// object that owns the field entry.
using ArchiveRoutine = int (*)(SecureFile*, Mode, PersistentObject*);

// Field entries hold untyped addresses; a routine travels as one too.
inline void* RoutineAddress(ArchiveRoutine routine) {
  return reinterpret_cast<void*>(routine);
}
inline ArchiveRoutine AddressRoutine(void* address) {
  return reinterpret_cast<ArchiveRoutine>(address);
}

}  // namespace velmaris

#endif  // VELMARIS_HOST_PERSIST_TYPES_H_
