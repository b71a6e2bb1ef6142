// The pictures of a method beside its text report (BM_Report in
// method_bench.cc, in the same run): the SVG of the gradient profile and the
// HTML report page, with gradients of 10, 1 000 and 100 000 entries. The
// "bytes" counter is the size of what was drawn: the SVG's stays bounded
// however many entries there are.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "render/pictures.h"

namespace {

void BM_PlotSvg(benchmark::State& state) {
  const CVelMarisMethod& method = bench::MethodWithEntries(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string svg = velmaris::MethodSvg(method);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  bench::ReportBytes(state, bytes);
}

void BM_ReportHtml(benchmark::State& state) {
  const CVelMarisMethod& method = bench::MethodWithEntries(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string html = velmaris::MethodHtml(method);
    bytes = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  bench::ReportBytes(state, bytes);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_PlotSvg)->Apply(Sizes);
BENCHMARK(BM_ReportHtml)->Apply(Sizes);
