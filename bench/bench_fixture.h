// What every benchmark of the line shares: a configured line, methods and
// gradient entries of a chosen size, their stored bytes, and a scratch
// folder on the disk under test.
//
// Methods are built once per size and kept for the whole run, so that a
// 100 000-entry method costs its construction once. Not thread-safe: the
// benchmarks run on one thread.
#ifndef VELMARIS_BENCH_BENCH_FIXTURE_H_
#define VELMARIS_BENCH_BENCH_FIXTURE_H_

#include <cstddef>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "method/velmaris_method.h"
#include "pump/gradient_entry.h"

namespace bench {

// The bytes of the thirteen members of one gradient entry.
constexpr std::size_t kEntryMemberBytes = 13 * 4;

// Installs a configuration in memory: VelMaris pump, Tavik autosampler, one
// VelMaris UV detector, quaternary gradient. Every print then writes every
// section, as it does on a lab's fully configured line.
void ConfigureWholeLine();

enum class Order { kAscending, kRandom };

// `count` entries with distinct times 0.00, 0.01, ... and varied members,
// ascending or shuffled (always the same shuffle).
std::vector<CVelMarisGradientEntry> MakeEntries(int count, Order order);

// The sample method the tests and fuzz seeds share,
// sample_methods::Edited(count): every component away from its defaults, a
// timetable of `count` rows in time order. Built once per count.
const CVelMarisMethod& MethodWithEntries(int count);

// That method saved through a SecureArchive (no envelope).
const std::vector<unsigned char>& ArchivedMethod(int count);

// That method as a method file on disk: envelope and checksum included.
const std::vector<unsigned char>& MethodFileBytes(int count);

// A folder for the disk cases: a new folder below $VELMARIS_BENCH_DIR when
// set, else below the current one (so that the disk measured is the one
// the run is started on, not a memory file system). Removed at exit.
const std::string& ScratchFolder();
std::string ScratchFile(const std::string& name);

// Reports `bytes` per iteration: as the "bytes" counter and as the
// throughput of the run.
void ReportBytes(benchmark::State& state, std::size_t bytes);

}  // namespace bench

#endif  // VELMARIS_BENCH_BENCH_FIXTURE_H_
