// The benchmark program: configures the whole line in memory, then runs the
// cases chosen on the command line (Google Benchmark's flags).
#include <cstdio>
#include <exception>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"

int main(int argc, char** argv) {
  bench::ConfigureWholeLine();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    // A setup step that cannot go on (no scratch folder, a method that does
    // not save) ends the run with its reason.
    std::fprintf(stderr, "velmaris_bench: %s\n", e.what());
    benchmark::Shutdown();
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
