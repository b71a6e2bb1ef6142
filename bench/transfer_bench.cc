// Run arithmetic and transfer of a method as a lab keeps it (every
// component edited, a timetable of 10, 1 000 and 100 000 valid rows, a run
// time that covers every row), to set beside the load of the same size
// (BM_ArchiveLoad, BM_DiskLoad): a summary of a 100 000-row method is to
// take less than twice its load.
#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "method/velmaris_method.h"
#include "transfer/method_transfer.h"
#include "transfer/run_summary.h"

namespace {

CVelMarisMethod ValidMethod(int rows) {
  CVelMarisMethod method = bench::MethodWithEntries(rows);
  CVelMarisGradientTable table;
  for (const CVelMarisGradientEntry& entry : bench::MakeEntries(rows, bench::Order::kAscending)) {
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);
  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  pump.m_RunTime = 1.0e6f;
  method.SetInitialCons(pump);
  return method;
}

void BM_Summary(benchmark::State& state) {
  const CVelMarisMethod method = ValidMethod(static_cast<int>(state.range(0)));
  velmaris::SummarySettings settings;
  settings.m_Column = velmaris::Column::Parse("150x4.6/5", "--column");
  double total = 0.0;
  for (auto _ : state) {
    const velmaris::RunSummary summary(method, settings);
    // Kept by a read only: the read-write form of DoNotOptimize clobbers a
    // double held in a general register.
    benchmark::DoNotOptimize(summary.m_TotalVolume);
    total = summary.m_TotalVolume;
  }
  state.counters["ml"] = total;
}

void BM_Transfer(benchmark::State& state) {
  const CVelMarisMethod method = ValidMethod(static_cast<int>(state.range(0)));
  velmaris::TransferSettings settings;
  settings.m_From = velmaris::Column::Parse("150x4.6/5", "--from");
  settings.m_To = velmaris::Column::Parse("100x2.1/2.7spp", "--to");
  CVelMarisMethod out;
  for (auto _ : state) {
    const velmaris::TransferReport report = velmaris::TransferMethod(method, settings, &out);
    benchmark::DoNotOptimize(report.m_Changes.data());
  }
}

}  // namespace

BENCHMARK(BM_Summary)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transfer)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
