// The rows of the pump's gradient timetable with their time order: what
// CVelMarisGradientTable searches, adds to and removes from. Indices are
// positions in table order; times are minutes and compare exactly (0.0
// equals -0.0, a time that is not a number equals nothing).
//
// Table order is what a stable insertion sort by time ("strictly greater
// moves a row up") leaves after every add. Such a sort never moves a row
// past a NaN time, so a sorted table is a sequence of runs between NaN rows,
// each run in non-decreasing time order; only the last run takes new rows.
//
// Invariant. Either the order is unknown (m_Known false: the rows stand as
// loaded or grown, every other member is empty or zero), or:
// - m_Rows[0, m_Settled) is sorted as above, and m_LastRunStart is the row
//   after its last NaN (0 without one);
// - each row of m_Rows[m_Settled, size) was added since; its time is not a
//   NaN and equals no other row's, so its place is its rank in the last run,
//   and m_Waiting lists exactly those rows by time;
// - while m_EarlierIndexed, m_Earlier maps every time of a row before
//   m_LastRunStart to the lowest such row.
// Reading a row by index first moves the waiting rows into place (Settle).
// Every result is the one sorting after every add gives; the waiting rows
// only spare a table built in random order the n² row moves of that.
//
// Copying and comparison are of values; comparison is in table order.
// Not thread-safe: the reading operations may move rows into place, so only
// the const ones may run at the same time as each other.
#ifndef VELMARIS_PUMP_GRADIENT_ROWS_H_
#define VELMARIS_PUMP_GRADIENT_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pump/gradient_entry.h"

namespace velmaris {

class CVelMarisGradientRows {
 public:
  // What the searches give for a time no row holds.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t Size() const { return m_Rows.size(); }
  // The row at `index` < Size(), in table order.
  const CVelMarisGradientEntry& At(std::size_t index);
  // The same row, writable, as loading and the stored-value walk reach it:
  // whoever changes a time through it calls ForgetOrder first.
  CVelMarisGradientEntry& Stored(std::size_t index);

  // The lowest index whose time equals `time`, or kNone; `row`, when given,
  // is pointed at that row (valid until the next change).
  std::size_t Find(float time, const CVelMarisGradientEntry** row = nullptr);
  // Replaces the lowest row of the entry's time, or appends the entry and
  // sorts; gives Find of that time afterwards (kNone for a NaN).
  std::size_t Add(const CVelMarisGradientEntry& entry);
  // Removes the row at `index` < Size(); the rows behind it move down.
  void Erase(std::size_t index);
  // Keeps the first n rows and appends default ones (time 0.0); never sorts.
  void Resize(std::size_t n);
  // Removes every row and releases the storage.
  void Clear();
  // Puts the rows in table order; a table in order is left as it is.
  void Sort();
  // Moves the waiting rows into place.
  void Settle();
  // The rows as they stand become of unknown order: checked or sorted once,
  // at the next search or add.
  void ForgetOrder();

  // Equal rows in the same table order.
  bool operator==(const CVelMarisGradientRows& other) const;

 private:
  struct Waiting {
    float m_Time;
    std::size_t m_Slot;  // position in m_Rows
    static bool Below(const Waiting& waiting, float time) {
      return waiting.m_Time < time;
    }
  };

  static bool IsNaN(float time) { return time != time; }
  static bool Earlier(const CVelMarisGradientEntry& a,
                      const CVelMarisGradientEntry& b) {
    return a.m_Time < b.m_Time;
  }
  bool CheckOrdered();
  void Know(std::size_t last_run_start);
  std::size_t FindInOrder(float time, std::size_t& slot);
  // The first row of [from, to) whose time is not below `time`, as
  // std::lower_bound by time finds it (no NaN time lies inside a run).
  std::size_t FirstNotBelow(std::size_t from, std::size_t to, float time) const;
  std::size_t CountBelow(float time) const;
  std::size_t WaitingBelow(float time) const;
  const Waiting* FindWaiting(float time) const;
  void AddWaiting(float time, std::size_t slot);
  bool FindEarlier(float time, std::size_t& slot);
  void IndexEarlier(std::size_t from);
  void DropEarlier(std::size_t slot, float time);
  void ForgetEarlier();
  std::vector<std::size_t> SettledOrder() const;

  std::vector<CVelMarisGradientEntry> m_Rows;
  bool m_Known = true;
  std::size_t m_Settled = 0;
  std::size_t m_LastRunStart = 0;
  // Sorted blocks of a bounded size, so that a new time finds its rank by a
  // walk over the blocks and one bisection, and moves at most one block.
  std::vector<std::vector<Waiting>> m_Waiting;
  // Built at the first search that reaches the earlier runs: however many
  // NaN rows split them, a time is found there in one look-up.
  bool m_EarlierIndexed = false;
  std::unordered_map<std::uint32_t, std::size_t> m_Earlier;
};

}  // namespace velmaris

#endif  // VELMARIS_PUMP_GRADIENT_ROWS_H_
