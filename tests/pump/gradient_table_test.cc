/*
 * Checks the gradient table against small cases worked out by hand and against ReferenceTable, a
 * slow model that performs each operation literally. Rows are compared as bits through Rows(),
 * which tells -0.0 from 0.0 and lets NaN times be compared, and the values of an entry are derived
 * from a seed so that rows with equal times can be told apart. Built() makes a table by adding
 * rows, which keeps them in time order, while Loaded() goes through the stored form, which keeps
 * whatever order it is given. The last test drives table and model side by side through long
 * random sequences and stops at the first difference.
 */
#include "pump/gradient_table.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistence/persistent_field.h"
#include "tests/pump/gradient_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using component_test::LoadFromBuffer;
using component_test::LoadFromFile;
using component_test::SaveToBuffer;
using component_test::SaveToFile;
using test_support::ScratchFolder;
using gradient_test::Entry;
using gradient_test::EntryWithFlow;
using gradient_test::Row;
using gradient_test::RowBits;
using gradient_test::StoredTable;

// Equal to nothing, itself included: a row with this time can be stored but is not found by its
// time, and it compares false in a sort.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// An ordinary value to the table: it compares equal to itself and sorts at the end of its run.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The rows of a table, read from a copy so the table itself is not touched.
std::vector<RowBits> Rows(const CVelMarisGradientTable& t) {
  CVelMarisGradientTable copy(t);
  std::vector<RowBits> rows;
  CVelMarisGradientEntry e;
  for (int i = 0; i < copy.GetSize(); ++i) {
    // An expectation, because the assertions of GoogleTest return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(copy.GetTableEntry(i, e), 1);
    rows.push_back(Row(e));
  }
  return rows;
}

// Takes the time from the low 32 bits of the first element of a row. The result is compared as
// floats, so it suits ordinary times only: 0.0 and -0.0 would pass as equal, and a NaN would not
// equal itself.
std::vector<float> Times(const CVelMarisGradientTable& t) {
  std::vector<float> times;
  for (const auto& row : Rows(t)) {
    const std::uint32_t bits = static_cast<std::uint32_t>(row[0]);
    float time;
    std::memcpy(&time, &bits, sizeof time);
    times.push_back(time);
  }
  return times;
}

// The table's operations done the plain way, step by step, on an array with
// an insertion sort: what the fast table must reproduce exactly. Rows are
// held as their time and bits, cheap to copy.
class ReferenceTable {
 public:
  int GetSize() const { return static_cast<int>(m_Rows.size()); }
  // A negative size is ignored. Growing appends default entries at the end and shrinking drops the
  // last rows; neither sorts.
  void SetSize(int n) {
    if (n < 0) return;
    m_Rows.resize(static_cast<std::size_t>(n),
                  Stored(CVelMarisGradientEntry()));
  }
  // Returns 1 or 0 for success, unlike the overload for a time, and leaves `out` alone when the
  // index is out of range.
  int GetTableEntry(int index, RowBits& out) {
    if (index < 0 || index >= GetSize()) return 0;
    out = m_Rows[static_cast<std::size_t>(index)].bits;
    return 1;
  }
  // The first match from the front wins, which matters for loaded tables that repeat a time. The
  // comparison makes -0.0 find 0.0 and never finds a NaN.
  int FindTableEntry(float time) {
    for (int i = 0; i < GetSize(); ++i) {
      if (m_Rows[static_cast<std::size_t>(i)].time == time) return i;
    }
    return -1;
  }
  // Returns the index or -1, so a result of 0 means found in the first row, not failure.
  int GetTableEntry(float time, RowBits& out) {
    const int i = FindTableEntry(time);
    if (i == -1) return -1;
    out = m_Rows[static_cast<std::size_t>(i)].bits;
    return i;
  }
  // A match is overwritten whole, time included, so adding -0.0 over 0.0 changes the stored bits.
  // The sort runs after an update as well, so adding to a table loaded out of order puts all of it
  // in order. The index is searched again because the sort may move the row; for a NaN that search
  // gives -1 although the row was appended.
  int AddTableEntry(const CVelMarisGradientEntry& entry) {
    const StoredRow row = Stored(entry);
    const int i = FindTableEntry(row.time);
    if (i == -1) {
      m_Rows.push_back(row);
    } else {
      m_Rows[static_cast<std::size_t>(i)] = row;
    }
    Sort();
    return FindTableEntry(row.time);
  }
  int DeleteTableEntry(float time) {
    const int i = FindTableEntry(time);
    if (i == -1) return 0;
    // `i` is an int, which selects the overload for an index; passing the time again would
    // recurse.
    return DeleteTableEntry(i);
  }
  int DeleteTableEntry(int index) {
    if (index < 0 || index >= GetSize()) return 0;
    m_Rows.erase(m_Rows.begin() + index);
    return 1;
  }
  void DeleteAll() { m_Rows.clear(); }
  // An insertion sort whose exact comparisons define the expected order. Equal times are not
  // greater than each other, so they keep their order. Comparing with a NaN is false, so a NaN
  // stays where it is and no row moves past it: 5, 4, NaN, 1, 0.5 becomes 4, 5, NaN, 0.5, 1, each
  // run sorted on its own.
  void Sort() {
    for (std::size_t i = 1; i < m_Rows.size(); ++i) {
      // Copied out first, because the shifts below overwrite this slot.
      const StoredRow copy = m_Rows[i];
      std::size_t j = i;
      while (j > 0 && m_Rows[j - 1].time > copy.time) {
        m_Rows[j] = m_Rows[j - 1];
        --j;
      }
      m_Rows[j] = copy;
    }
  }
  std::vector<RowBits> Rows() const {
    std::vector<RowBits> rows;
    for (const auto& row : m_Rows) rows.push_back(row.bits);
    return rows;
  }
  // A stored table loads in its stored order.
  void Load(const std::vector<CVelMarisGradientEntry>& rows) {
    m_Rows.clear();
    for (const auto& row : rows) m_Rows.push_back(Stored(row));
  }

