#include "pump/gradient_table.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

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

// Waiting times are kept in sorted blocks of kPendingBlock to
// 2 * kPendingBlock times: finding a rank walks the blocks and searches one,
// adding one moves at most one block's tail.
constexpr std::size_t kPendingBlock = 512;

// Up to this many NaN times a search looks into each run between them by
// bisection; beyond it an index of the rows before the last run is kept.
constexpr std::size_t kMaxRunSearches = 4;

bool IsNaN(float time) { return time != time; }

// Orders index items by time, equal times by position. No item holds a NaN.
template <typename Item>
bool ByTimeThenSlot(const Item& a, const Item& b) {
  return a.m_Time < b.m_Time || (!(b.m_Time < a.m_Time) && a.m_Slot < b.m_Slot);
}

}  // namespace

CVelMarisGradientTable::CVelMarisGradientTable() : PersistentObject() {}

CVelMarisGradientTable::CVelMarisGradientTable(
    const CVelMarisGradientTable& other)
    : PersistentObject(),
      m_Entries(other.m_Entries),
      m_Ordered(other.m_Ordered),
      m_SortedCount(other.m_SortedCount),
      m_LastRunStart(other.m_LastRunStart),
      m_NaNSlots(other.m_NaNSlots),
      m_Pending(other.m_Pending),
      m_EarlierIndexed(other.m_EarlierIndexed),
      m_EarlierLevels(other.m_EarlierLevels) {}

CVelMarisGradientTable::~CVelMarisGradientTable() = default;

CVelMarisGradientTable& CVelMarisGradientTable::operator=(
    const CVelMarisGradientTable& other) {
  if (this != &other) {
    // Copied whole first: rows and order bookkeeping must never come from
    // two tables, even when memory runs out halfway.
    CVelMarisGradientTable copy(other);
    m_Entries.swap(copy.m_Entries);
    m_Ordered = copy.m_Ordered;
    m_SortedCount = copy.m_SortedCount;
    m_LastRunStart = copy.m_LastRunStart;
    m_NaNSlots.swap(copy.m_NaNSlots);
    m_Pending.swap(copy.m_Pending);
    m_EarlierIndexed = copy.m_EarlierIndexed;
    m_EarlierLevels.swap(copy.m_EarlierLevels);
  }
  return *this;
}

int CVelMarisGradientTable::operator==(
    const CVelMarisGradientTable& other) const {
  const std::size_t count = m_Entries.size();
  if (count != other.m_Entries.size()) return 0;
  if (m_Pending.empty() && other.m_Pending.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (m_Entries[i] != other.m_Entries[i]) return 0;
    }
    return 1;
  }
  const std::vector<std::size_t> mine = SettledOrder();
  const std::vector<std::size_t> theirs = other.SettledOrder();
  for (std::size_t i = 0; i < count; ++i) {
    if (m_Entries[mine[i]] != other.m_Entries[theirs[i]]) return 0;
  }
  return 1;
}

int CVelMarisGradientTable::GetSize() {
  return static_cast<int>(m_Entries.size());
}

void CVelMarisGradientTable::SetSize(int n) {
  if (n < 0) return;
  if (n == 0) {
    DeleteAll();
    return;
  }
  Settle();
  const std::size_t count = static_cast<std::size_t>(n);
  if (count < m_Entries.size()) {
    m_Entries.erase(m_Entries.begin() + n, m_Entries.end());
    if (m_Ordered) {
      // The first rows of a sorted table are sorted.
      m_SortedCount = count;
      std::vector<std::size_t> nan_slots = std::move(m_NaNSlots);
      while (!nan_slots.empty() && nan_slots.back() >= count) {
        nan_slots.pop_back();
      }
      SetRuns(std::move(nan_slots));
    }
  } else if (count > m_Entries.size()) {
    // The new default rows (time 0.0) may well stand behind later times.
    m_Entries.resize(count);
    ForgetOrder();
  }
}

int CVelMarisGradientTable::GetTableEntry(int index,
                                          CVelMarisGradientEntry& out) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Entries.size()) {
    return 0;
  }
  Settle();
  out = m_Entries[static_cast<std::size_t>(index)];
  return 1;
}

int CVelMarisGradientTable::FindTableEntry(float time) {
  if (CheckOrdered()) {
    Match match;
    return FindOrdered(time, match) ? match.m_Index : -1;
  }
  for (std::size_t i = 0; i < m_Entries.size(); ++i) {
    if (m_Entries[i].m_Time == time) return static_cast<int>(i);
  }
  return -1;
}

