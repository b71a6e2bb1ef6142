// A whole method saved and loaded in memory and on disk, printed as a
// report and exported, with gradients of 10 (a typical method), 1 000 and
// 100 000 entries.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_fixture.h"
#include "host/persistence/crc32c.h"
#include "host/persistence/secure_archive.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "method/velmaris_method.h"

namespace {

// The case's only argument, the number of gradient entries, as set by Sizes.
int Count(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}

// In memory the caller owns the envelope; the checksum is summed here as
// the file envelope sums it, so that the in-memory figures carry the same
// integrity check as a file.
void BM_ArchiveSave(benchmark::State& state) {
  CVelMarisMethod method = bench::MethodWithEntries(Count(state));
  std::vector<unsigned char> buffer;
  for (auto _ : state) {
    // clear keeps the vector's capacity, so passes after the first need not pay for growing the
    // buffer again.
    buffer.clear();
    SecureArchive archive(buffer, kModeSave);
    method.Serialize(archive);
    benchmark::DoNotOptimize(
        velmaris::crc32c::Value(buffer.data(), buffer.size()));
  }
  // Compares the last pass with the shared archived bytes after the loop, where the comparison is
  // not timed.
  if (buffer != bench::ArchivedMethod(Count(state))) {
    state.SkipWithError("saved bytes differ between runs");
  }
  bench::ReportBytes(state, buffer.size());
}

void BM_ArchiveLoad(benchmark::State& state) {
  std::vector<unsigned char> buffer = bench::ArchivedMethod(Count(state));
  // Summed once before the timing starts; each pass sums again and compares, so the figure holds
  // one checksum per load.
  const std::uint32_t checksum =
      velmaris::crc32c::Value(buffer.data(), buffer.size());
  // One method takes every load, so from the second pass on a load replaces contents already
  // there, and construction stays out of the figure.
  CVelMarisMethod method;
  for (auto _ : state) {
    if (velmaris::crc32c::Value(buffer.data(), buffer.size()) != checksum) {
      state.SkipWithError("checksum changed");
      break;
    }
    SecureArchive archive(buffer, kModeLoad);
    method.Serialize(archive);
  }
  // Checked once, untimed: without it a load that dropped data would merely look fast.
  if (!(method == bench::MethodWithEntries(Count(state)))) {
    state.SkipWithError("loaded method differs from the saved one");
  }
  bench::ReportBytes(state, buffer.size());
}

// The whole file's bytes in memory (what Python's to_bytes and from_bytes
// call): header and checksum made and checked, no disk.
void BM_BytesSave(benchmark::State& state) {
  CVelMarisMethod method = bench::MethodWithEntries(Count(state));
  std::vector<unsigned char> bytes;
  for (auto _ : state) {
    // Emptied each pass so that the final comparison sees the output of a single save.
    bytes.clear();
    if (method.PutMethodToBytes(bytes) != 1) {
      state.SkipWithError("cannot save to bytes");
      break;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  if (bytes != bench::MethodFileBytes(Count(state))) {
    state.SkipWithError("the bytes differ from the file's");
  }
  bench::ReportBytes(state, bytes.size());
}

void BM_BytesLoad(benchmark::State& state) {
  // A reference to the bytes kept for the whole run, so a large method file is not copied for this
  // case.
  const std::vector<unsigned char>& bytes = bench::MethodFileBytes(Count(state));
  CVelMarisMethod method;
  for (auto _ : state) {
    if (method.GetMethodFromBytes(bytes.data(), bytes.size()) != 1) {
      state.SkipWithError("cannot load from bytes");
      break;
    }
  }
  if (!(method == bench::MethodWithEntries(Count(state)))) {
    state.SkipWithError("loaded method differs from the saved one");
  }
  bench::ReportBytes(state, bytes.size());
}

// A new method made from the bytes each time, as Python's from_bytes makes
// one: the method's construction (which reads the configuration) and its
// end are in the figure.
void BM_BytesLoadNew(benchmark::State& state) {
  const std::vector<unsigned char>& bytes = bench::MethodFileBytes(Count(state));
  for (auto _ : state) {
    // Declared inside the loop, unlike in BM_BytesLoad, so that the constructor and destructor run
    // once per pass; the difference between the two cases is their cost.
    CVelMarisMethod method;
    if (method.GetMethodFromBytes(bytes.data(), bytes.size()) != 1) {
      state.SkipWithError("cannot load from bytes");
      break;
    }
    benchmark::DoNotOptimize(method);
  }
  bench::ReportBytes(state, bytes.size());
}

void BM_DiskSave(benchmark::State& state) {
  CVelMarisMethod method = bench::MethodWithEntries(Count(state));
  // Each pass saves to the same path, so from the second on the save meets a file that already
  // exists.
  const std::string path = bench::ScratchFile("method.vmm");
  for (auto _ : state) {
    if (method.PutMethodToDiskFile(path) != 1) {
      state.SkipWithError(("cannot save " + path).c_str());
      break;
    }
  }
  // The size comes from the shared file bytes; the file just written is not read back.
  bench::ReportBytes(state, bench::MethodFileBytes(Count(state)).size());
}

void BM_DiskLoad(benchmark::State& state) {
  const std::string path = bench::ScratchFile("load.vmm");
  // The file is written from a separate method before the timing, so the comparison at the end
  // tests what the load put into the other, newly made one.
  CVelMarisMethod source = bench::MethodWithEntries(Count(state));
  if (source.PutMethodToDiskFile(path) != 1) {
    state.SkipWithError(("cannot save " + path).c_str());
    return;
  }
  CVelMarisMethod method;
  // Nothing here empties the system's file cache, so the passes can be served from memory and the
  // figure need not include a read from the device.
  for (auto _ : state) {
    if (method.GetMethodFromDiskFile(path) != 1) {
      state.SkipWithError(("cannot load " + path).c_str());
      break;
    }
  }
  if (!(method == bench::MethodWithEntries(Count(state)))) {
    state.SkipWithError("loaded method differs from the saved one");
  }
  bench::ReportBytes(state, bench::MethodFileBytes(Count(state)).size());
}

void BM_Report(benchmark::State& state) {
  CVelMarisMethod method = bench::MethodWithEntries(Count(state));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new stream each pass; a shared one would keep growing and the byte count would add up over
    // the passes.
    std::ostringstream out;
    {
      // The inner block ends the printer before the text is measured, so that output held until
      // its destructor would be counted too.
      velmaris::TextReportPrinter printer(out);
      method.Print(&printer);
    }
    // str() returns a copy of the text, and that copy is part of the timed pass.
    bytes = out.str().size();
  }
  bench::ReportBytes(state, bytes);
}

void BM_Export(benchmark::State& state) {
  CVelMarisMethod method = bench::MethodWithEntries(Count(state));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The record is made anew each pass, so bytes is the size of one export, not a running sum.
    velmaris::TextExportRecord record;
    method.Print(&record, "ALL");
    bytes = record.Text().size();
  }
  bench::ReportBytes(state, bytes);
}

// Apply calls this once per registered case, which gives them all the same three sizes and makes
// their figures comparable.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_ArchiveSave)->Apply(Sizes);
BENCHMARK(BM_ArchiveLoad)->Apply(Sizes);
BENCHMARK(BM_BytesSave)->Apply(Sizes);
BENCHMARK(BM_BytesLoad)->Apply(Sizes);
BENCHMARK(BM_BytesLoadNew)->Apply(Sizes);
// The disk cases go by wall clock, because time spent waiting for the disk does not show as CPU
// time.
BENCHMARK(BM_DiskSave)->Apply(Sizes)->UseRealTime();
BENCHMARK(BM_DiskLoad)->Apply(Sizes)->UseRealTime();
BENCHMARK(BM_Report)->Apply(Sizes);
BENCHMARK(BM_Export)->Apply(Sizes);