 private:
  // The time is kept as a float beside the bits, so that searching and sorting use float
  // comparison while results are compared bit by bit.
  struct StoredRow {
    float time;
    RowBits bits;
  };
  static StoredRow Stored(CVelMarisGradientEntry e) {
    return {e.Time(), Row(e)};
  }
  std::vector<StoredRow> m_Rows;
};

// Seeds count from 1 in the order of adding, not of time: Built({3, 1, 2}) gives the row at 3 seed
// 1 and the row at 1 seed 2. Tests that build matching entries by hand rely on this.
CVelMarisGradientTable Built(const std::vector<float>& times) {
  CVelMarisGradientTable table;
  int seed = 1;
  for (float time : times) table.AddTableEntry(Entry(time, seed++));
  return table;
}

// A table holding `rows` in exactly that order, as loading leaves it.
CVelMarisGradientTable Loaded(const std::vector<CVelMarisGradientEntry>& rows) {
  CVelMarisGradientTable table;
  EXPECT_EQ(
      LoadFromBuffer(StoredTable(rows, static_cast<std::int32_t>(rows.size())),
                     table),
      1)
      << table.LastError().ToString();
  return table;
}

// Seeds are the positions, from 0, so rows that share a time still differ in their values.
std::vector<CVelMarisGradientEntry> RowsAt(const std::vector<float>& times) {
  std::vector<CVelMarisGradientEntry> rows;
  for (std::size_t i = 0; i < times.size(); ++i) {
    rows.push_back(Entry(times[i], static_cast<int>(i)));
  }
  return rows;
}

TEST(GradientTableTest, EmptyTable) {
  CVelMarisGradientTable table;
  // Filled with values of its own, so the comparison at the end shows that failed reads left it
  // untouched.
  CVelMarisGradientEntry out = Entry(3.0f, 4);
  const auto before = Row(out);
  EXPECT_EQ(table.GetSize(), 0);
  for (float time : {0.0f, -0.0f, 1.0f, kNaN, kInf}) {
    EXPECT_EQ(table.FindTableEntry(time), -1) << time;
    EXPECT_EQ(table.GetTableEntry(time, out), -1) << time;
    EXPECT_EQ(table.DeleteTableEntry(time), 0) << time;
  }
  // The integer 0 selects the overload for an index, whose failure is 0, where the one for a time
  // returns -1.
  EXPECT_EQ(table.GetTableEntry(0, out), 0);
  EXPECT_EQ(table.DeleteTableEntry(0), 0);
  EXPECT_EQ(Row(out), before);
  table.Sort();
  EXPECT_EQ(table.GetSize(), 0);
  CVelMarisGradientTable other;
  EXPECT_EQ(table == other, 1);
}

