// Fixed-width little-endian integers of the stored form: the field counts,
// name lengths, type codes, payload lengths and the file envelope's version
// and checksum. Whoever writes or reads stored bytes codes them here, so the
// archive run and the secure file share them without including each other.
//
// Encode/Decode work on a caller's room of at least 2 or 4 bytes; Put appends
// to a buffer. Pure functions, safe from any thread.
#ifndef VELMARIS_HOST_CODING_H_
#define VELMARIS_HOST_CODING_H_

#include <cstdint>
#include <vector>

namespace velmaris {

inline void EncodeFixed16(unsigned char* p, std::uint16_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}

inline void EncodeFixed32(unsigned char* p, std::uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

inline void PutFixed32(std::vector<unsigned char>& out, std::uint32_t value) {
  unsigned char bytes[4];
  EncodeFixed32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

inline std::uint16_t DecodeFixed16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t DecodeFixed32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) |
         (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace velmaris

#endif  // VELMARIS_HOST_CODING_H_
