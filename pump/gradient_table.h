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
// The rows and their time order are kept by CVelMarisGradientRows
// (pump/gradient_rows.h): building a table by AddTableEntry in any time
// order costs far less than the quadratic insertion sort it behaves like,
// and every result is identical to sorting after every add. A table of
// unknown order (loaded, or grown by SetSize) is checked or sorted once, at
// the next search or add.
//
// Not thread-safe: the reading operations (non-const, as the interface has
// always had them) may move rows into place, so only the const ones, copying
// and comparison, may run at the same time as each other.
#ifndef VELMARIS_PUMP_GRADIENT_TABLE_H_
#define VELMARIS_PUMP_GRADIENT_TABLE_H_

#include "host/runtime/export.h"
#include "host/persistence/persistent_object.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_rows.h"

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
  // 1 and the entry at `index` becomes a copy of `entry` when 0 <= index <
  // count; else 0 and nothing changes. Never sorts, and never replaces a
  // row of the same time elsewhere: with SetSize it builds a table row by
  // row as written, rows of one time (a step) included.
  int SetTableEntry(int index, const CVelMarisGradientEntry& entry);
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

  velmaris::CVelMarisGradientRows m_Rows;
};

#endif  // VELMARIS_PUMP_GRADIENT_TABLE_H_