TEST(GradientTableTest, AddKeepsTimeOrderAndReturnsTheNewIndex) {
  CVelMarisGradientTable table;
  EXPECT_EQ(table.AddTableEntry(Entry(5.0f)), 0);
  EXPECT_EQ(table.AddTableEntry(Entry(1.0f)), 0);
  EXPECT_EQ(table.AddTableEntry(Entry(3.0f)), 1);
  EXPECT_EQ(Times(table), (std::vector<float>{1.0f, 3.0f, 5.0f}));

  // An existing time updates its row: same count, the new values, its index.
  CVelMarisGradientEntry update = Entry(3.0f, 42);
  EXPECT_EQ(table.AddTableEntry(update), 1);
  EXPECT_EQ(table.GetSize(), 3);
  CVelMarisGradientEntry out;
  EXPECT_EQ(table.GetTableEntry(1, out), 1);
  EXPECT_EQ(Row(out), Row(update));
  EXPECT_EQ(table.GetTableEntry(3.0f, out), 1);
  EXPECT_EQ(table.GetTableEntry(1.0f, out), 0);  // found at index 0
  EXPECT_EQ(table.GetTableEntry(2.0f, out), -1);

  // -0.0 finds 0.0 and updates it; a NaN is appended and never found.
  EXPECT_EQ(table.AddTableEntry(Entry(0.0f, 7)), 0);
  // Still index 0 and still four rows: -0.0 equals 0.0, so this is an update and not an insertion.
  EXPECT_EQ(table.AddTableEntry(Entry(-0.0f, 8)), 0);
  EXPECT_EQ(table.GetSize(), 4);
  // The row is appended, as the size shows, but its index cannot be found by time, hence -1.
  EXPECT_EQ(table.AddTableEntry(Entry(kNaN, 9)), -1);
  EXPECT_EQ(table.GetSize(), 5);
  EXPECT_EQ(table.AddTableEntry(Entry(kNaN, 10)), -1);
  EXPECT_EQ(table.GetSize(), 6);
  // Times added behind a NaN stay behind it.
  EXPECT_EQ(table.AddTableEntry(Entry(2.0f, 11)), 6);
  EXPECT_EQ(table.FindTableEntry(2.0f), 6);
  EXPECT_EQ(table.AddTableEntry(Entry(1.0f, 12)), 1);  // an update
}

TEST(GradientTableTest, SetSizeKeepsRowsAndNeverSorts) {
  CVelMarisGradientTable table;
  table.SetSize(3);
  EXPECT_EQ(table.GetSize(), 3);
  CVelMarisGradientEntry fresh;
  for (const auto& row : Rows(table)) EXPECT_EQ(row, Row(fresh));
  // A fresh entry has time 0, so all three rows match and the first is returned.
  EXPECT_EQ(table.FindTableEntry(0.0f), 0);
  // Updates the first of three rows with equal times; the sort that follows keeps it in front.
  EXPECT_EQ(table.AddTableEntry(Entry(0.0f, 5)), 0);
  EXPECT_EQ(table.GetSize(), 3);
  const auto added = Rows(table);
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added[0], Row(Entry(0.0f, 5)));
  EXPECT_EQ(table.DeleteTableEntry(0.0f), 1);
  EXPECT_EQ(table.GetSize(), 2);
  // Only the first match is deleted, although the other two rows have the same time.
  EXPECT_EQ(Rows(table), (std::vector<RowBits>{Row(fresh), Row(fresh)}));

  CVelMarisGradientTable two = Built({2.0f, 1.0f});
  const auto first_two = Rows(two);
  ASSERT_EQ(first_two.size(), 2u);
  // The three new rows have time 0, which would sort before 1 and 2, so finding them at the end
  // proves that growing does not sort.
  two.SetSize(5);
  auto rows = Rows(two);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], first_two[0]);
  EXPECT_EQ(rows[1], first_two[1]);
  for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(rows[i], Row(fresh));
  two.SetSize(1);
  EXPECT_EQ(Rows(two), (std::vector<RowBits>{first_two[0]}));
  two.SetSize(-1);
  EXPECT_EQ(two.GetSize(), 1);
  two.SetSize(0);
  EXPECT_EQ(two.GetSize(), 0);
}

