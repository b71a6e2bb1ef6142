// What went wrong in an archive run: the kind of failure, the field path at
// which it happened, the byte offset in the stored form (from the start of
// the file, or of the caller's buffer) and a message for a person. The path
// names a field per level; the objects a routine archives carry their
// number from 0: "VelMarisPumpGradient/Gradient Table[0]/Gradient
// Array[57]/Gradient Time".
//
// The system's classes never look at it; tools do. A plain value: copy it
// freely, share it between threads only read-only.
#ifndef VELMARIS_HOST_PERSIST_ERROR_H_
#define VELMARIS_HOST_PERSIST_ERROR_H_

#include <cstdint>
#include <string>

#include "host/runtime/export.h"

class VELMARIS_HOST_API PersistError {
 public:
  enum class Kind : int {
    kNone = 0,
    kOpen,         // the file could not be opened, read, written or replaced
    kBadMagic,     // not a method file
    kBadVersion,   // a newer major format version
    kBadChecksum,  // the CRC does not match the bytes
    kTruncated,    // a length or count runs past its enclosing payload
    kTypeMismatch, // a stored field has another type code than the live one
    kBadCount,     // a negative or impossible entry count
    kBadLength,    // a scalar payload that is not 4 bytes, or the like
    kTooLarge,     // a file or payload larger than the framework accepts
    kInternal,     // the run was used wrongly (no archive under way)
    kTooDeep,      // objects nested deeper than the framework follows
    kExists,       // a save that may not replace found a file at its path
  };

  PersistError() = default;
  PersistError(Kind kind, std::string field, std::uint64_t offset,
               std::string message);

  bool IsSet() const { return m_Kind != Kind::kNone; }
  void Clear() { *this = PersistError(); }

  // "bad checksum at byte 1234 in VelMarisPumpGradient/...: <message>"
  std::string ToString() const;

  Kind m_Kind = Kind::kNone;
  std::string m_Field;
  std::uint64_t m_Offset = 0;
  std::string m_Message;
};

#endif  // VELMARIS_HOST_PERSIST_ERROR_H_
