// Building and searching gradient timetables through the table's own
// operations, the way an editor fills a method row by row.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"

namespace {

// range(0): the entry count; range(1): 0 ascending, 1 random time order.
void BM_AddTableEntry(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bench::Order order =
      state.range(1) == 0 ? bench::Order::kAscending : bench::Order::kRandom;
  const std::vector<CVelMarisGradientEntry> entries =
      bench::MakeEntries(count, order);
  for (auto _ : state) {
    CVelMarisGradientTable table;
    for (const CVelMarisGradientEntry& entry : entries) {
      benchmark::DoNotOptimize(table.AddTableEntry(entry));
    }
    benchmark::DoNotOptimize(table.GetSize());
  }

  // Whatever the order of the adds, the table ends up the same: sorted, one
  // row per time.
  CVelMarisGradientTable built;
  for (const CVelMarisGradientEntry& entry : entries) built.AddTableEntry(entry);
  CVelMarisGradientTable expected;
  for (const CVelMarisGradientEntry& entry :
       bench::MakeEntries(count, bench::Order::kAscending)) {
    expected.AddTableEntry(entry);
  }
  if (!(built == expected)) state.SkipWithError("tables differ by add order");

  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          count);
  bench::ReportBytes(state, entries.size() * bench::kEntryMemberBytes);
  state.SetLabel(order == bench::Order::kAscending ? "ascending" : "random");
}

// One lookup per iteration, of a time chosen at random; one in eight is a
// time the table does not hold.
void BM_FindTableEntry(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CVelMarisGradientTable table = bench::MethodWithEntries(count).GetGradient();
  std::vector<float> times;
  std::mt19937 pick(7u);
  std::uniform_int_distribution<int> index(0, count - 1);
  for (int i = 0; i < 4096; ++i) {
    float time = static_cast<float>(index(pick)) * 0.01f;
    if (i % 8 == 7) time += 0.005f;
    times.push_back(time);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.FindTableEntry(times[next]));
    next = (next + 1) % times.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  bench::ReportBytes(state, bench::kEntryMemberBytes);
}

}  // namespace

BENCHMARK(BM_AddTableEntry)
    ->ArgsProduct({{10, 1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindTableEntry)->Arg(100000);