int CVelMarisGradientTable::GetTableEntry(float time,
                                          CVelMarisGradientEntry& out) {
  if (CheckOrdered()) {
    Match match;
    if (!FindOrdered(time, match)) return -1;
    out = m_Entries[match.m_Slot];
    return match.m_Index;
  }
  const int index = FindTableEntry(time);
  if (index < 0) return -1;
  out = m_Entries[static_cast<std::size_t>(index)];
  return index;
}

int CVelMarisGradientTable::AddTableEntry(CVelMarisGradientEntry entry) {
  const float time = entry.m_Time;
  if (CheckOrdered()) {
    Match match;
    if (FindOrdered(time, match)) {
      // An equal time (0.0 and -0.0 alike) updates that row in place; the
      // order cannot change.
      m_Entries[match.m_Slot] = entry;
      return match.m_Index;
    }
    const std::size_t slot = m_Entries.size();
    if (IsNaN(time)) {
      // Never found, so appended; sorting moves nothing past it, so it stays
      // last and starts a new run, and searching for it finds nothing.
      Settle();
      m_Entries.push_back(entry);
      try {
        m_NaNSlots.push_back(slot);
      } catch (...) {
        m_Entries.pop_back();
        throw;
      }
      const std::size_t closed_run = m_LastRunStart;
      m_SortedCount = m_Entries.size();
      m_LastRunStart = m_Entries.size();
      if (m_EarlierIndexed) {
        try {
          AddEarlierLevel(closed_run, slot);
        } catch (const std::bad_alloc&) {
          // The row is in; the index is only an aid to searching and is
          // built again when next needed.
          ForgetEarlierIndex();
        }
      }
      return -1;
    }
    if (m_Pending.empty() && m_SortedCount == slot &&
        (slot == m_LastRunStart || m_Entries[slot - 1].m_Time < time)) {
      // Later than every row of the last run: its place is the end.
      m_Entries.push_back(entry);
      m_SortedCount = m_Entries.size();
      return static_cast<int>(slot);
    }
    // Sorting after the append would move the new row down past every
    // greater time and stop at the first smaller one (no time equals it).
    const int index = static_cast<int>(CountBelow(time));
    m_Entries.push_back(entry);
    try {
      AddPending(time, slot);
    } catch (...) {
      m_Entries.pop_back();
      throw;
    }
    return index;
  }
  // Order unknown (rows loaded or appended out of order): the steps as they
  // stand; the table is in order afterwards.
  const int found = FindTableEntry(time);
  if (found >= 0) {
    m_Entries[static_cast<std::size_t>(found)] = entry;
  } else {
    m_Entries.push_back(entry);
  }
  Sort();
  return FindTableEntry(time);
}

int CVelMarisGradientTable::DeleteTableEntry(float time) {
  const int index = FindTableEntry(time);
  if (index < 0) return 0;
  return DeleteTableEntry(index);
}

int CVelMarisGradientTable::DeleteTableEntry(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Entries.size()) {
    return 0;
  }
  Settle();
  const std::size_t slot = static_cast<std::size_t>(index);
  const bool was_nan = IsNaN(m_Entries[slot].m_Time);
  m_Entries.erase(m_Entries.begin() + index);
  if (!m_Ordered) return 1;
  if (was_nan) {
    // The runs on both sides of it join and need not be in order together.
    ForgetOrder();
    return 1;
  }
  // Removing any other row keeps every run in order; the rows behind it
  // move down by one.
  for (auto& level : m_EarlierLevels) {
    level.erase(std::remove_if(
                    level.begin(), level.end(),
                    [slot](const PendingTime& p) { return p.m_Slot == slot; }),
                level.end());
    for (PendingTime& p : level) {
      if (p.m_Slot > slot) --p.m_Slot;
    }
  }
  m_SortedCount = m_Entries.size();
  for (std::size_t& nan_slot : m_NaNSlots) {
    if (nan_slot > slot) --nan_slot;
  }
  if (m_LastRunStart > slot) --m_LastRunStart;
  return 1;
}

void CVelMarisGradientTable::DeleteAll() {
  std::vector<CVelMarisGradientEntry>().swap(m_Entries);
  std::vector<std::vector<PendingTime>>().swap(m_Pending);
  std::vector<std::size_t>().swap(m_NaNSlots);
  ForgetEarlierIndex();
  m_Ordered = true;
  m_SortedCount = 0;
  m_LastRunStart = 0;
}

