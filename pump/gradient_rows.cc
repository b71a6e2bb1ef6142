#include "pump/gradient_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Waiting times are kept in sorted blocks of kWaitingBlock to
// 2 * kWaitingBlock times: finding a rank walks the blocks and searches one,
// adding one moves at most one block's tail.
constexpr std::size_t kWaitingBlock = 512;

// The index key of a time that is not a NaN: equal times, 0.0 and -0.0
// among them, share one.
std::uint32_t Key(float time) {
  if (time == 0.0f) return 0;
  std::uint32_t bits;
  std::memcpy(&bits, &time, sizeof bits);
  return bits;
}

}  // namespace

namespace velmaris {

const CVelMarisGradientEntry& CVelMarisGradientRows::At(std::size_t index) {
  Settle();
  return m_Rows[index];
}

CVelMarisGradientEntry& CVelMarisGradientRows::Stored(std::size_t index) {
  Settle();
  return m_Rows[index];
}

std::size_t CVelMarisGradientRows::Find(float time,
                                        const CVelMarisGradientEntry** row) {
  if (CheckOrdered()) {
    std::size_t slot = 0;
    const std::size_t index = FindInOrder(time, slot);
    if (index != kNone && row != nullptr) *row = &m_Rows[slot];
    return index;
  }
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    if (m_Rows[i].m_Time == time) {
      if (row != nullptr) *row = &m_Rows[i];
      return i;
    }
  }
  return kNone;
}

std::size_t CVelMarisGradientRows::Add(const CVelMarisGradientEntry& entry) {
  const float time = entry.m_Time;
  if (!CheckOrdered()) {
    // Rows loaded out of order: the steps as they stand; the rows are in
    // order afterwards.
    const std::size_t found = Find(time);
    if (found != kNone) {
      m_Rows[found] = entry;
    } else {
      m_Rows.push_back(entry);
    }
    Sort();
    return Find(time);
  }
  std::size_t slot = 0;
  const std::size_t found = FindInOrder(time, slot);
  if (found != kNone) {
    // An equal time (0.0 and -0.0 alike) updates that row in place; the
    // order cannot change.
    m_Rows[slot] = entry;
    return found;
  }
  const std::size_t end = m_Rows.size();
  if (IsNaN(time)) {
    // Never found, so appended; sorting moves nothing past it, so it stays
    // last and starts a new run.
    Settle();
    m_Rows.push_back(entry);
    const std::size_t closed_run = m_LastRunStart;
    m_Settled = m_Rows.size();
    m_LastRunStart = m_Rows.size();
    if (m_EarlierIndexed) {
      try {
        IndexEarlier(closed_run);
      } catch (const std::bad_alloc&) {
        // The row is in; the index is only an aid to searching and is
        // built again when next needed.
        ForgetEarlier();
      }
    }
    return kNone;
  }
  if (m_Waiting.empty() && m_Settled == end &&
      (end == m_LastRunStart || m_Rows[end - 1].m_Time < time)) {
    // Later than every row of the last run: its place is the end.
    m_Rows.push_back(entry);
    m_Settled = m_Rows.size();
    return end;
  }
  // Sorting after the append would move the new row down past every
  // greater time and stop at the first smaller one (no time equals it).
  const std::size_t index = CountBelow(time);
  m_Rows.push_back(entry);
  try {
    AddWaiting(time, end);
  } catch (...) {
    m_Rows.pop_back();
    throw;
  }
  return index;
}

void CVelMarisGradientRows::Erase(std::size_t index) {
  Settle();
  const float time = m_Rows[index].m_Time;
  m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(index));
  if (!m_Known) return;
  if (IsNaN(time)) {
    // The runs on both sides of it join and need not be in order together.
    ForgetOrder();
    return;
  }
  // Removing any other row keeps every run in order.
  m_Settled = m_Rows.size();
  if (index < m_LastRunStart) {
    --m_LastRunStart;
    if (m_EarlierIndexed) DropEarlier(index, time);
  }
}

void CVelMarisGradientRows::Resize(std::size_t n) {
  Settle();
  if (n < m_Rows.size()) {
    m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(n),
                 m_Rows.end());
    if (!m_Known) return;
    // The first rows of a sorted table are sorted; the last run may now
    // start earlier.
    m_Settled = n;
    if (n < m_LastRunStart) {
      std::size_t start = n;
      while (start > 0 && !IsNaN(m_Rows[start - 1].m_Time)) --start;
      m_LastRunStart = start;
      // A time whose lowest row is gone has no row left before the start.
      for (auto it = m_Earlier.begin(); it != m_Earlier.end();) {
        it = it->second >= start ? m_Earlier.erase(it) : std::next(it);
      }
    }
  } else if (n > m_Rows.size()) {
    // The new default rows (time 0.0) may well stand behind later times.
    m_Rows.resize(n);
    ForgetOrder();
  }
}

