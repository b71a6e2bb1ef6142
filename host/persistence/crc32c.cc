#include "host/persistence/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMARIS_CRC32C_SSE42 1
#endif

namespace velmaris::crc32c {
namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 holds the register after one byte from zero, low bit first: 128 shifts down to 1 in
// seven steps and the eighth leaves kPolynomial, so tables[0][128] is 0x82F63B78.
constexpr Tables MakeTables() {
  Tables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ ((crc & 1u) ? kPolynomial : 0u);
    }
    tables[0][i] = crc;
  }
  // Table t is table 0 followed by t zero bytes; each entry needs its predecessor in table t - 1.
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

// Carry-less multiplication, 64 bytes an instruction, where the processor
// has it: the CRC of a few kilobytes then runs at the speed of a copy. The
// register is a remainder, so whatever 128-bit value is congruent to the
// bytes so far may stand for them: a block B followed by F bits is folded
// onto the block F bits on as lo(B) * (x^(F+63) mod P) ^ hi(B) *
// (x^(F-1) mod P), in the bit-reflected order of the stored form (the extra
// -1 makes up for the reflected product coming out one bit short). What is
// left at the end, a 16-byte block and a tail, takes the CRC instruction.
constexpr std::size_t kWideMin = 256;

// x^t mod P, as a 64-bit reflected operand (degree d at bit 63 - d).
std::uint64_t PowerMod(unsigned t) {
  constexpr std::uint64_t kNormal = 0x11EDC6F41u;  // P with its x^32 term
  std::uint64_t v = 1;
  for (unsigned i = 0; i < t; ++i) {
    v <<= 1;
    if ((v >> 32) & 1u) v ^= kNormal;
  }
  std::uint64_t reflected = 0;
  for (unsigned d = 0; d < 32; ++d) {
    if ((v >> d) & 1u) reflected |= std::uint64_t{1} << (63 - d);
  }
  return reflected;
}

struct FoldConstants {
  // For a fold over F bits: the low word's constant, then the high word's.
  std::uint64_t m_Fold128[2];
  std::uint64_t m_Fold256[2];
  std::uint64_t m_Fold384[2];
  std::uint64_t m_Fold512[2];
  std::uint64_t m_Fold2048[2];
};

const FoldConstants& Folds() {
  static const FoldConstants folds = [] {
    FoldConstants f{};
    auto set = [](std::uint64_t* k, unsigned bits) {
      k[0] = PowerMod(bits + 63);
      k[1] = PowerMod(bits - 1);
    };
    set(f.m_Fold128, 128);
    set(f.m_Fold256, 256);
    set(f.m_Fold384, 384);
    set(f.m_Fold512, 512);
    set(f.m_Fold2048, 2048);
    return f;
  }();
  return folds;
}

#define VELMARIS_WIDE_TARGET \
  __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.2")))

VELMARIS_WIDE_TARGET inline __m128i Pair(const std::uint64_t* k) {
  return _mm_set_epi64x(static_cast<long long>(k[1]),
                        static_cast<long long>(k[0]));
}

VELMARIS_WIDE_TARGET inline __m512i Broadcast(const std::uint64_t* k) {
  const long long lo = static_cast<long long>(k[0]);
  const long long hi = static_cast<long long>(k[1]);
  return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

VELMARIS_WIDE_TARGET inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00),
                       _mm_clmulepi64_si128(x, k, 0x11));
}

// Each of the four 128-bit lanes folded and the next bytes added.
VELMARIS_WIDE_TARGET inline __m512i Fold(__m512i x, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                   0x96);
}

VELMARIS_WIDE_TARGET inline __m512i Load512(const unsigned char* p) {
  return _mm512_loadu_si512(static_cast<const void*>(p));
}

// n >= kWideMin.
VELMARIS_WIDE_TARGET std::uint32_t ExtendWide(std::uint32_t crc,
                                              const unsigned char* p,
                                              std::size_t n) {
  const FoldConstants& f = Folds();
  // The register joins the first four bytes.
  const __m512i start = _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0,
                                         static_cast<long long>(~crc));
  __m512i z0 = _mm512_xor_si512(Load512(p), start);
  __m512i z1 = Load512(p + 64);
  __m512i z2 = Load512(p + 128);
  __m512i z3 = Load512(p + 192);
  p += 256;
  n -= 256;
  const __m512i k2048 = Broadcast(f.m_Fold2048);
  while (n >= 256) {
    z0 = Fold(z0, k2048, Load512(p));
    z1 = Fold(z1, k2048, Load512(p + 64));
    z2 = Fold(z2, k2048, Load512(p + 128));
    z3 = Fold(z3, k2048, Load512(p + 192));
    p += 256;
    n -= 256;
  }
  const __m512i k512 = Broadcast(f.m_Fold512);
  z1 = Fold(z0, k512, z1);
  z2 = Fold(z1, k512, z2);
  z3 = Fold(z2, k512, z3);
  while (n >= 64) {
    z3 = Fold(z3, k512, Load512(p));
    p += 64;
    n -= 64;
  }
  // The four lanes onto the last.
  unsigned char lanes[64];
  _mm512_storeu_si512(static_cast<void*>(lanes), z3);
  auto lane = [&lanes](int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 16 * i));
  };
  __m128i x = _mm_xor_si128(
      _mm_xor_si128(Fold(lane(0), Pair(f.m_Fold384)),
                    Fold(lane(1), Pair(f.m_Fold256))),
      _mm_xor_si128(Fold(lane(2), Pair(f.m_Fold128)), lane(3)));
  const __m128i k128 = Pair(f.m_Fold128);
  while (n >= 16) {
    x = _mm_xor_si128(
        Fold(x, k128),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    p += 16;
    n -= 16;
  }
  std::uint64_t c = _mm_crc32_u64(
      0, static_cast<std::uint64_t>(_mm_cvtsi128_si64(x)));
  c = _mm_crc32_u64(
      c, static_cast<std::uint64_t>(_mm_extract_epi64(x, 1)));
  if (n >= 8) {
    c = _mm_crc32_u64(c, Load64(p));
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

#undef VELMARIS_WIDE_TARGET

bool HasWide() {
  static const bool has = __builtin_cpu_supports("avx512f") != 0 &&
                          __builtin_cpu_supports("vpclmulqdq") != 0 &&
                          __builtin_cpu_supports("pclmul") != 0 &&
                          __builtin_cpu_supports("sse4.2") != 0;
  return has;
}

}  // namespace
#endif

std::uint32_t Extend(std::uint32_t crc, const void* data, std::size_t n) {
#if defined(VELMARIS_CRC32C_SSE42)
  if (n >= kWideMin && HasWide()) {
    return ExtendWide(crc, static_cast<const unsigned char*>(data), n);
  }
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
    // The register folds into the first four bytes. The block's first byte has seven more after it
    // and so uses table 7, the last uses table 0.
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