void CVelMarisGradientTable::Sort() {
  if (m_Ordered) {
    Settle();
    return;
  }
  // An insertion sort that moves rows up past strictly greater times stops
  // at a time that is not a number, and such a row itself never moves: each
  // keeps its position and the runs between them sort on their own, stably.
  auto earlier = [](const CVelMarisGradientEntry& a,
                    const CVelMarisGradientEntry& b) {
    return a.m_Time < b.m_Time;
  };
  const std::size_t count = m_Entries.size();
  std::vector<std::size_t> nan_slots;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    if (i < count && !IsNaN(m_Entries[i].m_Time)) continue;
    auto first = m_Entries.begin() + static_cast<std::ptrdiff_t>(start);
    auto last = m_Entries.begin() + static_cast<std::ptrdiff_t>(i);
    if (!std::is_sorted(first, last, earlier)) {
      std::stable_sort(first, last, earlier);
    }
    if (i < count) nan_slots.push_back(i);
    start = i + 1;
  }
  m_Ordered = true;
  m_SortedCount = count;
  SetRuns(std::move(nan_slots));
}

void CVelMarisGradientTable::Fields(
    PersistentFieldList& fields,
    EHResult (*&/*handler*/)(PersistError&, PersistentObject*)) {
  // The routine stores the count and the rows; the walk over stored values
  // sees the rows in that order, as a save would store them. A walk that may
  // write them leaves the table's order unknown, as a load does.
  static constexpr RoutineItems kRowItems = {
      RoutineItems::Shape::kCountedList,
      [](PersistentObject& owner, bool writing) {
        auto& table = static_cast<CVelMarisGradientTable&>(owner);
        table.Settle();
        if (writing) table.ForgetOrder();
      },
      [](PersistentObject& owner) -> std::size_t {
        return static_cast<CVelMarisGradientTable&>(owner).m_Entries.size();
      },
      [](PersistentObject& owner, std::size_t index) -> PersistentObject& {
        return static_cast<CVelMarisGradientTable&>(owner).m_Entries[index];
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
  table->Settle();
  int count = table->GetSize();
  int result = table->SimpleArchive(&count, 4);
  if (table->ValidateItemCount(count, kMinStoredEntryBytes) == 0) return 0;
  table->SetSize(count);
  // A loaded table keeps its stored order, whatever that is. Forgotten
  // before the rows change, so that a load cut short leaves no stale order.
  table->ForgetOrder();
  for (std::size_t i = 0; i < table->m_Entries.size(); ++i) {
    result += table->ArchiveArchive(&table->m_Entries[i]);
  }
  return result;
}

bool CVelMarisGradientTable::CheckOrdered() {
  if (!m_Ordered) {
    // In order as Sort leaves it: no row right after a greater time (a NaN
    // before a row is greater than nothing).
    const std::size_t count = m_Entries.size();
    std::vector<std::size_t> nan_slots;
    for (std::size_t i = 0; i < count; ++i) {
      const float time = m_Entries[i].m_Time;
      if (IsNaN(time)) {
        nan_slots.push_back(i);
      } else if (i > 0 && m_Entries[i - 1].m_Time > time) {
        return false;
      }
    }
    m_Ordered = true;
    m_SortedCount = count;
    SetRuns(std::move(nan_slots));
  }
  if (m_NaNSlots.size() > kMaxRunSearches && !m_EarlierIndexed) {
    IndexEarlierRuns();
  }
  return true;
}

void CVelMarisGradientTable::SetRuns(std::vector<std::size_t> nan_slots) {
  ForgetEarlierIndex();
  m_LastRunStart = nan_slots.empty() ? 0 : nan_slots.back() + 1;
  m_NaNSlots = std::move(nan_slots);
}

bool CVelMarisGradientTable::FindEarlier(float time, std::size_t& slot) const {
  bool found = false;
  for (const auto& level : m_EarlierLevels) {
    const auto first = std::lower_bound(
        level.begin(), level.end(), time,
        [](const PendingTime& p, float t) { return p.m_Time < t; });
    if (first != level.end() && first->m_Time == time &&
        (!found || first->m_Slot < slot)) {
      slot = first->m_Slot;
      found = true;
    }
  }
  return found;
}

void CVelMarisGradientTable::IndexEarlierRuns() {
  std::vector<PendingTime> level;
  level.reserve(m_LastRunStart - m_NaNSlots.size());
  for (std::size_t i = 0; i < m_LastRunStart; ++i) {
    if (!IsNaN(m_Entries[i].m_Time)) level.push_back({m_Entries[i].m_Time, i});
  }
  std::sort(level.begin(), level.end(), ByTimeThenSlot<PendingTime>);
  m_EarlierLevels.clear();
  m_EarlierLevels.push_back(std::move(level));
  m_EarlierIndexed = true;
}

void CVelMarisGradientTable::AddEarlierLevel(std::size_t first,
                                             std::size_t last) {
  // A closed run is in time order already, and equal times in it stand in
  // position order.
  std::vector<PendingTime> level;
  level.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) {
    level.push_back({m_Entries[i].m_Time, i});
  }
  m_EarlierLevels.push_back(std::move(level));
  while (m_EarlierLevels.size() >= 2) {
    auto& lower = m_EarlierLevels[m_EarlierLevels.size() - 2];
    auto& upper = m_EarlierLevels.back();
    if (lower.size() > 2 * upper.size()) break;
    std::vector<PendingTime> merged;
    merged.reserve(lower.size() + upper.size());
    std::merge(lower.begin(), lower.end(), upper.begin(), upper.end(),
               std::back_inserter(merged), ByTimeThenSlot<PendingTime>);
    lower = std::move(merged);
    m_EarlierLevels.pop_back();
  }
}

void CVelMarisGradientTable::ForgetEarlierIndex() {
  m_EarlierIndexed = false;
  std::vector<std::vector<PendingTime>>().swap(m_EarlierLevels);
}

std::size_t CVelMarisGradientTable::CountBelow(float time) const {
  const auto sorted_end =
      m_Entries.begin() + static_cast<std::ptrdiff_t>(m_SortedCount);
  const auto first = std::lower_bound(
      m_Entries.begin() + static_cast<std::ptrdiff_t>(m_LastRunStart),
      sorted_end, time,
      [](const CVelMarisGradientEntry& e, float t) { return e.m_Time < t; });
  return static_cast<std::size_t>(first - m_Entries.begin()) +
         PendingBelow(time);
}

bool CVelMarisGradientTable::FindOrdered(float time, Match& match) const {
  if (IsNaN(time)) return false;
  auto earlier = [](const CVelMarisGradientEntry& e, float t) {
    return e.m_Time < t;
  };
  const auto begin = m_Entries.begin();
  // The runs before the last NaN never take new rows: the first equal time
  // in the first run that holds one is the lowest index.
  if (m_NaNSlots.size() <= kMaxRunSearches) {
    std::size_t start = 0;
    for (const std::size_t nan_slot : m_NaNSlots) {
      const auto run_end = begin + static_cast<std::ptrdiff_t>(nan_slot);
      const auto first = std::lower_bound(
          begin + static_cast<std::ptrdiff_t>(start), run_end, time, earlier);
      if (first != run_end && first->m_Time == time) {
        match.m_Slot = static_cast<std::size_t>(first - begin);
        match.m_Index = static_cast<int>(match.m_Slot);
        return true;
      }
      start = nan_slot + 1;
    }
  } else {
    std::size_t slot = 0;
    if (FindEarlier(time, slot)) {
      match.m_Slot = slot;
      match.m_Index = static_cast<int>(slot);
      return true;
    }
  }
  const auto sorted_end = begin + static_cast<std::ptrdiff_t>(m_SortedCount);
  const auto first =
      std::lower_bound(begin + static_cast<std::ptrdiff_t>(m_LastRunStart),
                       sorted_end, time, earlier);
  const std::size_t sorted_below = static_cast<std::size_t>(first - begin);
  std::size_t slot;
  if (first != sorted_end && first->m_Time == time) {
    slot = sorted_below;
  } else {
    const PendingTime* pending = FindPending(time);
    if (pending == nullptr) return false;
    slot = pending->m_Slot;
  }
  // Every row before it in time order is in an earlier run or has a smaller
  // time: among the sorted rows the first equal one is the lowest, and no
  // waiting row equals it.
  match.m_Index = static_cast<int>(sorted_below + PendingBelow(time));
  match.m_Slot = slot;
  return true;
}

std::size_t CVelMarisGradientTable::PendingBelow(float time) const {
  std::size_t below = 0;
  for (const auto& block : m_Pending) {
    if (block.back().m_Time < time) {
      below += block.size();
      continue;
    }
    const auto first = std::lower_bound(
        block.begin(), block.end(), time,
        [](const PendingTime& p, float t) { return p.m_Time < t; });
    below += static_cast<std::size_t>(first - block.begin());
    break;
  }
  return below;
}

const CVelMarisGradientTable::PendingTime* CVelMarisGradientTable::FindPending(
    float time) const {
  for (const auto& block : m_Pending) {
    if (block.back().m_Time < time) continue;
    const auto first = std::lower_bound(
        block.begin(), block.end(), time,
        [](const PendingTime& p, float t) { return p.m_Time < t; });
    return first->m_Time == time ? &*first : nullptr;
  }
  return nullptr;
}

void CVelMarisGradientTable::AddPending(float time, std::size_t slot) {
  // Either the time is listed or, when memory runs out, nothing changed: a
  // block is never left empty and a listed time always has its row.
  if (m_Pending.empty()) {
    std::vector<PendingTime> first;
    first.reserve(kPendingBlock);
    first.push_back(PendingTime{time, slot});
    m_Pending.push_back(std::move(first));
    return;
  }
  std::size_t b = 0;
  while (b + 1 < m_Pending.size() && m_Pending[b].back().m_Time < time) ++b;
  std::vector<PendingTime>& block = m_Pending[b];
  const auto at = std::lower_bound(
      block.begin(), block.end(), time,
      [](const PendingTime& p, float t) { return p.m_Time < t; });
  block.insert(at, PendingTime{time, slot});
  if (block.size() >= 2 * kPendingBlock) {
    // Split the full block; if that cannot be had it simply stays larger.
    try {
      std::vector<PendingTime> upper(block.begin() + kPendingBlock,
                                     block.end());
      m_Pending.insert(m_Pending.begin() + static_cast<std::ptrdiff_t>(b) + 1,
                       std::move(upper));
      m_Pending[b].resize(kPendingBlock);
    } catch (const std::bad_alloc&) {
    }
  }
}

std::vector<std::size_t> CVelMarisGradientTable::SettledOrder() const {
  std::vector<std::size_t> order;
  order.reserve(m_Entries.size());
  if (m_Pending.empty()) {
    // Settled, or of unknown order: the table is as it stands.
    for (std::size_t i = 0; i < m_Entries.size(); ++i) order.push_back(i);
    return order;
  }
  // Waiting rows go into the last run only.
  std::size_t sorted = 0;
  while (sorted < m_LastRunStart) order.push_back(sorted++);
  for (const auto& block : m_Pending) {
    for (const PendingTime& pending : block) {
      while (sorted < m_SortedCount &&
             !(pending.m_Time < m_Entries[sorted].m_Time)) {
        order.push_back(sorted++);
      }
      order.push_back(pending.m_Slot);
    }
  }
  while (sorted < m_SortedCount) order.push_back(sorted++);
  return order;
}

void CVelMarisGradientTable::Settle() {
  if (m_Pending.empty()) return;
  // The waiting rows in time order, then merged into the last run from the
  // back: rows below the first waiting time do not move.
  std::vector<CVelMarisGradientEntry> waiting;
  waiting.reserve(m_Entries.size() - m_SortedCount);
  for (const auto& block : m_Pending) {
    for (const PendingTime& pending : block) {
      waiting.push_back(m_Entries[pending.m_Slot]);
    }
  }
  std::size_t sorted = m_SortedCount;
  std::size_t next = waiting.size();
  std::size_t write = m_Entries.size();
  while (next > 0) {
    if (sorted > m_LastRunStart &&
        m_Entries[sorted - 1].m_Time > waiting[next - 1].m_Time) {
      m_Entries[--write] = m_Entries[--sorted];
    } else {
      m_Entries[--write] = waiting[--next];
    }
  }
  m_SortedCount = m_Entries.size();
  std::vector<std::vector<PendingTime>>().swap(m_Pending);
}

void CVelMarisGradientTable::ForgetOrder() {
  m_Ordered = false;
  m_SortedCount = 0;
  m_LastRunStart = 0;
  std::vector<std::size_t>().swap(m_NaNSlots);
  ForgetEarlierIndex();
  std::vector<std::vector<PendingTime>>().swap(m_Pending);
}
