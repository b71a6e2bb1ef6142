/*
 * Extends a CRC-32C checksum over a byte range, using the processor's instruction where it is
 * present and lookup tables elsewhere. Both paths invert the checksum on entry and again on
 * return, so a result can be passed back in to continue over the bytes that follow.
 */
#include "host/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <nmmintrin.h>
#define VELMARIS_CRC32C_SSE42 1
#endif

namespace crc32c {
namespace {

// Bit-reversed form of the polynomial, which is why the shifts go right.
constexpr std::uint32_t kPolynomial = 0x82F63B78u;

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ ((crc & 1u) ? kPolynomial : 0u);
    }
    tables[0][i] = crc;
  }
  // Table t holds the effect of a byte followed by t zero bytes: each step pushes one more zero
  // byte through table 0.
  for (std::uint32_t i = 0; i < 256; ++i) {
    for (std::size_t t = 1; t < 8; ++t) {
      std::uint32_t prev = tables[t - 1][i];
      tables[t][i] = (prev >> 8) ^ tables[0][prev & 0xFFu];
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

// Assembled byte by byte, so the result does not depend on host byte order or alignment.
inline std::uint32_t Load32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) |
         (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

#if defined(VELMARIS_CRC32C_SSE42)
namespace {

// The processor's CRC-32C instruction, eight bytes at a time; compiled for
// SSE 4.2 only here and used only where the processor has it.
__attribute__((target("sse4.2"))) std::uint32_t ExtendSse42(
    std::uint32_t crc, const unsigned char* p, std::size_t n) {
  // Inverted in 32 bits before widening, so the upper half starts as zero.
  std::uint64_t c = ~crc;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    c = _mm_crc32_u64(c, word);
    p += 8;
    n -= 8;
  }
  std::uint32_t c32 = static_cast<std::uint32_t>(c);
  while (n > 0) {
    c32 = _mm_crc32_u8(c32, *p);
    ++p;
    --n;
  }
  return ~c32;
}

bool HasSse42() {
  static const bool has = __builtin_cpu_supports("sse4.2") != 0;
  return has;
}

}  // namespace
#endif

std::uint32_t Extend(std::uint32_t crc, const void* data, std::size_t n) {
#if defined(VELMARIS_CRC32C_SSE42)
  if (HasSse42()) {
    return ExtendSse42(crc, static_cast<const unsigned char*>(data), n);
  }
#endif
  return ExtendPortable(crc, data, n);
}

std::uint32_t ExtendPortable(std::uint32_t crc, const void* data,
                             std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  std::uint32_t c = ~crc;
  while (n >= 8) {
    // Only the first four bytes mix with the checksum. Byte 0 has seven bytes after it and uses
    // table 7; byte 7 uses table 0.
    std::uint32_t low = Load32(p) ^ c;
    std::uint32_t high = Load32(p + 4);
    c = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
        kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^
        kTables[3][high & 0xFFu] ^ kTables[2][(high >> 8) & 0xFFu] ^
        kTables[1][(high >> 16) & 0xFFu] ^ kTables[0][high >> 24];
    p += 8;
    n -= 8;
  }
  while (n > 0) {
    c = (c >> 8) ^ kTables[0][(c ^ *p) & 0xFFu];
    ++p;
    --n;
  }
  return ~c;
}

}  // namespace crc32c
