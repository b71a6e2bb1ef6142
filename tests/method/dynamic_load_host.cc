// A small host: it links the host services alone, loads the method library
// at run time, and drives a method only through the framework's class
// records and the virtual operations of PersistentObject, as a host
// application does.
//
//   dynamic_load_host <path of the method library> <scratch folder>
//
// Exits 0 when every step held; otherwise names the first step that did
// not and exits 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/runtime/framework.h"
#include "host/configuration/memory_registry.h"
#include "host/persistence/persistent_object.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "host/runtime/shared_library.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "tests/support/whole_line.h"

namespace {

// Has to match the name the library registers under exactly, because RecordsNamed compares whole
// strings.
constexpr const char kLibraryName[] = "velmaris_method";

// Check counts failures and carries on, so one run can report several failed steps; main turns the
// count into the exit code.
int g_failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++g_failures;
  }
}

// Counts instead of stopping at the first match, so that a library registered twice shows up as 2.
int RecordsNamed(const std::string& name) {
  int count = 0;
  for (const velmaris::LibraryRecord& library : velmaris::ListLibraries()) {
    if (library.m_Name == name) ++count;
  }
  return count;
}

bool ChainHolds(const std::string& name) { return RecordsNamed(name) > 0; }

// The entry `name` of the object's field table, or null.
void* FieldAddress(PersistentObject* object, const std::string& name,
                   int type_code) {
  PersistentFieldList fields;
  // Fields hands back a handler along with the list; this lookup needs only the list.
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  object->Fields(fields, handler);
  for (const PersistentField& field : fields) {
    // The type code must match as well as the name, since callers cast the untyped address
    // according to it. The address points into the object itself: writing through it changes the
    // object, and it is valid only while the object lives.
    if (field.Name() == name && field.TypeCode() == type_code)
      return field.Address();
  }
  return nullptr;
}

// A scalar two levels down: component `component`, its field `name`.
float* NestedFloat(PersistentObject* method, const std::string& component,
                   const std::string& name) {
  // The first lookup finds the component in the method's table, the second finds the scalar in the
  // component's own table. A missing name at either level gives null. The cast from void* adjusts
  // nothing, so the entry must hold the address of the PersistentObject part.
  void* nested = FieldAddress(method, component, kTypeObject);
  if (nested == nullptr) return nullptr;
  return static_cast<float*>(
      FieldAddress(static_cast<PersistentObject*>(nested), name, kTypeScalar4));
}

// Archives to memory instead of a file, so that two objects can be compared by what they save.
std::vector<unsigned char> SavedBytes(PersistentObject* object) {
  std::vector<unsigned char> buffer;
  SecureArchive archive(buffer, kModeSave);
  object->Archive(archive);
  return buffer;
}

std::shared_ptr<velmaris::RegistryBackend> Configuration() {
  auto registry = std::make_shared<velmaris::MemoryRegistry>();
  test_support::ConfigureWholeLine(*registry);
  return registry;
}

struct Printed {
  std::string m_Report;
  std::string m_Export;
};

Printed PrintBoth(velmaris::ObjectHandle& method) {
  Printed printed;
  std::ostringstream report;
  {
    // The printer may hold lines until it is destroyed, so the report is read only after this
    // scope ends.
    velmaris::TextReportPrinter printer(report);
    Check(method.Print(&printer), "the method prints a report");
  }
  printed.m_Report = report.str();
  velmaris::TextExportRecord record;
  Check(method.Print(&record, "ALL"), "the method prints an export");
  printed.m_Export = record.Text();
  return printed;
}

