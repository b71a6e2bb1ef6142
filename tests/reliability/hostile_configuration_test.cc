// Configurations that no lab writes but a damaged or hand-edited file can
// hold: printing a method must still finish, asking the configuration a
// number of times that a real line could need, not one that the stored
// values dictate.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "method/velmaris_method.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/recording_sinks.h"

namespace {

// A MemoryRegistry that gives up, by throwing, after `limit` reads, so that
// a loop the stored values drive fails the test instead of hanging it.
class BoundedRegistry : public velmaris::MemoryRegistry {
 public:
  explicit BoundedRegistry(int limit) : m_Limit(limit) {}
  bool Get(const std::string& key, const std::string& name,
           velmaris::RegistryValue* value) override {
    if (++m_Reads > m_Limit) throw std::runtime_error("too many reads");
    return velmaris::MemoryRegistry::Get(key, name, value);
  }
  int Reads() const { return m_Reads; }

 private:
  int m_Limit;
  int m_Reads = 0;
};

void SetMake(velmaris::MemoryRegistry& registry, const std::string& kind,
             const std::string& make) {
  registry.Set(std::string(velmaris::kInstrumentsKey) + "\\" + kind, "Make",
               velmaris::RegistryValue::String(make));
}

struct DetectorCase {
  const char* what;
  std::uint32_t count;         // the stored "Detectors"
  int stored;                  // a DETECTOR<n> that has a maker, or 0
};

void PrintsWithinBound(const DetectorCase& c) {
  auto registry = std::make_shared<BoundedRegistry>(100000);
  SetMake(*registry, "PUMP", "VelMaris");
  SetMake(*registry, "AUTOSAMPLER", "Tavik");
  registry->Set(velmaris::kInstrumentsKey, "Detectors",
                velmaris::RegistryValue::Dword(c.count));
  if (c.stored > 0) {
    SetMake(*registry, "DETECTOR" + std::to_string(c.stored), "Other");
  }
  reliability::RegistryScope scope(registry);
  CVelMarisMethod method;
  RecordingExportRecord record;
  EXPECT_NO_THROW(method.Print(&record, "ALL")) << c.what;
  RecordingReportPrinter printer;
  EXPECT_NO_THROW(method.Print(&printer)) << c.what;
}

TEST(HostileConfigurationTest, AbsurdDetectorCountStillPrints) {
  for (const DetectorCase& c : {DetectorCase{"largest int", 0x7fffffffu, 0},
                                DetectorCase{"all bits set", 0xffffffffu, 0},
                                DetectorCase{"a million", 1000000u, 1}}) {
    PrintsWithinBound(c);
  }
}

// The count and a detector far up the numbers, both claimed by the file:
// nothing between detector 1 and that one exists to be asked about.
TEST(HostileConfigurationTest, FarDetectorNumberStillPrints) {
  PrintsWithinBound({"detector 2147483646 of 2147483647", 0x7fffffffu, 2147483646});
}

}  // namespace
