// A method printed under any configuration file: whatever the file claims
// (billions of detectors, a gradient type of -7, a CRP that is no number, a
// sampler type of 10 000 bytes), creating and printing a method must finish
// after a bounded number of configuration reads and write a bounded amount
// of text.
//
// A FileRegistry reads and parses its file anew at every lookup, and a
// method's creation and printing make thousands of lookups; parsing the same
// input thousands of times bought nothing but time. The input is parsed once
// by the product's parser, lookups are answered by the product's RegFile::Find
// on that parse, and one lookup per input still goes through FileRegistry
// and the file seam so that road stays fuzzed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/parsed_registry.h"
#include "host/persistence/file_io.h"
#include "host/configuration/file_registry.h"
#include "host/configuration/reg_file.h"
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

std::shared_ptr<MemoryFileIo> g_io;

// Lookups counted, so that a loop the stored values drive is caught.
class CountingRegistry : public ParsedRegistry {
 public:
  using ParsedRegistry::ParsedRegistry;
  bool Get(const std::string& key, const std::string& name,
           velmaris::RegistryValue* value) override {
    if (++m_Reads > kMaxReads) std::abort();
    return ParsedRegistry::Get(key, name, value);
  }
  // A method writes the default gradient type when none is stored. The
  // parse takes the change as FileRegistry would; the first write of an
  // input also goes through FileRegistry (lock, temporary, replace), and
  // the file it leaves must be the text the parse now holds.
  bool Set(const std::string& key, const std::string& name,
           const velmaris::RegistryValue& value) override {
    const bool changed = ParsedRegistry::Set(key, name, value);
    if (Parsed() && !m_WroteFile) {
      m_WroteFile = true;
      velmaris::FileRegistry file(kPath);
      if (file.Set(key, name, value) != changed) std::abort();
      if (changed && g_io->Files()[kPath] != File().Text()) std::abort();
    }
    return changed;
  }

 private:
  bool m_WroteFile = false;
  int m_Reads = 0;
};

// The lookup the method makes first, through the real file road; its answer
// must be the one the parse gives.
void CheckFileRoad(CountingRegistry& parsed) {
  velmaris::FileRegistry file(kPath);
  const std::string key = "Inlets\\InletKernel\\VelMarisControl\\Configuration";
  velmaris::RegistryValue through_file;
  velmaris::RegistryValue through_parse;
  const bool found_file = file.Get(key, "Gradient", &through_file);
  const bool found_parse = parsed.Get(key, "Gradient", &through_parse);
  if (found_file != found_parse) std::abort();
  if (found_file && (through_file.m_Type != through_parse.m_Type ||
                     through_file.m_Text != through_parse.m_Text ||
                     through_file.m_Dword != through_parse.m_Dword)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_io = std::make_shared<MemoryFileIo>();
  velmaris::SetFileIo(g_io);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  g_io->Files().clear();
  g_io->Put(kPath, std::string(reinterpret_cast<const char*>(data), size));
  auto parsed = std::make_shared<CountingRegistry>(
      std::string(reinterpret_cast<const char*>(data), size));
  CheckFileRoad(*parsed);
  std::shared_ptr<velmaris::RegistryBackend> previous =
      velmaris::SetRegistryBackend(parsed);
  {
    CVelMarisMethod method;
    // Text grows with what the file holds (a sampler type, say), never
    // beyond it by more than the method's own sections.
    const std::size_t bound = 4 * size + (1u << 16);
    for (const char* selector : {"ALL", "PUMP", "AUTOSAMPLER", "UVDETECTOR"}) {
      velmaris::TextExportRecord record;
      method.Print(&record, selector);
      if (record.Text().size() > bound) std::abort();
    }
    std::ostringstream report;
    {
      velmaris::TextReportPrinter printer(report);
      method.Print(&printer);
    }
    if (report.str().size() > 2 * bound) std::abort();
  }
  velmaris::SetRegistryBackend(previous);
  if (g_io->OpenHandles() != 0) std::abort();
  return 0;
}
