// The benchmark program: configures the whole line in memory, then runs the
// cases chosen on the command line (Google Benchmark's flags).
#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"

int main(int argc, char** argv) {
  bench::ConfigureWholeLine();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
