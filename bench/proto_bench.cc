// The protocol-buffer peer: the same method filled into its message and
// serialised, and parsed and turned back into our classes. The message and
// the output string are reused across iterations, as a careful host would.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "bench/method_peer.pb.h"
#include "bench/proto_peer.h"
#include "method/velmaris_method.h"

namespace {

int Count(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}

void BM_ProtoSave(benchmark::State& state) {
  const CVelMarisMethod& method = bench::MethodWithEntries(Count(state));
  velmaris_bench::Method peer;
  std::string bytes;
  for (auto _ : state) {
    bench::ToPeer(method, &peer);
    bytes.clear();
    if (!peer.SerializeToString(&bytes)) {
      state.SkipWithError("cannot serialise the peer");
      break;
    }
  }
  bench::ReportBytes(state, bytes.size());
}

void BM_ProtoLoad(benchmark::State& state) {
  const CVelMarisMethod& source = bench::MethodWithEntries(Count(state));
  std::string bytes;
  {
    velmaris_bench::Method peer;
    bench::ToPeer(source, &peer);
    peer.SerializeToString(&bytes);
  }
  velmaris_bench::Method peer;
  CVelMarisMethod method;
  for (auto _ : state) {
    if (!peer.ParseFromString(bytes)) {
      state.SkipWithError("cannot parse the peer");
      break;
    }
    bench::FromPeer(peer, &method);
  }
  if (!(method == source)) {
    state.SkipWithError("method differs after the round trip");
  }
  bench::ReportBytes(state, bytes.size());
}

}  // namespace

BENCHMARK(BM_ProtoSave)
    ->Arg(10)->Arg(1000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProtoLoad)
    ->Arg(10)->Arg(1000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