void CVelMarisGradientRows::Clear() {
  std::vector<CVelMarisGradientEntry>().swap(m_Rows);
  std::vector<std::vector<Waiting>>().swap(m_Waiting);
  ForgetEarlier();
  Know(0);
}

void CVelMarisGradientRows::Sort() {
  if (m_Known) {
    Settle();
    return;
  }
  // A NaN row never moves and nothing moves past it: each run between them
  // sorts on its own, stably.
  const std::size_t count = m_Rows.size();
  std::size_t start = 0;
  std::size_t last_run_start = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    if (i < count && !IsNaN(m_Rows[i].m_Time)) continue;
    const auto first = m_Rows.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = m_Rows.begin() + static_cast<std::ptrdiff_t>(i);
    if (!std::is_sorted(first, last, Earlier)) {
      std::stable_sort(first, last, Earlier);
    }
    if (i < count) last_run_start = i + 1;
    start = i + 1;
  }
  Know(last_run_start);
}

void CVelMarisGradientRows::Settle() {
  if (m_Waiting.empty()) return;
  // The waiting rows in time order, merged into the last run behind the
  // settled rows of no greater time (no time equals theirs). Both steps take
  // a buffer only when they can have one, so this never fails.
  const auto run = m_Rows.begin() + static_cast<std::ptrdiff_t>(m_LastRunStart);
  const auto settled = m_Rows.begin() + static_cast<std::ptrdiff_t>(m_Settled);
  std::sort(settled, m_Rows.end(), Earlier);
  std::inplace_merge(run, settled, m_Rows.end(), Earlier);
  m_Settled = m_Rows.size();
  std::vector<std::vector<Waiting>>().swap(m_Waiting);
}

void CVelMarisGradientRows::ForgetOrder() {
  Settle();
  m_Known = false;
  m_Settled = 0;
  m_LastRunStart = 0;
  ForgetEarlier();
}

bool CVelMarisGradientRows::operator==(
    const CVelMarisGradientRows& other) const {
  const std::size_t count = m_Rows.size();
  if (count != other.m_Rows.size()) return false;
  if (m_Waiting.empty() && other.m_Waiting.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (m_Rows[i] != other.m_Rows[i]) return false;
    }
    return true;
  }
  const std::vector<std::size_t> mine = SettledOrder();
  const std::vector<std::size_t> theirs = other.SettledOrder();
  for (std::size_t i = 0; i < count; ++i) {
    if (m_Rows[mine[i]] != other.m_Rows[theirs[i]]) return false;
  }
  return true;
}

bool CVelMarisGradientRows::CheckOrdered() {
  if (m_Known) return true;
  // In order as Sort leaves it: no row right after a greater time (a NaN
  // before a row is greater than nothing).
  std::size_t last_run_start = 0;
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    const float time = m_Rows[i].m_Time;
    if (IsNaN(time)) {
      last_run_start = i + 1;
    } else if (i > 0 && m_Rows[i - 1].m_Time > time) {
      return false;
    }
  }
  Know(last_run_start);
  return true;
}

void CVelMarisGradientRows::Know(std::size_t last_run_start) {
  m_Known = true;
  m_Settled = m_Rows.size();
  m_LastRunStart = last_run_start;
}

std::size_t CVelMarisGradientRows::FindInOrder(float time, std::size_t& slot) {
  if (IsNaN(time)) return kNone;
  // The runs before the last NaN never take new rows: a time they hold is
  // found at its lowest row there.
  if (m_LastRunStart > 0 && FindEarlier(time, slot)) return slot;
  const auto begin = m_Rows.begin();
  const auto settled_end = begin + static_cast<std::ptrdiff_t>(m_Settled);
  const auto first =
      begin + static_cast<std::ptrdiff_t>(FirstNotBelow(m_LastRunStart, m_Settled, time));
  const std::size_t settled_below = static_cast<std::size_t>(first - begin);
  if (first != settled_end && first->m_Time == time) {
    slot = settled_below;
  } else {
    const Waiting* waiting = FindWaiting(time);
    if (waiting == nullptr) return kNone;
    slot = waiting->m_Slot;
  }
  // Every row before it in table order is in an earlier run or has a
  // smaller time: among the settled rows the first equal one is the lowest,
  // and no waiting row equals it.
  return settled_below + WaitingBelow(time);
}

std::size_t CVelMarisGradientRows::FirstNotBelow(std::size_t from, std::size_t to,
                                                 float time) const {
  std::size_t first = from;
  std::size_t length = to - from;
  if (length == 0) return first;
  const CVelMarisGradientEntry* rows = m_Rows.data();
  // A table built in time order asks with a time after its last row at
  // every add: that answer needs no search.
  if (rows[to - 1].m_Time < time) return to;
  // The answer lies in [first, first + length]. No branch on the
  // comparison: a lookup's comparisons go either way at random, and a
  // conditional move costs less than a branch mispredicted half the time.
  while (length > 1) {
    const std::size_t half = length / 2;
    first = rows[first + half].m_Time < time ? first + half : first;
    length -= half;
  }
  return rows[first].m_Time < time ? first + 1 : first;
}

