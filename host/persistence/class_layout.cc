/*
 * Turns a class's field table into a byte template with masks, so that stored objects can be
 * recognised by comparing words instead of parsing fields. Build writes the template and cuts it
 * into pieces; Matches walks those pieces over stored bytes, using Differs for the fixed parts and
 * reading each hole's length itself. Holds checks a later table against the one recorded.
 * LayoutSlot::Offer drives the first two steps under its mutex: it builds from one table, then
 * confirms or refuses with the next that counts. A confirmed layout is no longer changed, which is
 * what lets readers use it without the lock.
 */
#include "host/persistence/class_layout.h"

#include <cstring>
#include <limits>

#include "host/persistence/coding.h"
#include "host/persistence/persist_types.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMARIS_LAYOUT_AVX512 1
#endif

namespace velmaris {

namespace {

// The distance of a member from its object is bounded so that an address
// outside the object is never taken for a member.
constexpr std::intptr_t kMaxMemberDistance = 1 << 16;

// The copy allows any alignment, since pieces start at arbitrary offsets. Template, masks and
// stored bytes all go through native-order loads, so comparing them does not depend on byte order.
inline std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t value;
  std::memcpy(&value, p, 8);
  return value;
}

inline std::uintptr_t AddressOf(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

void Put16(std::vector<unsigned char>& out, std::uint16_t value) {
  unsigned char word[2];
  EncodeFixed16(word, value);
  out.insert(out.end(), word, word + 2);
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
  unsigned char word[4];
  EncodeFixed32(word, value);
  out.insert(out.end(), word, word + 4);
}

// Whether `stored` differs from `words` in a bit that `masks` keeps, over
// `size` bytes; the arrays hold whole words, the stored bytes may end with
// the piece.
inline bool DiffersPortable(const unsigned char* stored,
                            const std::uint64_t* words,
                            const std::uint64_t* masks, std::size_t size,
                            bool room_after) {
  const std::size_t whole = size / 8;
  // Differences are gathered over all words and tested once at the end, so there is no branch per
  // word.
  std::uint64_t differ = 0;
  for (std::size_t w = 0; w < whole; ++w) {
    differ |= (Load64(stored + 8 * w) ^ words[w]) & masks[w];
  }
  if (size % 8 != 0) {
    // The mask leaves out the bytes past the piece; where the piece ends
    // the payload, read only its own bytes.
    std::uint64_t tail = 0;
    if (room_after) {
      tail = Load64(stored + 8 * whole);
    } else {
      // Only the first size % 8 bytes are filled and the rest stay zero, like the padding of the
      // template's last word. A 30-byte piece has 3 whole words and copies 6 bytes here.
      std::memcpy(&tail, stored + 8 * whole, size % 8);
    }
    differ |= (tail ^ words[whole]) & masks[whole];
  }
  return differ != 0;
}

#if defined(VELMARIS_LAYOUT_AVX512)
// 64 bytes a step where the processor has the instructions; the last step
// loads only the piece's own bytes, of every array.
__attribute__((target("avx512f,avx512bw"))) bool DiffersWide(
    const unsigned char* stored, const std::uint64_t* words,
    const std::uint64_t* masks, std::size_t size) {
  const unsigned char* expected = reinterpret_cast<const unsigned char*>(words);
  const unsigned char* kept = reinterpret_cast<const unsigned char*>(masks);
  __m512i differ = _mm512_setzero_si512();
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m512i x = _mm512_xor_si512(_mm512_loadu_si512(stored + i),
                                       _mm512_loadu_si512(expected + i));
    // differ | (x & mask)
    differ = _mm512_ternarylogic_epi64(differ, x, _mm512_loadu_si512(kept + i),
                                       0xF8);
  }
  if (i < size) {
    // Between 1 and 63 bytes are left, so the shift stays below 64. Bytes outside `own` are not
    // read, which matters for the word arrays too: they are padded to 8 bytes, not to 64.
    const __mmask64 own = (std::uint64_t{1} << (size - i)) - 1;
    const __m512i x =
        _mm512_xor_si512(_mm512_maskz_loadu_epi8(own, stored + i),
                         _mm512_maskz_loadu_epi8(own, expected + i));
    differ = _mm512_ternarylogic_epi64(
        differ, x, _mm512_maskz_loadu_epi8(own, kept + i), 0xF8);
  }
  return _mm512_test_epi64_mask(differ, differ) != 0;
}

bool HasWide() {
  static const bool has = __builtin_cpu_supports("avx512f") != 0 &&
                          __builtin_cpu_supports("avx512bw") != 0;
  return has;
}
#endif

inline bool Differs(const unsigned char* stored, const std::uint64_t* words,
                    const std::uint64_t* masks, std::size_t size,
                    bool room_after) {
#if defined(VELMARIS_LAYOUT_AVX512)
  // `room_after` is not needed on this road, because the masked last load stays within the piece.
  if (HasWide()) return DiffersWide(stored, words, masks, size);
#endif
  return DiffersPortable(stored, words, masks, size, room_after);
}

}  // namespace

