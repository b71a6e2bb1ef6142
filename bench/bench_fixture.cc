#include "bench/bench_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/persistence/secure_archive.h"
#include "pump/gradient_table.h"

namespace bench {
namespace {

void SetMake(velmaris::MemoryRegistry& registry, const std::string& kind,
             const std::string& make) {
  registry.Set(std::string(velmaris::kInstrumentsKey) + "\\" + kind, "Make",
               velmaris::RegistryValue::String(make));
}

CVelMarisMethod BuildMethod(int count) {
  CVelMarisMethod method;

  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  pump.m_RunTime = 35.5f;
  pump.m_FlowRate = 1.25f;
  pump.m_PumpBComp = 30;
  pump.m_PumpCComp = 10;
  pump.m_SolventA = "Water + 0.1 % formic acid";
  pump.m_SolventB = "Acetonitrile";
  pump.m_SolventC = "Methanol";
  pump.m_SolventD = "Isopropanol";
  pump.m_HighPressure = 5200;
  pump.m_LowPressure = 50;
  method.SetInitialCons(pump);

  CVelMarisGradientTable table;
  for (const CVelMarisGradientEntry& entry :
       MakeEntries(count, Order::kAscending)) {
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);

  CVelMarisInitialEvents events;
  method.GetInitialEvents(events);
  events.m_InitSwitch3 = 0;
  events.m_EventsEnabled = 1;
  method.SetInitialEvents(events);

  CTavikAutoSamplerInitialCons sampler;
  method.GetSamplerInitialCons(sampler);
  sampler.m_InjectionVolume = 12.5f;
  sampler.m_VialReference = "Tray 2 \xB5-vial 14";
  sampler.m_InjectionMethod = "Partial loop fill";
  method.SetSamplerInitialCons(sampler);

  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);
  detector.m_Wavelength1 = 280;
  detector.m_Wavelength2 = 254;
  detector.m_MaxOutputVoltage = 2.5f;
  method.SetUVDetector(detector);

  CTavikAutoSamplerMethodConfig config;
  method.GetSamplerMethodConfig(config);
  config.m_WashVolume = 750;
  config.m_FirstTransportVial = "A1";
  config.m_LastTransportVial = "H12";
  method.SetSamplerMethodConfig(config);
  return method;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
}

class Scratch {
 public:
  Scratch() {
    const char* chosen = ::getenv("VELMARIS_BENCH_DIR");
    std::string pattern = (chosen != nullptr && *chosen != '\0')
                              ? std::string(chosen) + "/velmaris-bench.XXXXXX"
                              : std::string("velmaris-bench.XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
      throw std::runtime_error("cannot create a scratch folder " + pattern);
    }
    m_Path = std::filesystem::absolute(name.data()).string();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

}  // namespace

void ConfigureWholeLine() {
  auto registry = std::make_shared<velmaris::MemoryRegistry>();
  SetMake(*registry, "PUMP", "VelMaris");
  SetMake(*registry, "AUTOSAMPLER", "Tavik");
  const std::string detector =
      std::string(velmaris::kInstrumentsKey) + "\\DETECTOR1";
  registry->Set(detector, "Make", velmaris::RegistryValue::String("VelMaris"));
  registry->Set(detector, "Type", velmaris::RegistryValue::String("UV"));
  registry->Set(velmaris::kInstrumentsKey, "Detectors",
                velmaris::RegistryValue::Dword(1));
  registry->Set(velmaris::kConfigurationKey, "Gradient",
                velmaris::RegistryValue::Dword(4));
  registry->Set(velmaris::kConfigurationKey, "Sampler Type",
                velmaris::RegistryValue::String("TAVIK Carousel"));
  velmaris::SetRegistryBackend(registry);
}

std::vector<CVelMarisGradientEntry> MakeEntries(int count, Order order) {
  std::vector<CVelMarisGradientEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    CVelMarisGradientEntry entry;
    entry.Time() = static_cast<float>(i) * 0.01f;
    entry.PercentB() = i % 60;
    entry.PercentC() = (i * 7) % 20;
    entry.PercentD() = i % 5;
    entry.PercentA() = 100 - entry.PercentB() - entry.PercentC() -
                       entry.PercentD();
    entry.Flow() = 0.3f + static_cast<float>(i % 10) * 0.1f;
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
  std::unique_ptr<CVelMarisMethod>& slot = methods[count];
  if (!slot) slot = std::make_unique<CVelMarisMethod>(BuildMethod(count));
  return *slot;
}

const std::vector<unsigned char>& ArchivedMethod(int count) {
  static std::map<int, std::vector<unsigned char>> archived;
  auto found = archived.find(count);
  if (found != archived.end()) return found->second;
  std::vector<unsigned char> bytes;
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
  std::vector<unsigned char> bytes = ReadFile(path);
  std::remove(path.c_str());
  return files.emplace(count, std::move(bytes)).first->second;
}

const std::string& ScratchFolder() {
  static Scratch scratch;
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