TEST(GradientTableTest, DeleteByIndexAndByTime) {
  CVelMarisGradientTable table = Built({1.0f, 2.0f, 3.0f, 4.0f});
  const int count = table.GetSize();
  EXPECT_EQ(table.DeleteTableEntry(-1), 0);
  // The size itself is the first index out of range.
  EXPECT_EQ(table.DeleteTableEntry(count), 0);
  EXPECT_EQ(table.DeleteTableEntry(count - 1), 1);
  EXPECT_EQ(Times(table), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(table.DeleteTableEntry(0), 1);
  EXPECT_EQ(Times(table), (std::vector<float>{2.0f, 3.0f}));
  EXPECT_EQ(table.DeleteTableEntry(2.5f), 0);
  // No row has time 0, so nothing goes; taken as an index, 0 would have removed the first row.
  EXPECT_EQ(table.DeleteTableEntry(-0.0f), 0);
  EXPECT_EQ(table.DeleteTableEntry(3.0f), 1);
  EXPECT_EQ(Times(table), (std::vector<float>{2.0f}));
  table.DeleteAll();
  EXPECT_EQ(table.GetSize(), 0);
}

TEST(GradientTableTest, LoadedTableKeepsItsOrderUntilSorted) {
  const auto rows = RowsAt({2.0f, 1.0f, 2.0f});
  CVelMarisGradientTable table = Loaded(rows);
  std::vector<RowBits> stored;
  for (const auto& row : rows) stored.push_back(Row(row));
  EXPECT_EQ(Rows(table), stored);
  // Searches the stored order as it stands and returns the first of the two rows at 2.0.
  EXPECT_EQ(table.FindTableEntry(2.0f), 0);

  // Entries at 2.0 (flow 1.0), 1.0 and 2.0 (flow 2.0) sort to 1.0, then the
  // two 2.0 rows in their loaded order.
  CVelMarisGradientTable flows =
      Loaded({EntryWithFlow(2.0f, 1.0f), EntryWithFlow(1.0f, 0.5f),
              EntryWithFlow(2.0f, 2.0f)});
  flows.Sort();
  EXPECT_EQ(Rows(flows),
            (std::vector<RowBits>{Row(EntryWithFlow(1.0f, 0.5f)),
                                  Row(EntryWithFlow(2.0f, 1.0f)),
                                  Row(EntryWithFlow(2.0f, 2.0f))}));
}

TEST(GradientTableTest, SortIsStableWithExactComparisons) {
  struct Case {
    const char* what;
    std::vector<float> times;
    std::vector<int> expected;  // original positions, in sorted order
  };
  // In {3, NaN, 2, 1} the 1 moves ahead of the 2 but stops at the NaN, and the 3 stays in front of
  // it, which gives positions 0, 1, 3, 2. In {0.0, -0.0, -1, 0.0} only the -1 moves, since the
  // zeros are equal to one another.
  const std::vector<Case> cases = {
      {"equal times keep their order", {2.0f, 1.0f, 2.0f}, {1, 0, 2}},
      {"0.0 and -0.0 are equal", {0.0f, -0.0f, -1.0f, 0.0f}, {2, 0, 1, 3}},
      {"a NaN holds its place", {3.0f, kNaN, 2.0f, 1.0f}, {0, 1, 3, 2}},
      {"a leading NaN", {kNaN, 2.0f, 1.0f}, {0, 2, 1}},
      {"two NaNs", {5.0f, 4.0f, kNaN, kNaN, 1.0f, 0.5f}, {1, 0, 2, 3, 5, 4}},
      {"infinities", {kInf, -kInf, 0.0f}, {1, 2, 0}},
      {"already sorted", {1.0f, 2.0f, 3.0f}, {0, 1, 2}},
      {"one entry", {7.0f}, {0}},
  };
  for (const Case& c : cases) {
    const auto rows = RowsAt(c.times);
    CVelMarisGradientTable table = Loaded(rows);
    table.Sort();
    std::vector<RowBits> expected;
    for (int i : c.expected)
      expected.push_back(Row(rows[static_cast<std::size_t>(i)]));
    EXPECT_EQ(Rows(table), expected) << c.what;
    // Sorting again changes nothing.
    table.Sort();
    EXPECT_EQ(Rows(table), expected) << c.what;
  }
}

// Loaded tables may hold a time many times over, in several runs between
// NaN times: every search finds its first row, however many runs there are.
TEST(GradientTableTest, RepeatedTimesAcrossManyRuns) {
  std::vector<CVelMarisGradientEntry> rows;
  for (int run = 0; run < 7; ++run) {
    if (run > 0) rows.push_back(Entry(kNaN, 1000 + run));
    for (int i = 0; i < 24; ++i) {
      // The integer division gives the times 0 to 3, six rows each, so each run is sorted and
      // repeats the times of the others.
      rows.push_back(Entry(static_cast<float>(i / 6), run * 100 + i));
    }
  }
  CVelMarisGradientTable table = Loaded(rows);
  ReferenceTable reference;
  reference.Load(rows);
  int serial = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string where = "round " + std::to_string(round);
    // Goes through 0 to 4. No loaded row is at 4, so that time first has to be added, behind the
    // last NaN.
    const float time = static_cast<float>(round % 5);
    if (round % 7 == 0) {
      // Closes the last run, whose times the earlier runs hold too.
      const CVelMarisGradientEntry nan = Entry(kNaN, 9000 + round);
      ASSERT_EQ(table.AddTableEntry(nan), reference.AddTableEntry(nan));
    }
    ASSERT_EQ(table.FindTableEntry(time), reference.FindTableEntry(time))
        << where;
    const CVelMarisGradientEntry update = Entry(time, 5000 + ++serial);
    ASSERT_EQ(table.AddTableEntry(update), reference.AddTableEntry(update))
        << where;
    CVelMarisGradientEntry out;
    RowBits expected = Row(out);
    ASSERT_EQ(table.GetTableEntry(time, out),
              reference.GetTableEntry(time, expected))
        << where;
    ASSERT_EQ(Row(out), expected) << where;
    // Each time comes up in 12 of the 60 rounds and is deleted in 8 of them. A run starts with
    // only six rows per time, so the first match for 0 to 3 moves on from the first run to a later
    // one.
    if (round % 3 != 2) {
      ASSERT_EQ(table.DeleteTableEntry(time), reference.DeleteTableEntry(time))
          << where;
    }
    ASSERT_EQ(Rows(table), reference.Rows()) << where;
  }
}

