// The pump's gradient timetable: an ordered list of gradient entries, one
// per step of the run, keyed by the entry's time (minutes).
//
// AddTableEntry and Sort leave the entries in non-decreasing time order;
// SetSize, the deletes, copying and loading never reorder (a loaded table
// keeps its stored order until it is sorted). Times are compared exactly
// everywhere: 0.0 equals -0.0 and a time that is not a number equals
// nothing, so it is never found and, when sorting, no entry moves past it.
// Sort is stable: entries with equal times keep their relative order.
//
// Every read hands out a copy; every change goes through the operations
// below. Copying and comparison cover the entries only, never the
// PersistentObject base. The table is stored as one field, "Gradient
// Array": the entry count followed by each entry as a nested object.
//
// Building a table by AddTableEntry in any time order, NaN times included,
// costs far less than the quadratic insertion sort it behaves like: added
// rows are moved into place only when the table is next read by index, and
// every result is identical to sorting after every add. A table of unknown
// order (loaded, or grown by SetSize) is checked or sorted once, at the next
// search or add.
//
// Not thread-safe: the reading operations (non-const, as the interface has
// always had them) may move rows into place, so only the const ones, copying
// and comparison, may run at the same time as each other.
#ifndef VELMARIS_PUMP_GRADIENT_TABLE_H_
#define VELMARIS_PUMP_GRADIENT_TABLE_H_

#include <cstddef>
#include <vector>

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"
#include "pump/gradient_entry.h"

class VELMARIS_METHOD_API CVelMarisGradientTable : public PersistentObject {
 public:
  CVelMarisGradientTable();
  CVelMarisGradientTable(const CVelMarisGradientTable& other);
  ~CVelMarisGradientTable();

  // Self-assignment leaves the table unchanged.
  CVelMarisGradientTable& operator=(const CVelMarisGradientTable& other);
  // 1 when both hold equal entries in the same order, else 0.
  int operator==(const CVelMarisGradientTable& other) const;

  int GetSize();
  // Sets the count to n, keeping the first entries and appending default
  // ones (time 0.0) behind them; never sorts. n < 0 changes nothing.
  void SetSize(int n);
  // 1 and `out` = the entry at `index` when 0 <= index < count; else 0 and
  // `out` unchanged.
  int GetTableEntry(int index, CVelMarisGradientEntry& out);
  // Lowest index whose time equals `time`, or -1.
  int FindTableEntry(float time);
  // The index FindTableEntry gives and `out` = that entry; -1 and `out`
  // unchanged when there is none. Note: 0 is a found entry.
  int GetTableEntry(float time, CVelMarisGradientEntry& out);
  // Replaces the first row with the entry's time, or appends the entry, then
  // sorts; returns FindTableEntry of the entry's time afterwards (so -1 for
  // a time that is not a number).
  int AddTableEntry(CVelMarisGradientEntry entry);
  // Remove the first entry with exactly that time / the entry at index;
  // later entries move down. 1 when removed, else 0.
  int DeleteTableEntry(float time);
  int DeleteTableEntry(int index);
  // Removes every entry and releases their storage.
  void DeleteAll();
  // Stable insertion-sort order by time, ascending ("strictly greater"
  // moves an entry up).
  void Sort();

  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override;

 private:
  static int ArchiveGradientArray(SecureFile* file, Mode mode,
                                  PersistentObject* object);

  struct Match {
    int m_Index;         // index in time order
    std::size_t m_Slot;  // position in m_Entries
  };
  struct PendingTime {
    float m_Time;
    std::size_t m_Slot;  // position in m_Entries
  };

  std::size_t CountBelow(float time) const;
  bool FindOrdered(float time, Match& match) const;
  std::size_t PendingBelow(float time) const;
  const PendingTime* FindPending(float time) const;
  void AddPending(float time, std::size_t slot);
  bool CheckOrdered();
  void SetRuns(std::vector<std::size_t> nan_slots);
  bool FindEarlier(float time, std::size_t& slot) const;
  void IndexEarlierRuns();
  void AddEarlierLevel(std::size_t first, std::size_t last);
  void ForgetEarlierIndex();
  void Settle();
  std::vector<std::size_t> SettledOrder() const;
  void ForgetOrder();

  std::vector<CVelMarisGradientEntry> m_Entries;

  // Order bookkeeping, neither stored nor compared. While m_Ordered holds,
  // m_Entries[0, m_SortedCount) is as Sort leaves a table: every run of rows
  // between NaN times (at m_NaNSlots) is in non-decreasing time order, the
  // last run starting at m_LastRunStart. Every entry behind m_SortedCount
  // was added by AddTableEntry since: its time is no NaN and equals no other
  // entry's, so its place is its rank in the last run; m_Pending lists those
  // times in sorted blocks of bounded size so that a new time finds its rank
  // quickly, and Settle moves the rows into place before anything reads the
  // table by index. While m_Ordered is false nothing is known, the other
  // members are empty and m_Entries is in table order.
  bool m_Ordered = true;
  std::size_t m_SortedCount = 0;
  std::size_t m_LastRunStart = 0;
  std::vector<std::size_t> m_NaNSlots;
  std::vector<std::vector<PendingTime>> m_Pending;
  // With many NaN times, the rows before the last run by time (ties by
  // position), in sorted levels each more than twice the size of the next,
  // so that a search stays logarithmic however many runs there are. Built
  // when first needed; a closed run joins as a new level.
  bool m_EarlierIndexed = false;
  std::vector<std::vector<PendingTime>> m_EarlierLevels;
};

#endif  // VELMARIS_PUMP_GRADIENT_TABLE_H_
