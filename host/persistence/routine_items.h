// What an archive routine (type code -2) stores, told to the walk over
// stored values (stored_values.h), which cannot look inside a routine.
//
// A routine of this system stores nested objects: either exactly one
// (kOne: its fields are shown as the routine field's own, as if the field
// were a nested object) or a counted list (kCountedList: an item count
// followed by the items, each shown under its index). A class describes
// its routine with a static constant beside the routine and passes it with
// the routine's field entry; nothing of it is stored.
//
// The functions are called on the owner of the field entry, in this order:
// m_Prepare once per walk before any item is asked for (writing tells a
// read-write walk, after which the owner must treat its items as changed
// by hand), then m_Count and m_Item. Item references stay valid until the
// owner next changes its item count. m_Resize, null for a fixed count,
// gives the owner exactly `count` items, the first ones kept and the new
// ones built by default, or returns false, changing nothing, for a count
// the owner cannot hold.
#ifndef VELMARIS_HOST_ROUTINE_ITEMS_H_
#define VELMARIS_HOST_ROUTINE_ITEMS_H_

#include <cstddef>
#include <cstdint>

class PersistentObject;

namespace velmaris {

struct RoutineItems {
  enum class Shape : std::uint8_t { kOne, kCountedList };

  Shape m_Shape;
  void (*m_Prepare)(PersistentObject& owner, bool writing);
  std::size_t (*m_Count)(PersistentObject& owner);
  PersistentObject& (*m_Item)(PersistentObject& owner, std::size_t index);
  bool (*m_Resize)(PersistentObject& owner, std::size_t count);
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_ROUTINE_ITEMS_H_
