// The gradient table when memory runs out in the middle of a change: the
// change either fails and leaves the table as it was, or goes through, and
// either way the table goes on answering exactly as a table freshly loaded
// with its rows. Allocations are made to fail one at a time, each in turn,
// through a replacement of the global allocation functions that does
// nothing unless a test arms it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pump/gradient_table.h"
#include "tests/pump/gradient_test_support.h"

namespace {

// Allocations still to go before the armed failure; negative when unarmed.
thread_local long t_allocations_before_failure = -1;
thread_local bool t_failure_fired = false;

void* Allocate(std::size_t size) {
  if (t_allocations_before_failure == 0) {
    t_allocations_before_failure = -1;
    t_failure_fired = true;
    throw std::bad_alloc();
  }
  if (t_allocations_before_failure > 0) --t_allocations_before_failure;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

using gradient_test::Entry;
using gradient_test::Row;
using gradient_test::RowBits;
using gradient_test::StoredTable;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs `operation` with its n-th allocation (from 1) made to fail. Returns
// whether that allocation was reached; `threw` tells whether the failure
// came out of the operation.
bool RunWithFailedAllocation(long n, const std::function<void()>& operation,
                             bool& threw) {
  threw = false;
  t_failure_fired = false;
  t_allocations_before_failure = n - 1;
  try {
    operation();
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  t_allocations_before_failure = -1;
  return t_failure_fired;
}

// Whether the replacement allocation functions are the ones in use, for
// direct calls and for the containers alike: a memory checker that brings
// its own makes the failures impossible, and the test pointless.
bool FailuresCanBeInjected() {
  // Valgrind takes over some of the calls only, so no probe can tell.
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, "vgpreload") != nullptr) {
    return false;
  }
  bool threw = false;
  void* volatile probe = nullptr;
  const bool direct = RunWithFailedAllocation(
      1, [&] { probe = ::operator new(16); }, threw);
  if (!direct || !threw || probe != nullptr) return false;
  std::vector<int> numbers;
  return RunWithFailedAllocation(1, [&] { numbers.reserve(100); }, threw) &&
         threw && numbers.capacity() == 0;
}

std::vector<CVelMarisGradientEntry> EntriesOf(const CVelMarisGradientTable& t) {
  CVelMarisGradientTable copy(t);
  std::vector<CVelMarisGradientEntry> entries;
  CVelMarisGradientEntry e;
  for (int i = 0; i < copy.GetSize(); ++i) {
    copy.GetTableEntry(i, e);
    entries.push_back(e);
  }
  return entries;
}

std::vector<RowBits> RowsOf(const CVelMarisGradientTable& t) {
  std::vector<RowBits> rows;
  for (const auto& e : EntriesOf(t)) rows.push_back(Row(e));
  return rows;
}

// `t` goes on exactly as a table loaded with its rows, whose order nothing
// is known of.
void ExpectConsistent(CVelMarisGradientTable t, const std::string& where) {
  CVelMarisGradientTable plain;
  const auto entries = EntriesOf(t);
  ASSERT_EQ(
      component_test::LoadFromBuffer(
          StoredTable(entries, static_cast<std::int32_t>(entries.size())),
          plain),
      1)
      << where;
  int seed = 500;
  for (float time : {-1.0e9f, 1.5f, 2.0f, 1.0e9f, kNaN, 0.25f, -1.0e9f}) {
    EXPECT_EQ(t.FindTableEntry(time), plain.FindTableEntry(time))
        << where << ", find " << time;
    const CVelMarisGradientEntry e = Entry(time, ++seed);
    EXPECT_EQ(t.AddTableEntry(e), plain.AddTableEntry(e))
        << where << ", add " << time;
  }
  EXPECT_EQ(t.DeleteTableEntry(1.5f), plain.DeleteTableEntry(1.5f)) << where;
  EXPECT_EQ(RowsOf(t), RowsOf(plain)) << where;
}

CVelMarisGradientTable Built(const std::vector<float>& times) {
  CVelMarisGradientTable table;
  int seed = 1;
  for (float time : times) table.AddTableEntry(Entry(time, seed++));
  return table;
}

// Rows added after the last one, to wait for their place: `count` of them.
CVelMarisGradientTable WithWaitingRows(int count) {
  CVelMarisGradientTable table = Built({1.0e6f});
  for (int i = 0; i < count; ++i) {
    table.AddTableEntry(Entry(1000.0f - static_cast<float>(i), i));
  }
  return table;
}

// Six runs between NaN times, searched through an index of the earlier runs.
CVelMarisGradientTable ManyRuns() {
  CVelMarisGradientTable table = Built(
      {1.0f, kNaN, 2.0f, kNaN, 3.0f, kNaN, 4.0f, kNaN, 5.0f, kNaN, 6.0f});
  table.FindTableEntry(3.0f);
  return table;
}

TEST(GradientTableMemoryTest, FailedAllocationsLeaveATableThatStillWorks) {
  if (!FailuresCanBeInjected()) {
    GTEST_SKIP() << "allocation functions replaced by the environment";
  }
  struct Case {
    const char* what;
    std::function<CVelMarisGradientTable()> prepare;
    // The change under test on the prepared table; returns its result.
    std::function<int(CVelMarisGradientTable&)> change;
    // Whether a change that fails leaves the rows as they were.
    bool unchanged_on_failure;
  };
  CVelMarisGradientTable many_runs_waiting = ManyRuns();
  many_runs_waiting.AddTableEntry(Entry(5.5f, 70));
  many_runs_waiting.AddTableEntry(Entry(5.25f, 71));
  // Saved from a copy: saving settles the table it is given.
  CVelMarisGradientTable to_store(many_runs_waiting);
  const std::vector<unsigned char> stored =
      component_test::SaveToBuffer(to_store);
  const std::vector<Case> cases = {
      {"the first row to wait for its place",
       [] { return Built({1.0f, 2.0f, 3.0f}); },
       [](CVelMarisGradientTable& t) { return t.AddTableEntry(Entry(1.5f)); },
       true},
      {"a row that fills a block of waiting rows",
       [] { return WithWaitingRows(1023); },
       [](CVelMarisGradientTable& t) { return t.AddTableEntry(Entry(0.5f)); },
       true},
      {"a NaN time closing a run of an indexed table", [] { return ManyRuns(); },
       [](CVelMarisGradientTable& t) { return t.AddTableEntry(Entry(kNaN)); },
       true},
      {"a row behind the NaN times of an indexed table",
       [] { return ManyRuns(); },
       [](CVelMarisGradientTable& t) { return t.AddTableEntry(Entry(0.5f)); },
       true},
      {"waiting rows moved into place",
       [] { return WithWaitingRows(40); },
       [](CVelMarisGradientTable& t) {
         CVelMarisGradientEntry out;
         return t.GetTableEntry(3, out);
       },
       true},
      {"assigning a table with waiting rows and NaN times",
       [] { return WithWaitingRows(5); },
       [&](CVelMarisGradientTable& t) {
         t = many_runs_waiting;
         return 0;
       },
       true},
      {"loading fewer rows than the table holds",
       [] { return WithWaitingRows(40); },
       [&](CVelMarisGradientTable& t) {
         return component_test::LoadFromBuffer(stored, t);
       },
       false},
  };
  for (const Case& c : cases) {
    const CVelMarisGradientTable prepared = c.prepare();
    const std::vector<RowBits> before = RowsOf(prepared);
    CVelMarisGradientTable done(prepared);
    const int result = c.change(done);
    const std::vector<RowBits> after = RowsOf(done);
    long failures = 0;
    for (long n = 1; n < 100000; ++n) {
      const std::string where =
          std::string(c.what) + ", allocation " + std::to_string(n);
      CVelMarisGradientTable t(prepared);
      int got = 0;
      bool threw = false;
      const bool fired = RunWithFailedAllocation(
          n, [&] { got = c.change(t); }, threw);
      if (!fired) break;
      ++failures;
      if (!threw) {
        EXPECT_EQ(got, result) << where;
        EXPECT_EQ(RowsOf(t), after) << where;
      } else if (c.unchanged_on_failure) {
        EXPECT_EQ(RowsOf(t), before) << where;
      }
      ExpectConsistent(t, where);
    }
    // Otherwise the case reached no allocation and proved nothing.
    EXPECT_GT(failures, 0) << c.what;
  }
}

}  // namespace