TEST(GradientTableTest, CopyAssignAndCompare) {
  CVelMarisGradientTable a = Built({1.0f, 2.0f, 3.0f});
  CVelMarisGradientTable copy(a);
  EXPECT_EQ(copy == a, 1);
  // Longer than the table assigned to it, so rows left over from before would show in the count.
  CVelMarisGradientTable assigned = Built({9.0f, 8.0f, 7.0f, 6.0f, 5.0f});
  assigned = a;
  EXPECT_EQ(assigned == a, 1);
  EXPECT_EQ(assigned.GetSize(), 3);
  const CVelMarisGradientTable& same = assigned;
  // Assigning a table to itself, through a reference, must leave its rows in place.
  assigned = same;
  EXPECT_EQ(assigned == a, 1);

  // Copies are independent.
  copy.AddTableEntry(Entry(2.0f, 99));
  // Only the values at 2.0 differ, not the times, so equality has to look at whole rows.
  EXPECT_EQ(copy == a, 0);
  EXPECT_EQ(Rows(a), Rows(Built({1.0f, 2.0f, 3.0f})));

  // Differing counts, differing rows, differing order.
  EXPECT_EQ(Built({1.0f, 2.0f}) == a, 0);
  CVelMarisGradientTable reversed = Loaded(RowsAt({3.0f, 2.0f, 1.0f}));
  CVelMarisGradientTable forward = Loaded(RowsAt({3.0f, 2.0f, 1.0f}));
  forward.Sort();
  // The same rows in another order are not equal; sorting the second table makes them so.
  EXPECT_EQ(reversed == forward, 0);
  reversed.Sort();
  EXPECT_EQ(reversed == forward, 1);

  // Rows added out of order compare in time order, against a table of
  // unknown order as well.
  CVelMarisGradientTable added = Built({3.0f, 1.0f, 2.0f});
  // The seeds repeat what Built() gave each time: 1.0 was added second, 2.0 third and 3.0 first.
  CVelMarisGradientTable in_order =
      Loaded({Entry(1.0f, 2), Entry(2.0f, 3), Entry(3.0f, 1)});
  EXPECT_EQ(added == in_order, 1);
  EXPECT_EQ(in_order == added, 1);
  CVelMarisGradientTable out_of_order =
      Loaded({Entry(3.0f, 1), Entry(1.0f, 2), Entry(2.0f, 3)});
  EXPECT_EQ(added == out_of_order, 0);
  EXPECT_EQ(out_of_order == added, 0);

  // A row whose time is NaN equals nothing, so neither does its table.
  CVelMarisGradientTable nan = Built({kNaN});
  CVelMarisGradientTable nan_copy(nan);
  // Unequal although the copy holds the same bits, because a NaN time equals nothing.
  EXPECT_EQ(nan == nan_copy, 0);
}

