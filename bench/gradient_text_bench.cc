// The timetable as a text table: writing it (gradient export) and reading
// it back into a table through the table's own add (gradient import), with
// timetables of 10, 1 000 and 100 000 entries. The "bytes" counter is the
// size of the table text.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "pump/gradient_table.h"
#include "pump/gradient_table_reader.h"
#include "pump/gradient_table_writer.h"

using velmaris::CVelMarisGradientTableReader;
using velmaris::CVelMarisGradientTableWriter;

namespace {

std::string TableText(int count) {
  CVelMarisGradientTable table = bench::MethodWithEntries(count).GetGradient();
  return CVelMarisGradientTableWriter::Write(
      table, CVelMarisGradientTableWriter::Separator::kTab);
}

void BM_WriteTableText(benchmark::State& state) {
  CVelMarisGradientTable table =
      bench::MethodWithEntries(static_cast<int>(state.range(0))).GetGradient();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = CVelMarisGradientTableWriter::Write(
        table, CVelMarisGradientTableWriter::Separator::kTab);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  bench::ReportBytes(state, bytes);
}

void BM_ReadTableText(benchmark::State& state) {
  const std::string text = TableText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CVelMarisGradientTableReader reader;
    if (!reader.Read(text, CVelMarisGradientTableReader::Options())) {
      state.SkipWithError(reader.Error().c_str());
      break;
    }
    CVelMarisGradientTable table;
    reader.AddTo(table, true);
    benchmark::DoNotOptimize(table.GetSize());
  }
  bench::ReportBytes(state, text.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_WriteTableText)->Apply(Sizes);
BENCHMARK(BM_ReadTableText)->Apply(Sizes);
