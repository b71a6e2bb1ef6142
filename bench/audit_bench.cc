// The cost of the audit trail: one `set` of one value through the edit road
// (open, change, commit with a real flush to disk), on a method of 10 and
// of 100 000 timetable rows, without a trail and with one of 20 records,
// in one run. Counters: flushes (file and folder syncs) per edit, and the
// digest's share measured on its own over the same stored body.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "audit/audit_trail.h"
#include "audit/audited_file_edit.h"
#include "audit/method_changes.h"
#include "audit/sha256.h"
#include "bench/bench_fixture.h"
#include "host/persistence/file_io.h"
#include "method/velmaris_method.h"

namespace {

// Passes every call on and counts the calls that wait for the disk.
class SyncCounter : public velmaris::FileIo {
 public:
  explicit SyncCounter(std::shared_ptr<velmaris::FileIo> inner) : m_Inner(std::move(inner)) {}
  using IoResult = velmaris::IoResult;
  using FileHandle = velmaris::FileHandle;

  IoResult OpenRead(const std::string& p, FileHandle* h) override { return m_Inner->OpenRead(p, h); }
  IoResult Size(FileHandle h, std::uint64_t* s) override { return m_Inner->Size(h, s); }
  IoResult Read(FileHandle h, void* b, std::size_t n, std::size_t* g) override {
    return m_Inner->Read(h, b, n, g);
  }
  IoResult CreateTemp(const std::string& t, std::string* p, FileHandle* h) override {
    return m_Inner->CreateTemp(t, p, h);
  }
  IoResult Write(FileHandle h, const void* d, std::size_t n, std::size_t* w) override {
    return m_Inner->Write(h, d, n, w);
  }
  IoResult Flush(FileHandle h) override {
    ++m_Syncs;
    return m_Inner->Flush(h);
  }
  IoResult Close(FileHandle h) override { return m_Inner->Close(h); }
  IoResult Rename(const std::string& f, const std::string& t) override {
    return m_Inner->Rename(f, t);
  }
  IoResult RenameNoReplace(const std::string& f, const std::string& t) override {
    return m_Inner->RenameNoReplace(f, t);
  }
  IoResult SyncDirectory(const std::string& p) override {
    ++m_Syncs;
    return m_Inner->SyncDirectory(p);
  }
  IoResult Remove(const std::string& p) override { return m_Inner->Remove(p); }
  IoResult KeepBackup(const std::string& t, std::string* b) override {
    return m_Inner->KeepBackup(t, b);
  }
  IoResult OpenAppend(const std::string& p, bool c, FileHandle* h) override {
    return m_Inner->OpenAppend(p, c, h);
  }
  IoResult LockExclusive(const std::string& p, FileHandle* h) override {
    return m_Inner->LockExclusive(p, h);
  }
  void SweepLeftovers(const std::string& t) override { m_Inner->SweepLeftovers(t); }
  IoResult ResolveLinks(const std::string& p, std::string* t) override {
    return m_Inner->ResolveLinks(p, t);
  }
  IoResult Identify(const std::string& p, velmaris::FileIdentity* i) override {
    return m_Inner->Identify(p, i);
  }

  long m_Syncs = 0;

 private:
  std::shared_ptr<velmaris::FileIo> m_Inner;
};

velmaris::AuditRequest Request() {
  velmaris::AuditRequest request;
  request.m_Program = "velmaris_bench";
  request.m_Command = "set";
  request.m_Reason = "benchmark";
  return request;
}

bool SetRunTime(const std::string& path, float run_time) {
  velmaris::AuditedFileEdit edit(Request());
  if (!edit.Open(path, velmaris::MethodFileEdit::Options())) return false;
  CVelMarisInitialConditions pump;
  edit.Method().GetInitialCons(pump);
  pump.m_RunTime = run_time;
  edit.Method().SetInitialCons(pump);
  return edit.Commit();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Arguments: rows, audited (0 or 1).
void BM_EditSet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool audited = state.range(1) != 0;
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() /
                          ("velmaris-audit-bench-" + std::to_string(rows) +
                           (audited ? "-a" : "-p"));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "m.vmm").string();
  CVelMarisMethod method = bench::MethodWithEntries(rows);
  if (method.PutMethodToDiskFile(path.c_str()) != 1) {
    state.SkipWithError("cannot save the method");
    return;
  }
  if (audited) {
    velmaris::StartAuditTrail(path, Request());
    for (int i = 1; i < 20; ++i) SetRunTime(path, 30.0f + static_cast<float>(i));
  }
  // Every edit starts from the same method and, audited, the same trail of
  // 20 records, put back outside the timing.
  const std::string method_bytes = ReadAll(path);
  const std::string trail_bytes = audited ? ReadAll(path + ".audit") : std::string();
  auto counter = std::make_shared<SyncCounter>(velmaris::PlatformFileIo());
  std::shared_ptr<velmaris::FileIo> previous = velmaris::SetFileIo(counter);
  for (auto _ : state) {
    state.PauseTiming();
    WriteAll(path, method_bytes);
    if (audited) WriteAll(path + ".audit", trail_bytes);
    state.ResumeTiming();
    if (!SetRunTime(path, 45.0f)) {
      state.SkipWithError("the edit failed");
      break;
    }
  }
  velmaris::SetFileIo(previous);
  state.counters["syncs_per_edit"] =
      static_cast<double>(counter->m_Syncs) / static_cast<double>(state.iterations());
  fs::remove_all(folder);
}

// The digest alone, over a stored body of the same size.
void BM_Fingerprint(benchmark::State& state) {
  const std::vector<unsigned char>& body =
      bench::ArchivedMethod(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmaris::Sha256::Of(body.data(), body.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The record's list of changes: the two methods walked side by side, and
// the copy of the loaded method it is made against.
void BM_Changes(benchmark::State& state) {
  const CVelMarisMethod& before = bench::MethodWithEntries(static_cast<int>(state.range(0)));
  CVelMarisMethod after = before;
  CVelMarisInitialConditions pump;
  after.GetInitialCons(pump);
  pump.m_RunTime = 45.0f;
  after.SetInitialCons(pump);
  velmaris::MethodChanges changes;
  std::string error;
  for (auto _ : state) {
    velmaris::FindMethodChanges(before, after, 100, &changes, &error);
  }
  if (changes.m_Changes.size() != 1) state.SkipWithError("not one change");
}

void BM_CopyMethod(benchmark::State& state) {
  const CVelMarisMethod& method = bench::MethodWithEntries(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CVelMarisMethod copy = method;
    benchmark::DoNotOptimize(&copy);
  }
}

}  // namespace

BENCHMARK(BM_Changes)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyMethod)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditSet)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fingerprint)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
