// The stored layout of a class declared with PersistentObject::FixedLayout,
// kept for the life of the declaration, so that every archive run after the
// first two objects of the class saves and loads them without filling a
// field table. Internal to velmaris_host.
//
// A layout holds the stored bytes of an object of the class with every
// scalar zero and every text empty, cut after each text's length: a save
// appends each piece, patches the values in and appends the text after its
// length; a load compares each piece with the stored bytes under a mask
// that leaves out the values and text lengths, reads each text's length
// and, when the whole object matches, copies the values and texts straight
// into the members. Only classes whose table holds nothing but 4-byte
// scalars and texts, under distinct names, have a layout.
#ifndef VELMARIS_HOST_CLASS_LAYOUT_H_
#define VELMARIS_HOST_CLASS_LAYOUT_H_

#include <atomic>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/persistence/coding.h"
#include "host/persistence/persistent_field.h"

namespace velmaris {

class ClassLayout {
 public:
  // From a table as the object at `object` filled it; null when the table
  // has an entry a layout cannot hold.
  static std::unique_ptr<ClassLayout> Build(const PersistentFieldList& fields,
                                            std::uintptr_t object);

  // Whether the table that the object at `object` filled is the one the
  // layout was built from, each address at the same distance.
  bool Holds(const PersistentFieldList& fields, std::uintptr_t object) const;

  // Saving: the object's stored bytes, appended through `append` (which
  // returns where the bytes now are, so that values can be patched in).
  // False, with nothing appended, when a text is too long for the stored
  // form: the general road then fails with its own message.
  template <class Append>
  bool Save(std::uintptr_t object, Append&& append) const;

  // Loading: whether the stored bytes data[position, limit) begin with an
  // object of this layout; if so sets `*end` past it and fills `text_at`
  // with where each text's bytes begin.
  bool Matches(const unsigned char* data, std::size_t position,
               std::size_t limit, std::size_t* end,
               std::size_t* text_at) const;
  // Copies the values of a matching stored object into the members.
  void Load(const unsigned char* data, std::size_t position,
            const std::size_t* text_at, std::uintptr_t object) const;

  // Entries a layout holds at most; Matches takes room for that many texts.
  static constexpr std::size_t kMaxFields = 64;

 private:
  struct Value {
    std::uint32_t m_At;      // within its piece
    std::intptr_t m_Member;  // the member's distance from the object
  };
  // A run of template bytes; all but the last end with a text's length.
  struct Piece {
    std::uint32_t m_Begin;  // in m_Template
    std::uint32_t m_Size;
    std::uint32_t m_FirstValue;  // in m_Values
    std::uint32_t m_Values;
    std::uint32_t m_FirstWord;  // in m_Words and m_Masks
    bool m_Text;            // a text's bytes follow
    std::intptr_t m_TextMember;
  };

  std::vector<unsigned char> m_Template;
  std::vector<Piece> m_Pieces;
  std::vector<Value> m_Values;
  // Per piece, its bytes as 8-byte words from its own start (the last one
  // zero-padded) and the bits a stored object must share with them.
  std::vector<std::uint64_t> m_Words;
  std::vector<std::uint64_t> m_Masks;
  // What Holds compares: per entry, name, type code and member distance.
  std::vector<std::string> m_Names;
  std::vector<int> m_Codes;
  std::vector<std::intptr_t> m_Members;
};

// What a declaration has learnt of its class's layout, shared by every
// thread. The first table a run offers is kept; the next one, from another
// object or another run, confirms the layout or refuses it for good.
struct LayoutSlot {
  enum State : int { kNone, kFirst, kConfirmed, kRefused };

  // The confirmed layout, or null; safe from any thread without the lock.
  const ClassLayout* Confirmed() const {
    return m_State.load(std::memory_order_acquire) == kConfirmed
               ? m_Layout.get()
               : nullptr;
  }
  bool Settled() const {
    const int state = m_State.load(std::memory_order_acquire);
    return state == kConfirmed || state == kRefused;
  }
  // Offers the table the object at `object` filled in run `run`.
  void Offer(const PersistentFieldList& fields, std::uintptr_t object,
             std::uint64_t run);

  std::mutex m_Mutex;
  std::atomic<int> m_State{kNone};
  std::unique_ptr<ClassLayout> m_Layout;  // written under the lock only
  std::uintptr_t m_FirstObject = 0;
  std::uint64_t m_FirstRun = 0;
};

template <class Append>
bool ClassLayout::Save(std::uintptr_t object, Append&& append) const {
  for (const Piece& piece : m_Pieces) {
    if (piece.m_Text) {
      const auto* text = reinterpret_cast<const std::string*>(
          object + static_cast<std::uintptr_t>(piece.m_TextMember));
      if (text->size() > 0xFFFFFFFFu) return false;
    }
  }
  for (const Piece& piece : m_Pieces) {
    unsigned char* out = append(m_Template.data() + piece.m_Begin, piece.m_Size);
    for (std::uint32_t i = 0; i < piece.m_Values; ++i) {
      const Value& value = m_Values[piece.m_FirstValue + i];
      std::uint32_t bits;
      std::memcpy(&bits,
                  reinterpret_cast<const void*>(
                      object + static_cast<std::uintptr_t>(value.m_Member)),
                  4);
      EncodeFixed32(out + value.m_At, bits);
    }
    if (piece.m_Text) {
      const auto* text = reinterpret_cast<const std::string*>(
          object + static_cast<std::uintptr_t>(piece.m_TextMember));
      const std::uint32_t n = static_cast<std::uint32_t>(text->size());
      EncodeFixed32(out + piece.m_Size - 4, n);
      if (n > 0) append(reinterpret_cast<const unsigned char*>(text->data()), n);
    }
  }
  return true;
}

}  // namespace velmaris

#endif  // VELMARIS_HOST_CLASS_LAYOUT_H_