// Appends each entry as name length, name, type code and payload length, and closes a piece after
// each length that varies. For a scalar "a" followed by a text "s", the count takes 4 bytes, the
// value of "a" lies at 15, and the piece ends at 30 with the length of "s" in bytes 26 to 29. Null
// means the table cannot have a layout.
std::unique_ptr<ClassLayout> ClassLayout::Build(
    const PersistentFieldList& fields, std::uintptr_t object) {
  // Each field gives at most one hole, so this bound also limits how many entries Matches writes
  // to `hole_at`.
  if (fields.size() > kMaxFields) return nullptr;
  auto layout = std::unique_ptr<ClassLayout>(new ClassLayout());
  std::vector<unsigned char>& bytes = layout->m_Template;
  Put32(bytes, static_cast<std::uint32_t>(fields.size()));
  Piece piece{0, 0, 0, 0, 0, Hole::kNone, 0, 0};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PersistentField& field = fields[i];
    const std::string& name = field.Name();
    const int code = field.TypeCode();
    if ((code != kTypeScalar4 && code != kTypeString && code != kTypeObject &&
         code != kTypeRoutine) ||
        field.Address() == nullptr ||
        name.size() > std::numeric_limits<std::uint16_t>::max()) {
      return nullptr;
    }
    // Two entries of one name load differently from their stored order.
    for (std::size_t j = 0; j < i; ++j) {
      if (fields[j].Name() == name) return nullptr;
    }
    std::intptr_t member = 0;
    if (code == kTypeRoutine) {
      // A routine is kept by its absolute address, since it does not move with the object.
      member = static_cast<std::intptr_t>(AddressOf(field.Address()));
    } else {
      // The unsigned difference wraps for a member below `object`, and the cast makes it a
      // negative distance.
      member = static_cast<std::intptr_t>(AddressOf(field.Address()) - object);
      if (member <= -kMaxMemberDistance || member >= kMaxMemberDistance) {
        return nullptr;
      }
    }
    layout->m_Names.push_back(name);
    layout->m_Codes.push_back(code);
    layout->m_Members.push_back(member);
    Put16(bytes, static_cast<std::uint16_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    Put32(bytes, static_cast<std::uint32_t>(code));
    if (code == kTypeScalar4) {
      // A scalar's length is part of the template and stays under the mask, so a stored scalar of
      // another length does not match.
      Put32(bytes, 4);
      // Taken before the zero placeholder is appended, so the offset points at the value's first
      // byte.
      layout->m_Values.push_back(
          {static_cast<std::uint32_t>(bytes.size() - piece.m_Begin), member});
      ++piece.m_Values;
      Put32(bytes, 0);
      continue;
    }
    // Placeholder for the length; the piece must end right after it, because Matches reads the
    // length from the piece's last four bytes.
    Put32(bytes, 0);
    piece.m_Size = static_cast<std::uint32_t>(bytes.size() - piece.m_Begin);
    piece.m_Hole = code == kTypeString   ? Hole::kText
                   : code == kTypeObject ? Hole::kObject
                                         : Hole::kRoutine;
    if (code == kTypeString) layout->m_HasTexts = true;
    piece.m_Entry = static_cast<std::uint32_t>(i);
    piece.m_Member = member;
    layout->m_Pieces.push_back(piece);
    piece = Piece{static_cast<std::uint32_t>(bytes.size()), 0,
                  static_cast<std::uint32_t>(layout->m_Values.size()),
                  0, 0, Hole::kNone, 0, 0};
  }
  piece.m_Size = static_cast<std::uint32_t>(bytes.size() - piece.m_Begin);
  // When the last field has a hole nothing follows it, and no empty piece is added. An empty table
  // still gives one piece, the 4-byte count.
  if (piece.m_Size > 0) layout->m_Pieces.push_back(piece);

  // Per piece, words and masks from its own start.
  for (Piece& p : layout->m_Pieces) {
    p.m_FirstWord = static_cast<std::uint32_t>(layout->m_Words.size());
    std::vector<unsigned char> own(bytes.begin() + p.m_Begin,
                                   bytes.begin() + p.m_Begin + p.m_Size);
    std::vector<unsigned char> mask(own.size(), 0xFF);
    for (std::uint32_t v = 0; v < p.m_Values; ++v) {
      std::memset(mask.data() + layout->m_Values[p.m_FirstValue + v].m_At, 0,
                  4);
    }
    if (p.m_Hole != Hole::kNone) std::memset(mask.data() + own.size() - 4, 0, 4);
    // Rounds up to whole words, 30 to 32 for example. The padding gets a zero mask, so whatever
    // follows the piece in the stored bytes is ignored.
    const std::size_t padded = (own.size() + 7) / 8 * 8;
    own.resize(padded, 0);
    mask.resize(padded, 0);
    for (std::size_t w = 0; w < padded; w += 8) {
      layout->m_Words.push_back(Load64(own.data() + w));
      layout->m_Masks.push_back(Load64(mask.data() + w));
    }
  }
  return layout;
}

