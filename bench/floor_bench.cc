// The floors the method cases are measured against: copying the stored
// bytes of a method in memory, summing them, and replacing a file with them
// the cheapest way that still survives a power loss. (The cached read is
// with the peers, peer_bench.cc.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "host/persistence/crc32c.h"

namespace {

// What a byte copy of the archived method costs: no names, no checks.
void BM_MemcpyFloor(benchmark::State& state) {
  const std::vector<unsigned char>& source =
      bench::ArchivedMethod(static_cast<int>(state.range(0)));
  std::vector<unsigned char> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  bench::ReportBytes(state, source.size());
}

// The checksum a method file carries, over the bytes of a file.
void BM_ChecksumFloor(benchmark::State& state) {
  const std::vector<unsigned char>& bytes =
      bench::MethodFileBytes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        velmaris::crc32c::Value(bytes.data(), bytes.size() - 4));
  }
  bench::ReportBytes(state, bytes.size());
}

bool WriteAll(int fd, const unsigned char* data, std::size_t n) {
  while (n > 0) {
    ssize_t written = ::write(fd, data, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

// The bare atomic replacement of a file with the same bytes as a saved
// method, in the same folder: write a temporary, fsync it, rename it over
// the target, fsync the folder. Nothing else: no checks, no permissions,
// no checksum.
bool AtomicWrite(const std::string& folder, const std::string& target,
                 const std::string& temporary,
                 const std::vector<unsigned char>& bytes) {
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) return false;
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  ok = ::fsync(dir) == 0;
  return (::close(dir) == 0) && ok;
}

void BM_AtomicWriteFloor(benchmark::State& state) {
  const std::vector<unsigned char>& bytes =
      bench::MethodFileBytes(static_cast<int>(state.range(0)));
  const std::string& folder = bench::ScratchFolder();
  const std::string target = bench::ScratchFile("floor.vmm");
  const std::string temporary = bench::ScratchFile("floor.vmm.tmp");
  for (auto _ : state) {
    if (!AtomicWrite(folder, target, temporary, bytes)) {
      state.SkipWithError(("cannot replace " + target + ": " +
                           std::strerror(errno)).c_str());
      break;
    }
  }
  bench::ReportBytes(state, bytes.size());
}

}  // namespace

BENCHMARK(BM_MemcpyFloor)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ChecksumFloor)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_AtomicWriteFloor)
    ->Arg(10)->Arg(1000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