TEST(GradientTableTest, FieldTable) {
  CVelMarisGradientTable table;
  PersistentFieldList fields(4);
  // Starts null and is checked again at the end, which shows that the table installs no handler of
  // its own.
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  table.Fields(fields, handler);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].Name(), "Gradient Array");
  EXPECT_EQ(fields[0].TypeCode(), -2);
  EXPECT_NE(fields[0].Address(), nullptr);
  EXPECT_EQ(handler, nullptr);
}

TEST(GradientTableTest, StoredFormIsTheCountThenEachEntry) {
  struct Case {
    const char* what;
    std::vector<float> times;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one", {4.5f}},
      {"several, -0.0 and a NaN", {-0.0f, 1.0f, 2.5f, kNaN}},
  };
  for (const Case& c : cases) {
    CVelMarisGradientTable table = Built(c.times);
    std::vector<CVelMarisGradientEntry> rows;
    CVelMarisGradientEntry e;
    for (int i = 0; i < table.GetSize(); ++i) {
      table.GetTableEntry(i, e);
      rows.push_back(e);
    }
    // Compared byte for byte, so the sign of -0.0 and the bits of the NaN have to be stored as
    // they are.
    EXPECT_EQ(SaveToBuffer(table),
              StoredTable(rows, static_cast<std::int32_t>(rows.size())))
        << c.what;
  }
}

TEST(GradientTableTest, LoadingReplacesTheRowsInStoredOrder) {
  // Out of order and with a repeated time, so a load that sorted or merged rows would be noticed.
  const auto stored_rows = RowsAt({3.0f, 1.0f, 2.0f, 2.0f});
  const auto stored = StoredTable(stored_rows, 4);
  std::vector<RowBits> expected;
  for (const auto& row : stored_rows) expected.push_back(Row(row));
  // The target starts empty, with fewer rows than the four stored, and with more; in each case
  // none of the old ones may remain.
  for (const std::vector<float>& before :
       {std::vector<float>{}, std::vector<float>{1.0f, 5.0f},
        std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}}) {
    CVelMarisGradientTable target = Built(before);
    ASSERT_EQ(LoadFromBuffer(stored, target), 1)
        << target.LastError().ToString();
    EXPECT_EQ(Rows(target), expected) << before.size();
  }

  // Through a real method file, and back again.
  ScratchFolder folder;
  CVelMarisGradientTable source = Built({0.5f, -0.0f, 10.0f, kInf});
  ASSERT_GT(SaveToFile(source, folder.File("table.vmm")), 0);
  // Holds a row that is not in the file and has to disappear on loading.
  CVelMarisGradientTable from_file = Built({7.0f});
  ASSERT_GT(LoadFromFile(from_file, folder.File("table.vmm")), 0)
      << from_file.LastError().ToString();
  EXPECT_EQ(Rows(from_file), Rows(source));
  // Can be checked with the table's own equality only because no time here is NaN.
  EXPECT_EQ(from_file == source, 1);
}