bool ClassLayout::Holds(const PersistentFieldList& fields,
                        std::uintptr_t object) const {
  if (fields.size() != m_Names.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PersistentField& field = fields[i];
    // Negative distances were cast to unsigned, and the wrapping addition brings them back to the
    // right address.
    const std::uintptr_t expected =
        m_Codes[i] == kTypeRoutine
            ? static_cast<std::uintptr_t>(m_Members[i])
            : object + static_cast<std::uintptr_t>(m_Members[i]);
    if (field.TypeCode() != m_Codes[i] ||
        AddressOf(field.Address()) != expected || field.Name() != m_Names[i]) {
      return false;
    }
  }
  return true;
}

// One pass over the stored object: equal to the template in every bit but
// the values' and the lengths', each hole's payload within the limit. Such
// an object passes every frame check of the general road, and there each
// entry takes the stored field at its own place.
bool ClassLayout::Matches(const unsigned char* data, std::size_t position,
                          std::size_t limit, std::size_t* end,
                          std::size_t* hole_at) const {
  std::size_t at = position;
  std::size_t holes = 0;
  for (const Piece& piece : m_Pieces) {
    const std::size_t size = piece.m_Size;
    // `at` never passes `limit` as long as the caller's `position` does not, so the subtraction
    // cannot wrap.
    if (limit - at < size) return false;
    const unsigned char* stored = data + at;
    // The last argument tells whether the final partial word can be loaded whole without reading
    // past `limit`.
    if (Differs(stored, m_Words.data() + piece.m_FirstWord,
                m_Masks.data() + piece.m_FirstWord, size,
                limit - at >= (size + 7) / 8 * 8)) {
      return false;
    }
    at += size;
    if (piece.m_Hole != Hole::kNone) {
      const std::uint32_t length = DecodeFixed32(stored + size - 4);
      // Compared with the room left rather than added to `at` first, so a huge stored length
      // cannot overflow the sum. A false return leaves `*end` alone, but `hole_at` may already be
      // partly written.
      if (length > limit - at) return false;
      hole_at[holes++] = at;
      at += length;
    }
  }
  *end = at;
  return true;
}

void LayoutSlot::Offer(const PersistentFieldList& fields, std::uintptr_t object,
                       std::uint64_t run) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Relaxed is enough here, since the state is stored only under this mutex.
  const int state = m_State.load(std::memory_order_relaxed);
  // Both states are final, so later offers change nothing.
  if (state == kConfirmed || state == kRefused) return;
  if (state == kNone) {
    m_Layout = ClassLayout::Build(fields, object);
    if (m_Layout == nullptr) {
      m_State.store(kRefused, std::memory_order_release);
      return;
    }
    m_FirstObject = object;
    m_FirstRun = run;
    m_State.store(kFirst, std::memory_order_release);
    return;
  }
  // The same object again in the same run shows nothing new.
  if (object == m_FirstObject && run == m_FirstRun) return;
  if (m_Layout->Holds(fields, object)) {
    // The release pairs with the acquire in Confirmed: a thread that sees this state also sees the
    // finished layout.
    m_State.store(kConfirmed, std::memory_order_release);
  } else {
    // No reader can hold this pointer, because Confirmed gives it out only in the confirmed state.
    m_Layout.reset();
    m_State.store(kRefused, std::memory_order_release);
  }
}

}  // namespace velmaris
