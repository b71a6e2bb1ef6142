// The configuration file parser over any text: a text that parses writes
// back byte for byte and takes a new value (ParseRegFileText checks both).
// Then the same text as a FileRegistry file: a value set is found again and
// every other value stays as it was. Last, the typed reads and instrument
// lookups of registry.h over it, which must take whatever is stored; they
// are answered from one parse of the text (FileRegistry would parse it once
// per lookup, and its file road is already driven above).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/parsed_registry.h"
#include "host/persistence/file_io.h"
#include "host/configuration/file_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/reg_file.h"
#include "tests/support/memory_file_io.h"

namespace {

constexpr char kPath[] = "fuzz.reg";
// Values also checked through FileRegistry::Get, which parses the file anew.
constexpr std::size_t kLookups = 4;

bool SameValue(const velmaris::RegistryValue& a,
               const velmaris::RegistryValue& b) {
  return a.m_Type == b.m_Type && a.m_Text == b.m_Text &&
         a.m_Dword == b.m_Dword;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int parsed = velmaris::ParseRegFileText(text);
  if (parsed < 0) std::abort();
  if (parsed == 0) return 0;

  auto io = std::make_shared<MemoryFileIo>();
  io->Put(kPath, text);
  std::shared_ptr<velmaris::FileIo> previous = velmaris::SetFileIo(io);
  {
    velmaris::FileRegistry registry(kPath);
    const std::vector<velmaris::RegistryEntry> before = registry.List();
    const std::string key = "Inlets\\InletKernel\\VelMarisControl\\Configuration";
    const velmaris::RegistryValue value =
        velmaris::RegistryValue::Dword(0x1234abcd);
    if (!registry.Set(key, "Gradient", value)) std::abort();
    velmaris::RegistryValue found;
    if (!registry.Get(key, "gradient", &found) || !SameValue(found, value)) {
      std::abort();
    }
    // Every other value as it was, from one reading of the written file
    // (a lookup per value would parse the file once per value); a few of
    // them also through Get, the road a host takes.
    velmaris::RegFile written;
    velmaris::RegFileError error;
    if (!velmaris::RegFile::Parse(io->Files().at(kPath), &written, &error))
      std::abort();
    const std::vector<velmaris::RegistryEntry> after = registry.List();
    std::size_t looked_up = 0;
    for (const velmaris::RegistryEntry& old : before) {
      if (velmaris::RegistryBackend::SameName(old.m_Key, key) &&
          velmaris::RegistryBackend::SameName(old.m_Name, "Gradient")) {
        continue;
      }
      velmaris::RegistryValue kept;
      if (!written.Find(old.m_Key, old.m_Name, &kept) ||
          !SameValue(kept, old.m_Value)) {
        std::abort();
      }
      if (looked_up < kLookups) {
        ++looked_up;
        if (!registry.Get(old.m_Key, old.m_Name, &kept) ||
            !SameValue(kept, old.m_Value)) {
          std::abort();
        }
      }
    }
    if (after.size() < before.size()) std::abort();
    if (io->OpenHandles() != 0) std::abort();
  }
  {
    std::shared_ptr<velmaris::RegistryBackend> installed =
        velmaris::SetRegistryBackend(std::make_shared<ParsedRegistry>(text));
    const std::string base = velmaris::kConfigurationKey;
    double crp = 0.0;
    (void)ReadRegistryPath(base + "\\Column\\CRP", crp, HKEY_LOCAL_MACHINE);
    int gradient = 0;
    (void)ReadRegistryPath(base + "\\Gradient", gradient, HKEY_LOCAL_MACHINE);
    std::string sampler;
    (void)ReadRegistryPath(base + "\\Sampler Type", sampler, HKEY_LOCAL_MACHINE);
    std::string make;
    for (const char* kind : {"PUMP", "AUTOSAMPLER", "DETECTOR1", "DETECTOR2"}) {
      (void)RegGetInstrumentMake(kind, make);
    }
    (void)GetNumberOfDetectors(1);
    for (int n = 0; n <= 3; ++n) (void)IsUVDetector(n, 0);
    velmaris::SetRegistryBackend(installed);
    if (io->OpenHandles() != 0) std::abort();
  }
  velmaris::SetFileIo(previous);
  return 0;
}