TEST(GradientTableTest, DamagedStoredCountFailsAndNeverResizes) {
  struct Case {
    const char* what;
    std::int32_t count;
    std::size_t rows;
  };
  // Each case stores `rows` real entries behind a count that claims something else.
  const std::vector<Case> cases = {
      {"negative", -1, 0},
      {"most negative", std::numeric_limits<std::int32_t>::min(), 2},
      {"huge", std::numeric_limits<std::int32_t>::max(), 2},
      {"more than the bytes hold", 1000, 3},
  };
  for (const Case& c : cases) {
    std::vector<CVelMarisGradientEntry> rows;
    for (std::size_t i = 0; i < c.rows; ++i) {
      rows.push_back(Entry(static_cast<float>(i), static_cast<int>(i)));
    }
    CVelMarisGradientTable target = Built({1.0f, 2.0f});
    const auto before = Rows(target);
    EXPECT_EQ(LoadFromBuffer(StoredTable(rows, c.count), target), 0) << c.what;
    EXPECT_EQ(target.LastError().m_Kind, PersistError::Kind::kBadCount)
        << c.what << ": " << target.LastError().ToString();
    EXPECT_NE(target.LastError().m_Field.find("Gradient Array"),
              std::string::npos)
        << target.LastError().ToString();
    // The count is refused before the table is touched, so the old rows are all still there.
    EXPECT_EQ(Rows(target), before) << c.what;
  }

  // Entries stored as empty objects, four bytes each: every row a file
  // claims must be paid for with bytes of its own, or a small file could
  // make the host allocate many times its size.
  {
    std::vector<unsigned char> payload;
    constexpr std::uint32_t kEmpty = 1000;
    gradient_test::PutU32(payload, kEmpty);
    for (std::uint32_t i = 0; i < kEmpty; ++i) gradient_test::PutU32(payload, 0);
    // The payload is a count of 1000 and 1000 words of zero, 4004 bytes in all, so the count alone
    // does not look out of proportion.
    CVelMarisGradientTable target = Built({1.0f, 2.0f});
    const auto before = Rows(target);
    EXPECT_EQ(LoadFromBuffer(gradient_test::RoutineObject("Gradient Array", payload),
                             target),
              0);
    EXPECT_EQ(target.LastError().m_Kind, PersistError::Kind::kBadCount)
        << target.LastError().ToString();
    EXPECT_EQ(Rows(target), before);
  }

  // A count that the bytes could hold but whose entries are missing fails
  // as a truncation, without a crash.
  CVelMarisGradientTable target;
  EXPECT_EQ(LoadFromBuffer(StoredTable(RowsAt({1.0f, 2.0f}), 3), target), 0);
  EXPECT_TRUE(target.LastError().IsSet());
}

