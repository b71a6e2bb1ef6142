#include "pump/gradient_table.h"

#include <climits>
#include <cstddef>
#include <utility>

using velmaris::CVelMarisGradientRows;
using velmaris::RoutineItems;

namespace {

// A stored count is held against the bytes that remain at this many per
// entry, so that a table read from a file never takes more memory than the
// file's own bytes: a file of empty entry objects (four bytes each) would
// otherwise make a host allocate eighteen times the file's size. A saved
// entry, every field under its name, takes about 360 bytes, so every file
// this format writes passes with room to spare; a file that stores only
// some fields of each entry passes from three fields an entry on.
constexpr int kMinStoredEntryBytes = 72;
static_assert(sizeof(CVelMarisGradientEntry) <= kMinStoredEntryBytes,
              "a loaded row must not take more memory than its stored bytes");

// The table's operations give -1 for "no such row".
int IndexOrMinusOne(std::size_t index) {
  return index == CVelMarisGradientRows::kNone ? -1 : static_cast<int>(index);
}

}  // namespace

CVelMarisGradientTable::CVelMarisGradientTable() : PersistentObject() {}

CVelMarisGradientTable::CVelMarisGradientTable(
    const CVelMarisGradientTable& other)
    : PersistentObject(), m_Rows(other.m_Rows) {}

CVelMarisGradientTable::~CVelMarisGradientTable() = default;

CVelMarisGradientTable& CVelMarisGradientTable::operator=(
    const CVelMarisGradientTable& other) {
  if (this != &other) {
    // Copied whole first: rows and their order must never come from two
    // tables, even when memory runs out halfway.
    CVelMarisGradientRows copy(other.m_Rows);
    m_Rows = std::move(copy);
  }
  return *this;
}

int CVelMarisGradientTable::operator==(
    const CVelMarisGradientTable& other) const {
  return m_Rows == other.m_Rows ? 1 : 0;
}

int CVelMarisGradientTable::GetSize() {
  return static_cast<int>(m_Rows.Size());
}

void CVelMarisGradientTable::SetSize(int n) {
  if (n < 0) return;
  if (n == 0) {
    DeleteAll();
    return;
  }
  m_Rows.Resize(static_cast<std::size_t>(n));
}

int CVelMarisGradientTable::GetTableEntry(int index,
                                          CVelMarisGradientEntry& out) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Rows.Size()) {
    return 0;
  }
  out = m_Rows.At(static_cast<std::size_t>(index));
  return 1;
}

int CVelMarisGradientTable::SetTableEntry(int index,
                                          const CVelMarisGradientEntry& entry) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Rows.Size()) {
    return 0;
  }
  // A new time may break the order the rows are known to be in.
  m_Rows.ForgetOrder();
  m_Rows.Stored(static_cast<std::size_t>(index)) = entry;
  return 1;
}

int CVelMarisGradientTable::FindTableEntry(float time) {
  return IndexOrMinusOne(m_Rows.Find(time));
}

int CVelMarisGradientTable::GetTableEntry(float time,
                                          CVelMarisGradientEntry& out) {
  const CVelMarisGradientEntry* row = nullptr;
  const int index = IndexOrMinusOne(m_Rows.Find(time, &row));
  if (index >= 0) out = *row;
  return index;
}

int CVelMarisGradientTable::AddTableEntry(CVelMarisGradientEntry entry) {
  return IndexOrMinusOne(m_Rows.Add(entry));
}

int CVelMarisGradientTable::DeleteTableEntry(float time) {
  const int index = FindTableEntry(time);
  if (index < 0) return 0;
  return DeleteTableEntry(index);
}

int CVelMarisGradientTable::DeleteTableEntry(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Rows.Size()) {
    return 0;
  }
  m_Rows.Erase(static_cast<std::size_t>(index));
  return 1;
}

void CVelMarisGradientTable::DeleteAll() { m_Rows.Clear(); }

void CVelMarisGradientTable::Sort() { m_Rows.Sort(); }

void CVelMarisGradientTable::Fields(
    PersistentFieldList& fields,
    EHResult (*&/*handler*/)(PersistError&, PersistentObject*)) {
  // The routine stores the count and the rows; the walk over stored values
  // sees the rows in that order, as a save would store them. A walk that may
  // write them leaves the table's order unknown, as a load does.
  static constexpr RoutineItems kRowItems = {
      RoutineItems::Shape::kCountedList,
      [](PersistentObject& owner, bool writing) {
        auto& rows = static_cast<CVelMarisGradientTable&>(owner).m_Rows;
        rows.Settle();
        if (writing) rows.ForgetOrder();
      },
      [](PersistentObject& owner) -> std::size_t {
        return static_cast<CVelMarisGradientTable&>(owner).m_Rows.Size();
      },
      [](PersistentObject& owner, std::size_t index) -> PersistentObject& {
        return static_cast<CVelMarisGradientTable&>(owner).m_Rows.Stored(index);
      },
      [](PersistentObject& owner, std::size_t count) {
        if (count > static_cast<std::size_t>(INT_MAX)) return false;
        static_cast<CVelMarisGradientTable&>(owner).SetSize(
            static_cast<int>(count));
        return true;
      }};
  fields.resize(1);
  fields[0]("Gradient Array", &ArchiveGradientArray, kRowItems);
}

int CVelMarisGradientTable::ArchiveGradientArray(SecureFile* /*file*/,
                                                 Mode /*mode*/,
                                                 PersistentObject* object) {
  auto* table = static_cast<CVelMarisGradientTable*>(object);
  // Rows are stored, and loaded over, in time order as the table shows it.
  table->m_Rows.Settle();
  int count = table->GetSize();
  int result = table->SimpleArchive(&count, 4);
  if (table->ValidateItemCount(count, kMinStoredEntryBytes) == 0) return 0;
  table->SetSize(count);
  // A loaded table keeps its stored order, whatever that is. Forgotten
  // before the rows change, so that a load cut short leaves no stale order.
  table->m_Rows.ForgetOrder();
  for (std::size_t i = 0; i < table->m_Rows.Size(); ++i) {
    result += table->ArchiveArchive(&table->m_Rows.Stored(i));
  }
  return result;
}
