#include "host/persistence/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <nmmintrin.h>
#define VELMARIS_CRC32C_SSE42 1
#endif

namespace velmaris::crc32c {
namespace {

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
  for (std::uint32_t i = 0; i < 256; ++i) {
    for (std::size_t t = 1; t < 8; ++t) {
      std::uint32_t prev = tables[t - 1][i];
      tables[t][i] = (prev >> 8) ^ tables[0][prev & 0xFFu];
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

inline std::uint32_t Load32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) |
         (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

#if defined(VELMARIS_CRC32C_SSE42)
namespace {

// The processor's CRC-32C instruction; compiled for SSE 4.2 only here and
// used only where the processor has it. The instruction takes three cycles
// but starts one per cycle, so an input runs as three interleaved streams
// of kStride bytes whose registers are then joined: the register after
// A followed by B is Shift(register after A) ^ (register of B from zero),
// Shift being "append kStride zero bytes", which is linear in the register
// and so a lookup per register byte. Long inputs take 256-byte streams;
// what is left of them, and a method of a few kilobytes is mostly that,
// takes 64-byte ones before the last bytes go one stream alone.
template <std::size_t kStride>
struct ShiftTables {
  std::array<std::array<std::uint32_t, 256>, 4> m_Table;
};

template <std::size_t kStride>
const ShiftTables<kStride>& Shift() {
  static const ShiftTables<kStride> tables = [] {
    std::uint32_t bit[32];
    for (int i = 0; i < 32; ++i) {
      std::uint32_t r = 1u << i;
      for (std::size_t k = 0; k < kStride; ++k) {
        r = (r >> 8) ^ kTables[0][r & 0xFFu];
      }
      bit[i] = r;
    }
    ShiftTables<kStride> t{};
    for (int k = 0; k < 4; ++k) {
      for (int b = 0; b < 256; ++b) {
        std::uint32_t v = 0;
        for (int j = 0; j < 8; ++j) {
          if ((b >> j) & 1) v ^= bit[8 * k + j];
        }
        t.m_Table[static_cast<std::size_t>(k)][static_cast<std::size_t>(b)] = v;
      }
    }
    return t;
  }();
  return tables;
}

template <std::size_t kStride>
inline std::uint32_t ShiftStride(std::uint32_t r) {
  const auto& t = Shift<kStride>().m_Table;
  return t[0][r & 0xFFu] ^ t[1][(r >> 8) & 0xFFu] ^ t[2][(r >> 16) & 0xFFu] ^
         t[3][r >> 24];
}

inline std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Takes blocks of three streams of kStride bytes while they last; returns
// the register, with `p` and `n` moved past the blocks.
template <std::size_t kStride>
__attribute__((target("sse4.2"))) inline std::uint32_t Streams(
    std::uint32_t c, const unsigned char*& p, std::size_t& n) {
  while (n >= 3 * kStride) {
    std::uint64_t c0 = c;
    std::uint64_t c1 = 0;
    std::uint64_t c2 = 0;
    for (std::size_t i = 0; i < kStride; i += 8) {
      c0 = _mm_crc32_u64(c0, Load64(p + i));
      c1 = _mm_crc32_u64(c1, Load64(p + kStride + i));
      c2 = _mm_crc32_u64(c2, Load64(p + 2 * kStride + i));
    }
    c = ShiftStride<kStride>(static_cast<std::uint32_t>(c0)) ^
        static_cast<std::uint32_t>(c1);
    c = ShiftStride<kStride>(c) ^ static_cast<std::uint32_t>(c2);
    p += 3 * kStride;
    n -= 3 * kStride;
  }
  return c;
}

__attribute__((target("sse4.2"))) std::uint32_t ExtendSse42(
    std::uint32_t crc, const unsigned char* p, std::size_t n) {
  std::uint32_t c = ~crc;
  c = Streams<256>(c, p, n);
  c = Streams<64>(c, p, n);
  std::uint64_t c64 = c;
  while (n >= 8) {
    c64 = _mm_crc32_u64(c64, Load64(p));
    p += 8;
    n -= 8;
  }
  c = static_cast<std::uint32_t>(c64);
  while (n > 0) {
    c = _mm_crc32_u8(c, *p);
    ++p;
    --n;
  }
  return ~c;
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

}  // namespace velmaris::crc32c
