// Method validation of a method as a lab keeps it (every component edited,
// a timetable of 10, 1 000 and 100 000 rows whose shares add up to 100 %),
// to set beside the load of the same size (BM_ArchiveLoad, BM_DiskLoad).
// The shared sample method gives each row field a value of its own to show
// what a save keeps, and so breaks several rules on every row; validating
// that measures its findings, not the rules, so its timetable is replaced
// by the benchmarks' table of valid rows. Two cases: the method as it is,
// whose run time leaves most rows of the longer tables after the stop time
// (a finding per such row), and the same method with a run time that covers
// every row (the few findings of its other components), so that the cost of
// the rules and the cost of findings show apart.
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "method/method_validator.h"
#include "method/velmaris_method.h"

namespace {

void BM_Validate(benchmark::State& state) {
  CVelMarisMethod method = bench::MethodWithEntries(static_cast<int>(state.range(0)));
  CVelMarisGradientTable table;
  for (const CVelMarisGradientEntry& entry :
       bench::MakeEntries(static_cast<int>(state.range(0)), bench::Order::kAscending)) {
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);
  if (state.range(1) == 1) {
    CVelMarisInitialConditions pump;
    method.GetInitialCons(pump);
    pump.m_RunTime = 1.0e6f;
    method.SetInitialCons(pump);
  }
  const velmaris::MethodValidator validator;
  std::size_t findings = 0;
  for (auto _ : state) {
    const std::vector<velmaris::Finding> found = validator.Validate(method);
    findings = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["findings"] = static_cast<double>(findings);
}

}  // namespace

BENCHMARK(BM_Validate)
    ->ArgsProduct({{10, 1000, 100000}, {0, 1}})
    ->ArgNames({"", "covered"})
    ->Unit(benchmark::kMicrosecond);
