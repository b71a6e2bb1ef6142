// A whole method file, any bytes, loaded into an edited method. Beyond not
// crashing: a load that fails leaves the method exactly as it was (its
// stored bytes unchanged), and a load that succeeds leaves a method that
// saves and prints, as report and as export record, whatever values it
// holds (NaN, huge counts, '%' in texts), to a bounded amount of text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/method_mutator.h"
#include "fuzz/reseal.h"
#include "host/persistence/file_io.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "method/velmaris_method.h"
#include "tests/support/memory_file_io.h"
#include "tests/support/sample_methods.h"

namespace {

constexpr char kPath[] = "fuzz.vmm";
std::shared_ptr<MemoryFileIo> g_io;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The whole line configured, so that every section prints.
  auto registry = std::make_shared<velmaris::MemoryRegistry>();
  const std::string instruments = velmaris::kInstrumentsKey;
  registry->Set(instruments + "\\PUMP", "Make",
                velmaris::RegistryValue::String("VelMaris"));
  registry->Set(instruments + "\\AUTOSAMPLER", "Make",
                velmaris::RegistryValue::String("Tavik"));
  registry->Set(instruments, "Detectors", velmaris::RegistryValue::Dword(1));
  registry->Set(instruments + "\\DETECTOR1", "Make",
                velmaris::RegistryValue::String("VelMaris"));
  registry->Set(instruments + "\\DETECTOR1", "Type",
                velmaris::RegistryValue::String("UV"));
  registry->Set(velmaris::kConfigurationKey, "Gradient",
                velmaris::RegistryValue::Dword(4));
  registry->Set(std::string(velmaris::kConfigurationKey) + "\\Column", "CRP",
                velmaris::RegistryValue::String("1.25"));
  velmaris::SetRegistryBackend(registry);
  g_io = std::make_shared<MemoryFileIo>();
  velmaris::SetFileIo(g_io);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static CVelMarisMethod start = sample_methods::Edited(4);
  static const std::vector<unsigned char> start_bytes =
      sample_methods::StoredBytes(start);

  g_io->Files().clear();
  g_io->Put(kPath,
            Resealed(std::string(reinterpret_cast<const char*>(data), size)));
  CVelMarisMethod method(start);
  const int loaded = method.GetMethodFromDiskFile(kPath);
  if (loaded != 0 && loaded != 1) std::abort();
  if (loaded == 0) {
    if (sample_methods::StoredBytes(method) != start_bytes) std::abort();
  } else {
    if (method.PutMethodToDiskFile("saved.vmm") != 1) std::abort();
    // Each stored byte prints as a bounded amount of text.
    const std::size_t bound = 64 * (size + 4096);
    velmaris::TextExportRecord record;
    method.Print(&record, "ALL");
    if (record.Text().size() > bound) std::abort();
    std::ostringstream report;
    {
      velmaris::TextReportPrinter printer(report);
      method.Print(&printer);
    }
    if (report.str().size() > bound) std::abort();
  }
  if (g_io->OpenHandles() != 0) std::abort();
  return 0;
}