// Random sequences of every operation, over times drawn from a small pool
// that repeats values and holds NaN, -0.0 and infinities, against the plain
// step-by-step table. Rows are compared now and then, from copies, so
// the table also runs long stretches of adds without being read in order.
TEST(GradientTableTest, MatchesThePlainAlgorithmsOnRandomSequences) {
  const std::vector<float> edge_times = {0.0f,  -0.0f, kNaN, kInf,
                                         -kInf, 1.0f,  2.0f, -1.0f};
  struct Mix {
    const char* what;
    int steps;
    int add_weight;  // of 100
    // Comparing all rows reads the table in order, so a large value leaves more steps in between
    // where rows may still be waiting for their place.
    int check_every;
    int pool;         // distinct ordinary times
    bool nan;         // whether NaN is among the times
    int edge_one_in;  // one time in `edge_one_in` is an edge time
  };
  const std::vector<Mix> mixes = {
      {"every operation", 2000, 45, 1, 40, true, 10},
      {"long stretches of adds", 1500, 97, 211, 5000, true, 10},
      {"adds without NaN", 2000, 90, 97, 100000, false, 10},
      {"adds only", 2000, 100, 499, 1000000, false, 10},
      {"many NaN times", 2500, 99, 101, 300, true, 3},
      {"many NaN times among every operation", 2500, 50, 1, 20, true, 3},
  };
  for (const Mix& mix : mixes) {
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
      // The seed makes a failure repeatable with the same standard library; how the distribution
      // below uses the generator may differ between libraries.
      std::mt19937 random(seed);
      // A number from 0 to n - 1, so n must be at least 1.
      auto pick = [&](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
      };
      auto time = [&]() -> float {
        if (pick(mix.edge_one_in) == 0) {
          // The 8 is the size of edge_times and has to follow it.
          float t = edge_times[static_cast<std::size_t>(pick(8))];
          // Only a NaN differs from itself; in mixes without NaN it is replaced by an ordinary
          // time.
          if (!mix.nan && t != t) t = 3.0f;
          return t;
        }
        // Mostly on a coarse grid, so that times repeat; some off it.
        const float grid = static_cast<float>(pick(mix.pool)) * 0.25f - 10.0f;
        // One time in four is stretched by a hundredth, -8 to -8.08 for instance, which takes it
        // off the grid.
        return pick(4) == 0 ? grid * 1.01f : grid;
      };
      CVelMarisGradientTable table;
      ReferenceTable reference;
      int serial = 0;
      for (int step = 0; step < mix.steps; ++step) {
        const std::string where = std::string(mix.what) + ", seed " +
                                  std::to_string(seed) + ", step " +
                                  std::to_string(step);
        // Both outputs start with the same values, so after a miss the comparison shows whether
        // the table wrote to its output.
        CVelMarisGradientEntry out_a = Entry(-5.0f, 77);
        RowBits out_b = Row(out_a);
        // Adds are drawn by weight and the rest is spread evenly over 1 to 10, where 10 falls to
        // the default case. A weight of 100 leaves adds alone.
        const int op = pick(100) < mix.add_weight ? 0 : 1 + pick(10);
        switch (op) {
          case 0: {
            CVelMarisGradientEntry e = Entry(time(), ++serial);
            ASSERT_EQ(table.AddTableEntry(e), reference.AddTableEntry(e))
                << where;
            break;
          }
          case 1: {
            const float t = time();
            ASSERT_EQ(table.FindTableEntry(t), reference.FindTableEntry(t))
                << where;
            break;
          }
          case 2: {
            const float t = time();
            ASSERT_EQ(table.GetTableEntry(t, out_a),
                      reference.GetTableEntry(t, out_b))
                << where;
            ASSERT_EQ(Row(out_a), out_b) << where;
            break;
          }
          case 3: {
            // From -1 to the size itself, one step outside the valid range at either end.
            const int i = pick(reference.GetSize() + 2) - 1;
            ASSERT_EQ(table.GetTableEntry(i, out_a),
                      reference.GetTableEntry(i, out_b))
                << where;
            ASSERT_EQ(Row(out_a), out_b) << where;
            break;
          }
          case 4: {
            const float t = time();
            ASSERT_EQ(table.DeleteTableEntry(t), reference.DeleteTableEntry(t))
                << where;
            break;
          }
          case 5: {
            const int i = pick(reference.GetSize() + 2) - 1;
            ASSERT_EQ(table.DeleteTableEntry(i), reference.DeleteTableEntry(i))
                << where;
            break;
          }
          case 6: {
            // From -1, which is ignored, to two more than the present size, so both shrinking and
            // growing occur.
            const int n = pick(reference.GetSize() + 4) - 1;
            table.SetSize(n);
            reference.SetSize(n);
            break;
          }
          case 7:
            table.Sort();
            reference.Sort();
            break;
          case 8: {
            // Stored and loaded into a table that held something else.
            CVelMarisGradientTable loaded = Built({1.5f, 2.5f});
            // The model is left alone here, since storing and loading must not change any row.
            ASSERT_EQ(LoadFromBuffer(SaveToBuffer(table), loaded), 1) << where;
            // The run continues on the loaded table, whose order has to be found out afresh.
            table = loaded;
            break;
          }
          case 9: {
            // Copies and loaded tables compare equal to the table, unless a
            // NaN time (equal to nothing) is among the rows.
            bool has_nan = false;
            for (const auto& row : reference.Rows()) {
              // With the sign bit masked off, anything above the pattern of infinity, 0x7F800000,
              // is a NaN.
              has_nan = has_nan || (row[0] & 0x7FFFFFFF) > 0x7F800000;
            }
            CVelMarisGradientTable copy(table);
            CVelMarisGradientTable loaded;
            ASSERT_EQ(LoadFromBuffer(SaveToBuffer(copy), loaded), 1) << where;
            ASSERT_EQ(table == loaded, has_nan ? 0 : 1) << where;
            ASSERT_EQ(loaded == table, has_nan ? 0 : 1) << where;
            ASSERT_EQ(copy == table, has_nan ? 0 : 1) << where;
            // Continues on the copy, so whatever a copy fails to carry over shows in the steps
            // that follow.
            table = copy;
            break;
          }
          default:
            // Emptying is made rare, one in twenty of these draws, so that the tables have time to
            // grow.
            if (pick(20) == 0) {
              table.DeleteAll();
              reference.DeleteAll();
            }
            break;
        }
        ASSERT_EQ(table.GetSize(), reference.GetSize()) << where;
        // The last step is compared whatever the interval, so no run ends unchecked.
        if (step % mix.check_every == 0 || step + 1 == mix.steps) {
          ASSERT_EQ(Rows(table), reference.Rows()) << where;
        }
      }
    }
  }
}

}  // namespace
