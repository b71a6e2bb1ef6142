// The stored layout of a class declared with PersistentObject::FixedLayout,
// kept for the life of the declaration, so that every archive run after the
// first two objects of the class saves and loads them without filling a
// field table. Internal to velmaris_host.
//
// A layout holds the stored bytes of an object of the class with every
// scalar zero and every text and nested payload empty, cut after each
// text's or nested payload's length: a save appends each piece, patches the
// values in and appends the text or the nested payload after its length; a
// load compares each piece with the stored bytes under a mask that leaves
// out the values and lengths, reads each length and, when the whole object
// matches, copies the values and texts straight into the members and loads
// each nested payload as the general road would. Classes whose table holds
// 4-byte scalars, texts, nested objects and routines under distinct names
// have a layout.
#ifndef VELMARIS_HOST_CLASS_LAYOUT_H_
#define VELMARIS_HOST_CLASS_LAYOUT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/persistence/persistent_field.h"

namespace velmaris {

class ClassLayout {
 public:
  // From a table as the object at `object` filled it; null when the table
  // has an entry a layout cannot hold.
  static std::unique_ptr<ClassLayout> Build(const PersistentFieldList& fields,
                                            std::uintptr_t object);

  // Whether the table that the object at `object` filled is the one the
  // layout was built from, each address at the same distance (a routine's
  // the same routine).
  bool Holds(const PersistentFieldList& fields, std::uintptr_t object) const;

  // What follows a piece of the template in the stored form.
  enum class Hole : unsigned char {
    kNone,     // the last piece: nothing
    kText,     // a text's bytes, its length the piece's last four bytes
    kObject,   // a nested object's payload, its length likewise
    kRoutine,  // a routine's payload, its length likewise
  };
  struct Value {
    std::uint32_t m_At;      // within its piece
    std::intptr_t m_Member;  // the member's distance from the object
  };
  // A run of template bytes and what follows it.
  struct Piece {
    std::uint32_t m_Begin;  // in Template()
    std::uint32_t m_Size;
    std::uint32_t m_FirstValue;  // in Values()
    std::uint32_t m_Values;
    std::uint32_t m_FirstWord;  // in m_Words and m_Masks
    Hole m_Hole;
    // The field of the hole: its entry, and its member's distance from the
    // object or, for a routine, the routine's address.
    std::uint32_t m_Entry;
    std::intptr_t m_Member;
  };

  const std::vector<Piece>& Pieces() const { return m_Pieces; }
  const Value& ValueAt(std::uint32_t index) const { return m_Values[index]; }
  const unsigned char* Template() const { return m_Template.data(); }
  const std::string& Name(std::uint32_t entry) const { return m_Names[entry]; }
  // Whether any hole is a text; a save checks their lengths first.
  bool HasTexts() const { return m_HasTexts; }

  // Loading: whether the stored bytes data[position, limit) begin with an
  // object of this layout, each hole's payload inside the limit; if so sets
  // `*end` past it and `hole_at[i]` to where the i-th hole's payload
  // begins. A nested payload is not looked into: its own object matches
  // or not when it is loaded.
  bool Matches(const unsigned char* data, std::size_t position,
               std::size_t limit, std::size_t* end,
               std::size_t* hole_at) const;

  // Entries a layout holds at most; Matches takes room for that many holes.
  static constexpr std::size_t kMaxFields = 64;

 private:
  std::vector<unsigned char> m_Template;
  std::vector<Piece> m_Pieces;
  std::vector<Value> m_Values;
  bool m_HasTexts = false;
  // Per piece, its bytes as 8-byte words from its own start (the last one
  // zero-padded) and the bits a stored object must share with them.
  std::vector<std::uint64_t> m_Words;
  std::vector<std::uint64_t> m_Masks;
  // What Holds compares: per entry, name, type code and member distance
  // (for a routine, its address).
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

}  // namespace velmaris

#endif  // VELMARIS_HOST_CLASS_LAYOUT_H_
