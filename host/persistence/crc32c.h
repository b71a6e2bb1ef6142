// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78), the checksum of
// method files; the result of "123456789" is 0xE3069283. Uses, checked at
// run time, the processor's carry-less multiplication over 64 bytes at a
// time for inputs of 256 bytes and more (x86-64 with AVX-512 and VPCLMULQDQ),
// its CRC instruction (x86-64 with SSE 4.2), else software slicing by eight
// bytes; all give the same values.
//
// Extend() continues a checksum over further bytes, so a file can be summed
// in pieces: Extend(Extend(0, a), b) == Value(a + b). Pure functions, safe
// from any thread.
#ifndef VELMARIS_HOST_CRC32C_H_
#define VELMARIS_HOST_CRC32C_H_

#include <cstddef>
#include <cstdint>

#include "host/runtime/export.h"

namespace velmaris {
namespace crc32c {

VELMARIS_HOST_API std::uint32_t Extend(std::uint32_t crc, const void* data,
                                       std::size_t n);
// The software form alone, whatever the processor has.
VELMARIS_HOST_API std::uint32_t ExtendPortable(std::uint32_t crc,
                                               const void* data,
                                               std::size_t n);

inline std::uint32_t Value(const void* data, std::size_t n) {
  return Extend(0, data, n);
}

}  // namespace crc32c
}  // namespace velmaris

#endif  // VELMARIS_HOST_CRC32C_H_
