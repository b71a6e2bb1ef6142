// Uses the installed umbrella headers and the libraries as a host does: a
// method goes into a buffer and comes back equal, prints its report on the
// host's own configuration, and has the fingerprint of its stored body.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "velmaris_audit.h"

int main() {
  auto registry = std::make_shared<velmaris::MemoryRegistry>();
  registry->Set(std::string(velmaris::kInstrumentsKey) + "\\PUMP", "Make",
                velmaris::RegistryValue::String("VelMaris"));
  velmaris::SetRegistryBackend(registry);
  CVelMarisMethod saved;
  CVelMarisInitialConditions conditions;
  saved.GetInitialCons(conditions);
  conditions.m_RunTime = 12.5f;
  saved.SetInitialCons(conditions);
  std::vector<unsigned char> bytes;
  SecureArchive out(bytes, kModeSave);
  saved.Serialize(out);
  CVelMarisMethod loaded;
  SecureArchive in(bytes, kModeLoad);
  loaded.Serialize(in);
  if (bytes.empty() || !(loaded == saved)) {
    std::fprintf(stderr, "installed libraries do not round-trip a method\n");
    return 1;
  }
  std::ostringstream report;
  velmaris::TextReportPrinter printer(report);
  loaded.Print(&printer);
  if (report.str().find("Stop Time (mins)     12.5") == std::string::npos) {
    std::fprintf(stderr, "installed libraries print no report\n");
    return 1;
  }
  std::string fingerprint;
  std::string error;
  if (!velmaris::MethodFingerprint(loaded, &fingerprint, &error) ||
      fingerprint != velmaris::BodyFingerprint(bytes.data(), bytes.size())) {
    std::fprintf(stderr, "installed audit gives no fingerprint: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
