// Method validation of the benchmarks' method (every component edited,
// gradients of 10, 1 000 and 100 000 entries), to set beside the load of
// the same method (BM_ArchiveLoad, BM_DiskLoad). Two cases: the method as
// it is, whose run time of 35.5 min leaves most rows of the longer tables
// after the stop time (a finding per such row), and the same method with a
// run time that covers every row (the few findings of its other
// components), so that the cost of the rules and the cost of findings show
// apart.
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "method/method_validator.h"
#include "method/velmaris_method.h"

namespace {

void BM_Validate(benchmark::State& state) {
  CVelMarisMethod method = bench::MethodWithEntries(static_cast<int>(state.range(0)));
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
