// The peers as their users would use them: protocol buffers and cereal's
// binary archive saving from and loading into plain structs of the same
// values (a fresh message, archive and buffer per call), and the cached-read
// floor of a method file (the file's bytes read from the page cache into a
// buffer of its size). Ours, through our classes, is in method_bench.cc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cereal/archives/binary.hpp>

#include "bench/bench_fixture.h"
#include "bench/cereal_peer.h"
#include "bench/method_peer.pb.h"
#include "bench/plain_method.h"
#include "bench/proto_plain.h"

namespace {

int Count(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}

// Used outside the timed loops, to prepare the input of the load case and to encode its result for
// comparison.
std::string CerealBytes(const bench::PlainMethod& plain) {
  std::ostringstream out;
  {
    cereal::BinaryOutputArchive archive(out);
    // The serialize functions take a non-const reference because they also load; an output archive
    // only reads through it, so the source is unchanged.
    archive(const_cast<bench::PlainMethod&>(plain));
  }
  return out.str();
}

std::string ProtoBytes(const bench::PlainMethod& plain) {
  velmaris_bench::Method peer;
  bench::FillPeer(plain, &peer);
  return peer.SerializeAsString();
}

void BM_ProtoPlainSave(benchmark::State& state) {
  const bench::PlainMethod& plain = bench::PlainMethodWithEntries(Count(state));
  // Lives outside the loop to carry the last size to the report; it stays 0 if no save succeeds.
  std::size_t size = 0;
  for (auto _ : state) {
    // Message and string are created anew in each iteration, so their allocations are part of the
    // figure, unlike in proto_bench.cc, where both are reused.
    velmaris_bench::Method peer;
    bench::FillPeer(plain, &peer);
    std::string bytes;
    if (!peer.SerializeToString(&bytes)) {
      state.SkipWithError("cannot serialise the peer");
      break;
    }
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  bench::ReportBytes(state, size);
}

void BM_ProtoPlainLoad(benchmark::State& state) {
  const bench::PlainMethod& source = bench::PlainMethodWithEntries(Count(state));
  const std::string bytes = ProtoBytes(source);
  bench::PlainMethod loaded;
  for (auto _ : state) {
    velmaris_bench::Method peer;
    if (!peer.ParseFromString(bytes)) {
      state.SkipWithError("cannot parse the peer");
      break;
    }
    bench::PlainMethod plain;
    bench::TakePeer(peer, &plain);
    benchmark::DoNotOptimize(plain.gradient.entries.data());
    // Moving keeps the last result for the check below without copying the entries. The entries of
    // the previous iteration are released here, inside the measured time.
    loaded = std::move(plain);
  }
  // The plain structs have no equality operator, so the loaded values are encoded again and the
  // bytes compared.
  if (ProtoBytes(loaded) != bytes) state.SkipWithError("round trip differs");
  bench::ReportBytes(state, bytes.size());
}

void BM_CerealSave(benchmark::State& state) {
  const bench::PlainMethod& plain = bench::PlainMethodWithEntries(Count(state));
  std::size_t size = 0;
  for (auto _ : state) {
    std::ostringstream out;
    {
      cereal::BinaryOutputArchive archive(out);
      archive(const_cast<bench::PlainMethod&>(plain));
    }
    // str() returns a copy of the stream's contents; that copy is charged to the save.
    const std::string bytes = out.str();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  bench::ReportBytes(state, size);
}

void BM_CerealLoad(benchmark::State& state) {
  const bench::PlainMethod& source = bench::PlainMethodWithEntries(Count(state));
  const std::string bytes = CerealBytes(source);
  bench::PlainMethod loaded;
  for (auto _ : state) {
    // The stream takes its own copy of the bytes, which is likewise part of each measured load.
    std::istringstream in(bytes);
    bench::PlainMethod plain;
    {
      cereal::BinaryInputArchive archive(in);
      archive(plain);
    }
    benchmark::DoNotOptimize(plain.gradient.entries.data());
    loaded = std::move(plain);
  }
  // As in the protocol-buffer case, equality is judged by encoding the last result again.
  if (CerealBytes(loaded) != bytes) state.SkipWithError("round trip differs");
  bench::ReportBytes(state, bytes.size());
}

// A method file read back whole while the page cache holds it: open, size,
// read, close, into a buffer of that size whose pages the process already
// has. What a load cannot beat. (A buffer made anew for each read would
// measure the heap instead: freed and made again, 36 MB came back from the
// heap's own free space in some runs, at 2.5 ms, and fresh from the kernel,
// page by page, in others, at 17 ms.)
void BM_CachedReadFloor(benchmark::State& state) {
  const std::vector<unsigned char>& bytes = bench::MethodFileBytes(Count(state));
  const std::string path = bench::ScratchFile("cached.vmm");
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) !=
                      static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError(("cannot write " + path).c_str());
      if (fd >= 0) ::close(fd);
      return;
    }
    ::close(fd);
  }
  std::vector<unsigned char> buffer(bytes.size());
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 ||
        static_cast<std::size_t>(info.st_size) != buffer.size()) {
      state.SkipWithError(("cannot open " + path).c_str());
      if (fd >= 0) ::close(fd);
      break;
    }
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (done != bytes.size()) {
      state.SkipWithError("short read");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  bench::ReportBytes(state, bytes.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_ProtoPlainSave)->Apply(Sizes);
BENCHMARK(BM_ProtoPlainLoad)->Apply(Sizes);
BENCHMARK(BM_CerealSave)->Apply(Sizes);
BENCHMARK(BM_CerealLoad)->Apply(Sizes);
// Wall-clock time, as for the disk cases of method_bench.cc, so that the figures can be set side
// by side.
BENCHMARK(BM_CachedReadFloor)->Apply(Sizes)->UseRealTime();
