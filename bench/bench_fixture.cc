/*
 * Prepares the shared input of the benchmarks: a registry in memory, gradient entries, methods of
 * a given size and their stored bytes. ArchivedMethod and MethodFileBytes both start from
 * MethodWithEntries, and each of the three keeps its results in a static map keyed by count. The
 * programs install the configuration before they ask for a method. File bytes pass through a real
 * file in the scratch folder, which comes into being on first use.
 */
#include "bench/bench_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/persistence/secure_archive.h"
#include "pump/gradient_table.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/whole_line.h"

namespace bench {
namespace {

// A folder on the disk under test: $VELMARIS_BENCH_DIR when set, else the
// current folder.
std::string ScratchParent() {
  const char* chosen = ::getenv("VELMARIS_BENCH_DIR");
  // A variable set to an empty string counts as unset.
  return chosen != nullptr && *chosen != '\0' ? std::string(chosen)
                                               : std::string(".");
}

}  // namespace

void ConfigureWholeLine() {
  auto registry = std::make_shared<velmaris::MemoryRegistry>();
  test_support::ConfigureWholeLine(*registry);
  // Written after the shared setup, so that this is the last value stored for the key.
  registry->Set(velmaris::kConfigurationKey, "Sampler Type",
                velmaris::RegistryValue::String("TAVIK Carousel"));
  velmaris::SetRegistryBackend(registry);
}

std::vector<CVelMarisGradientEntry> MakeEntries(int count, Order order) {
  std::vector<CVelMarisGradientEntry> entries;
  // A negative count would become a huge size here and make reserve throw.
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    CVelMarisGradientEntry entry;
    entry.Time() = static_cast<float>(i) * 0.01f;
    // B, C and D stay within 59, 19 and 4, so A never falls below 18 and the four sum to 100. Row
    // 59 gets B 59, C 13, D 4 and A 24.
    entry.PercentB() = i % 60;
    entry.PercentC() = (i * 7) % 20;
    entry.PercentD() = i % 5;
    entry.PercentA() = 100 - entry.PercentB() - entry.PercentC() -
                       entry.PercentD();
    entry.Flow() = 0.3f + static_cast<float>(i % 10) * 0.1f;
    // The three events are the low bits of i, so all eight combinations recur: row 5 has A and 8
    // on, B off.
    entry.EventA() = i % 2;
    entry.EventB() = (i / 2) % 2;
    entry.Event8() = (i / 4) % 2;
    entries.push_back(entry);
  }
  if (order == Order::kRandom) {
    std::mt19937 shuffle(20261222u);
    std::shuffle(entries.begin(), entries.end(), shuffle);
  }
  return entries;
}

const CVelMarisMethod& MethodWithEntries(int count) {
  static std::map<int, std::unique_ptr<CVelMarisMethod>> methods;
  // The first request inserts a null slot; if building throws, it stays null and the next call
  // tries again. Map nodes do not move, so references handed out earlier stay valid as sizes are
  // added.
  std::unique_ptr<CVelMarisMethod>& slot = methods[count];
  if (!slot) {
    slot = std::make_unique<CVelMarisMethod>(sample_methods::Edited(count));
  }
  return *slot;
}

const std::vector<unsigned char>& ArchivedMethod(int count) {
  static std::map<int, std::vector<unsigned char>> archived;
  auto found = archived.find(count);
  if (found != archived.end()) return found->second;
  std::vector<unsigned char> bytes;
  // Serialize also loads, so it needs a method it may change; the copy keeps the cached one as it
  // was.
  CVelMarisMethod method = MethodWithEntries(count);
  SecureArchive archive(bytes, kModeSave);
  method.Serialize(archive);
  if (bytes.empty()) throw std::runtime_error("saving a method wrote nothing");
  return archived.emplace(count, std::move(bytes)).first->second;
}

const std::vector<unsigned char>& MethodFileBytes(int count) {
  static std::map<int, std::vector<unsigned char>> files;
  auto found = files.find(count);
  if (found != files.end()) return found->second;
  const std::string path = ScratchFile("file-bytes.vmm");
  CVelMarisMethod method = MethodWithEntries(count);
  if (method.PutMethodToDiskFile(path) != 1) {
    throw std::runtime_error("cannot save a method to " + path);
  }
  std::vector<unsigned char> bytes = test_support::ReadByteVector(path);
  std::remove(path.c_str());
  // Stored only after a successful save, so a failure leaves no entry behind.
  return files.emplace(count, std::move(bytes)).first->second;
}

const std::string& ScratchFolder() {
  static test_support::ScratchFolder scratch(ScratchParent(), "velmaris-bench.");
  return scratch.Path();
}

std::string ScratchFile(const std::string& name) {
  return ScratchFolder() + "/" + name;
}

void ReportBytes(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}

}  // namespace bench