std::size_t CVelMarisGradientRows::CountBelow(float time) const {
  return FirstNotBelow(m_LastRunStart, m_Settled, time) + WaitingBelow(time);
}

std::size_t CVelMarisGradientRows::WaitingBelow(float time) const {
  std::size_t below = 0;
  for (const auto& block : m_Waiting) {
    if (block.back().m_Time < time) {
      below += block.size();
      continue;
    }
    const auto first = std::lower_bound(block.begin(), block.end(), time,
                                        Waiting::Below);
    below += static_cast<std::size_t>(first - block.begin());
    break;
  }
  return below;
}

const CVelMarisGradientRows::Waiting* CVelMarisGradientRows::FindWaiting(
    float time) const {
  for (const auto& block : m_Waiting) {
    if (block.back().m_Time < time) continue;
    const auto first = std::lower_bound(block.begin(), block.end(), time,
                                        Waiting::Below);
    return first->m_Time == time ? &*first : nullptr;
  }
  return nullptr;
}

void CVelMarisGradientRows::AddWaiting(float time, std::size_t slot) {
  // Either the time is listed or, when memory runs out, nothing changed: a
  // block is never left empty and a listed time always has its row.
  if (m_Waiting.empty()) {
    std::vector<Waiting> first;
    first.reserve(kWaitingBlock);
    first.push_back(Waiting{time, slot});
    m_Waiting.push_back(std::move(first));
    return;
  }
  std::size_t b = 0;
  while (b + 1 < m_Waiting.size() && m_Waiting[b].back().m_Time < time) ++b;
  std::vector<Waiting>& block = m_Waiting[b];
  block.insert(
      std::lower_bound(block.begin(), block.end(), time, Waiting::Below),
      Waiting{time, slot});
  if (block.size() >= 2 * kWaitingBlock) {
    // Split the full block; if that cannot be had it simply stays larger.
    try {
      std::vector<Waiting> upper(block.begin() + kWaitingBlock, block.end());
      m_Waiting.insert(m_Waiting.begin() + static_cast<std::ptrdiff_t>(b) + 1,
                       std::move(upper));
      m_Waiting[b].resize(kWaitingBlock);
    } catch (const std::bad_alloc&) {
    }
  }
}

bool CVelMarisGradientRows::FindEarlier(float time, std::size_t& slot) {
  if (!m_EarlierIndexed) IndexEarlier(0);
  const auto found = m_Earlier.find(Key(time));
  if (found == m_Earlier.end()) return false;
  slot = found->second;
  return true;
}

void CVelMarisGradientRows::IndexEarlier(std::size_t from) {
  // Rows in rising position: a time already listed keeps its lower row.
  for (std::size_t i = from; i < m_LastRunStart; ++i) {
    const float time = m_Rows[i].m_Time;
    if (!IsNaN(time)) m_Earlier.emplace(Key(time), i);
  }
  m_EarlierIndexed = true;
}

void CVelMarisGradientRows::DropEarlier(std::size_t slot, float time) {
  // Every row behind the removed one moved down by one; its time now starts
  // at its next row before the last run, if there is one.
  for (auto& listed : m_Earlier) {
    if (listed.second > slot) --listed.second;
  }
  const auto removed = m_Earlier.find(Key(time));
  if (removed == m_Earlier.end() || removed->second != slot) return;
  std::size_t next = slot;
  while (next < m_LastRunStart && !(m_Rows[next].m_Time == time)) ++next;
  if (next < m_LastRunStart) {
    removed->second = next;
  } else {
    m_Earlier.erase(removed);
  }
}

void CVelMarisGradientRows::ForgetEarlier() {
  m_EarlierIndexed = false;
  std::unordered_map<std::uint32_t, std::size_t>().swap(m_Earlier);
}

std::vector<std::size_t> CVelMarisGradientRows::SettledOrder() const {
  std::vector<std::size_t> order(m_Rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Settled, or of unknown order: the rows as they stand. Otherwise Settle's
  // steps, on positions instead of rows.
  if (m_Waiting.empty()) return order;
  auto earlier = [this](std::size_t a, std::size_t b) {
    return Earlier(m_Rows[a], m_Rows[b]);
  };
  const auto run = order.begin() + static_cast<std::ptrdiff_t>(m_LastRunStart);
  const auto settled = order.begin() + static_cast<std::ptrdiff_t>(m_Settled);
  std::sort(settled, order.end(), earlier);
  std::inplace_merge(run, settled, order.end(), earlier);
  return order;
}

}  // namespace velmaris
