// Carries method files between builds for different platforms:
//
//   method_file_probe save <path>    saves the sample method to <path>
//   method_file_probe check <path>   loads <path> and compares it with the
//                                    sample method
//
// The sample method is a default method with every stored number and text
// of every component changed and a gradient timetable of three steps, so a
// field that one build stores differently from another shows as a
// difference. Built for Linux and for Windows against the shared libraries,
// as a host uses them; the test stage saves with each build, checks with the
// other and compares the two files byte for byte.
//
// Exit status: 0 done (saved, or loaded and equal), 1 not equal or not
// loaded, 2 bad usage or failed save.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/configuration/memory_registry.h"
#include "host/persistence/persistent_field.h"
#include "host/persistence/persistent_object.h"
#include "host/configuration/registry_backend.h"
#include "method/velmaris_method.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"

using velmaris::PersistErrorHandler;

namespace {

// Distinct, exactly representable values, whose bytes read as a float and
// as an int alike are ordinary numbers: every 4-byte field gets the next.
class ValueSource {
 public:
  void FillScalar(void* address) {
    const float value = 1.25f + 0.5f * static_cast<float>(m_Next++);
    std::memcpy(address, &value, sizeof value);
  }
  void FillText(std::string* text) {
    // Host code page bytes, a tab and a trailing blank: stored exactly.
    *text = "probe \xB5l \xB0" "C\t#" + std::to_string(m_Next++) + " ";
  }

 private:
  int m_Next = 0;
};

void FillObject(PersistentObject& object, ValueSource& source, int depth) {
  PersistentFieldList fields;
  PersistErrorHandler handler = nullptr;
  object.Fields(fields, handler);
  for (const PersistentField& field : fields) {
    switch (field.TypeCode()) {
      case kTypeScalar4:
        source.FillScalar(field.Address());
        break;
      case kTypeString:
        source.FillText(static_cast<std::string*>(field.Address()));
        break;
      case kTypeObject:
        if (depth < 8) {
          FillObject(*static_cast<PersistentObject*>(field.Address()), source,
                     depth + 1);
        }
        break;
      default:
        // Archive routines (the gradient timetable) are filled through
        // their own class below.
        break;
    }
  }
}

void BuildSample(CVelMarisMethod& method) {
  ValueSource source;
  FillObject(method, source, 0);
  CVelMarisGradientTable table;
  const float times[] = {4.5f, 0.0f, 12.25f};
  for (float time : times) {
    CVelMarisGradientEntry entry;
    FillObject(entry, source, 0);
    entry.Time() = time;
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);
}

int Usage() {
  std::fprintf(stderr, "usage: method_file_probe save|check <path>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return Usage();
  }
  const std::string command = argv[1];
  const std::string path = argv[2];
  // The sample must not depend on the machine's configuration (the sampler
  // type is read while a method is built).
  velmaris::SetRegistryBackend(std::make_shared<velmaris::MemoryRegistry>());

  CVelMarisMethod sample;
  BuildSample(sample);
  if (command == "save") {
    if (sample.PutMethodToDiskFile(path) != 1) {
      std::fprintf(stderr, "method_file_probe: cannot save %s\n",
                   path.c_str());
      return 2;
    }
    return 0;
  }
  if (command == "check") {
    CVelMarisMethod loaded;
    if (loaded.GetMethodFromDiskFile(path) != 1) {
      std::fprintf(stderr, "method_file_probe: cannot load %s\n",
                   path.c_str());
      return 1;
    }
    if (!(loaded == sample)) {
      std::fprintf(stderr,
                   "method_file_probe: %s differs from the sample method\n",
                   path.c_str());
      return 1;
    }
    // A default method must differ from the sample, or the check proves
    // nothing.
    CVelMarisMethod fresh;
    if (fresh == sample) {
      std::fprintf(stderr, "method_file_probe: the sample method is the "
                           "default method\n");
      return 1;
    }
    return 0;
  }
  return Usage();
}
