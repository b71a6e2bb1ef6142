// A method printed under any configuration file: whatever the file claims
// (billions of detectors, a gradient type of -7, a CRP that is no number, a
// sampler type of 10 000 bytes), creating and printing a method must finish
// after a bounded number of configuration reads and write a bounded amount
// of text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/persistence/file_io.h"
#include "host/configuration/file_registry.h"
#include "host/configuration/registry_backend.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "method/velmaris_method.h"
#include "tests/support/memory_file_io.h"

namespace {

constexpr char kPath[] = "fuzz.reg";
// What printing a whole line needs, many times over; a loop that the stored
// values drive runs past it.
constexpr int kMaxReads = 20000;

class CountingRegistry : public RegistryBackend {
 public:
  explicit CountingRegistry(std::shared_ptr<RegistryBackend> inner)
      : m_Inner(std::move(inner)) {}
  bool Get(const std::string& key, const std::string& name,
           RegistryValue* value) override {
    if (++m_Reads > kMaxReads) std::abort();
    return m_Inner->Get(key, name, value);
  }
  bool Set(const std::string& key, const std::string& name,
           const RegistryValue& value) override {
    return m_Inner->Set(key, name, value);
  }
  std::vector<RegistryEntry> List() override { return m_Inner->List(); }

 private:
  std::shared_ptr<RegistryBackend> m_Inner;
  int m_Reads = 0;
};

std::shared_ptr<MemoryFileIo> g_io;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_io = std::make_shared<MemoryFileIo>();
  SetFileIo(g_io);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  g_io->Files().clear();
  g_io->Put(kPath, std::string(reinterpret_cast<const char*>(data), size));
  std::shared_ptr<RegistryBackend> previous = SetRegistryBackend(
      std::make_shared<CountingRegistry>(std::make_shared<FileRegistry>(kPath)));
  {
    CVelMarisMethod method;
    // Text grows with what the file holds (a sampler type, say), never
    // beyond it by more than the method's own sections.
    const std::size_t bound = 4 * size + (1u << 16);
    for (const char* selector : {"ALL", "PUMP", "AUTOSAMPLER", "UVDETECTOR"}) {
      TextExportRecord record;
      method.Print(&record, selector);
      if (record.Text().size() > bound) std::abort();
    }
    std::ostringstream report;
    {
      TextReportPrinter printer(report);
      method.Print(&printer);
    }
    if (report.str().size() > 2 * bound) std::abort();
  }
  SetRegistryBackend(previous);
  if (g_io->OpenHandles() != 0) std::abort();
  return 0;
}