// Each object handle made here is gone when the function returns, also on the early returns. The
// caller relies on that, because it unloads the library next.
void Drive(const std::filesystem::path& scratch) {
  const std::vector<std::string> classes = {
      "CVelMarisMethod",          "CVelMarisInitialConditions",
      "CVelMarisGradient",        "CVelMarisGradientTable",
      "CVelMarisGradientEntry",   "CVelMarisInitialEvents",
      "CTavikAutoSamplerInitialCons", "CVelMarisUVDetectorMethod",
      "CTavikAutoSamplerMethodConfig"};
  for (const std::string& name : classes) {
    Check(velmaris::FindClass(name).has_value(), "the framework knows " + name);
  }

  std::optional<velmaris::ClassRecord> record =
      velmaris::FindClass("CVelMarisMethod");
  if (!record) return;
  // One object is created from the class record and the other by name, so both ways of creating
  // are exercised and must give equal defaults.
  velmaris::ObjectHandle edited = velmaris::CreateObject(*record);
  velmaris::ObjectHandle loaded = velmaris::CreateObject("CVelMarisMethod");
  Check(edited && loaded, "two methods are created by name");
  if (!edited || !loaded) return;
  Check(edited.Equals(loaded) == 1, "two new methods are equal");

  float* voltage = NestedFloat(edited.Get(), "VelMarisUVDetectorMethod",
                               "Maximum Output Voltage");
  float* run_time =
      NestedFloat(edited.Get(), "VelMarisPumpInitialConditions", "RunTime");
  Check(voltage != nullptr && run_time != nullptr,
        "the field tables lead to the detector voltage and the run time");
  // Check only records a failure, so null pointers still have to be stopped here before the
  // writes.
  if (voltage == nullptr || run_time == nullptr) return;
  *voltage = 2.5f;
  *run_time = 42.0f;
  // The other method still has its defaults. This difference is what gives the later equality its
  // meaning: a load that changed nothing would fail it.
  Check(edited.Equals(loaded) == 0, "the edited method differs");

  const std::string path = (scratch / "dynamic_load.vmm").string();
  {
    // The writing file object is destroyed before the same path is opened for reading.
    SecureFile file;
    Check(file.Open(path.c_str(), SecureFile::kOpenWrite, nullptr) != 0,
          "the file opens for writing");
    Check(edited.Get()->Archive(&file, kModeSave) > 0, "the method is saved");
  }
  {
    SecureFile file;
    Check(file.Open(path.c_str(), SecureFile::kOpenRead, nullptr) != 0,
          "the file opens for reading");
    Check(loaded.Get()->Archive(&file, kModeLoad) > 0, "the method is loaded");
  }
  std::filesystem::remove(path);

  Check(loaded.Equals(edited) == 1, "the loaded method equals the saved one");
  // A second measure beside Equals: a field that is archived but not compared by Equals would show
  // up here.
  Check(SavedBytes(loaded.Get()) == SavedBytes(edited.Get()),
        "both methods archive to the same bytes");

  const Printed from_edited = PrintBoth(edited);
  const Printed from_loaded = PrintBoth(loaded);
  Check(!from_edited.m_Report.empty() && !from_edited.m_Export.empty(),
        "the prints are not empty");
  Check(from_edited.m_Report == from_loaded.m_Report,
        "both methods print the same report");
  Check(from_edited.m_Export == from_loaded.m_Export,
        "both methods print the same export");
  // Searches the loaded method's export, so the 2.5 has travelled from the edited object through
  // the file into the other object and then into text.
  Check(from_loaded.m_Export.find("Maximum Output Voltage \t2.5") !=
            std::string::npos,
        "the export shows the edited voltage");
  // The field called RunTime in the table is printed under the label "Stop Time (mins)".
  Check(from_loaded.m_Export.find("Stop Time (mins)\t42.0") !=
            std::string::npos,
        "the export shows the edited run time");

  // Destroying the objects runs code that lives in the library, so it must happen while the
  // library is still loaded.
  edited.Reset();
  loaded.Reset();
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, apart from the 1 of a failed step.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <method library> <scratch folder>\n",
                 argv[0]);
    return 2;
  }
  // The in-memory configuration is in place before the library is loaded and stays until after it
  // is unloaded; the previous backend is kept to be put back at the end.
  std::shared_ptr<velmaris::RegistryBackend> previous =
      velmaris::SetRegistryBackend(Configuration());

  // If the library were already registered, for instance by being linked in, the counts after
  // loading would prove nothing.
  Check(!ChainHolds(kLibraryName), "the chain starts without the library");
  {
    velmaris::SharedLibrary library;
    // Returns at once on failure, since the steps that follow need the loaded library.
    if (!library.Open(argv[1])) {
      std::fprintf(stderr, "FAILED: %s\n", library.LastError().c_str());
      return 1;
    }
    Check(RecordsNamed(kLibraryName) == 1,
          "loading put the library in the chain once");
    {
      // A second load of the same library is the same library.
      velmaris::SharedLibrary again;
      Check(again.Open(argv[1]), "the library loads a second time");
      Check(RecordsNamed(kLibraryName) == 1,
            "a second load does not register again");
      Check(again.Close(), "the second load unloads: " + again.LastError());
      Check(RecordsNamed(kLibraryName) == 1,
            "the first load's record stays while it is loaded");
    }
    // Runs after one of the two loads has been closed, so it also shows that the remaining load
    // keeps the classes usable.
    Drive(argv[2]);
    // Closed explicitly and not left to the destructor, so that the result can be checked.
    Check(library.Close(), "the library unloads: " + library.LastError());
  }
  Check(!ChainHolds(kLibraryName), "unloading took the library out");
  Check(!velmaris::FindClass("CVelMarisMethod").has_value(),
        "no class of the library is left");

  velmaris::SetRegistryBackend(previous);
  if (g_failures == 0) std::printf("dynamic load host: all steps held\n");
  return g_failures == 0 ? 0 : 1;
}
