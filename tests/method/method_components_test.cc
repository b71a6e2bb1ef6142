// The aggregate's one list of components: the stored top level, in member
// order, each entry the component itself; copying, comparison and the load
// backup reach all six.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/memory_registry.h"
#include "host/persistence/secure_archive.h"
#include "method/velmaris_method.h"
#include "tests/method/method_fixture.h"
#include "tests/support/sample_methods.h"

using velmaris::FieldKind;

namespace {

// Each test starts with a fresh in-memory configuration store installed as the backend. When the
// fixture goes, ScopedRegistry puts the previous backend back, so no setting passes from one test
// to the next.
class MethodComponentsTest : public ::testing::Test {
 protected:
  ScopedRegistry m_Registry{std::make_shared<velmaris::MemoryRegistry>()};
};

TEST_F(MethodComponentsTest, TopLevelIsTheSixComponentsInMemberOrder) {
  CVelMarisMethod method;
  PersistentFieldList fields;
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  method.Fields(fields, handler);
  // An assertion that ends the test, because the loop indexes names by the size of fields: a
  // seventh entry would read past the array.
  ASSERT_EQ(fields.size(), 6u);
  const char* names[] = {"VelMarisPumpInitialConditions", "VelMarisPumpGradient",
                         "VelMarisPumpInitialEvents", "TavikSamplerInitialCons",
                         "VelMarisUVDetectorMethod", "TavikSamplerMethodConfig"};
  // Declared in the list's order: construction follows it too.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Name(), names[i]);
    EXPECT_EQ(fields[i].TypeCode(), kTypeObject);
    EXPECT_EQ(fields[i].Kind(), FieldKind::kObject);
    // The addresses are compared as integers, since ordering unrelated pointers directly has no
    // specified result. Each must lie strictly above the one before, so a component listed twice
    // fails too.
    if (i > 0) {
      EXPECT_LT(reinterpret_cast<std::uintptr_t>(fields[i - 1].Address()),
                reinterpret_cast<std::uintptr_t>(fields[i].Address()));
    }
    // An entry that pointed to a copy of the component elsewhere would fall outside the bytes of
    // method.
    const auto* begin = reinterpret_cast<const unsigned char*>(&method);
    const auto* at = static_cast<const unsigned char*>(fields[i].Address());
    EXPECT_TRUE(at >= begin && at < begin + sizeof method);
  }
}

// One change per component: each is copied, compared and restored by a
// failed load.
TEST_F(MethodComponentsTest, EveryComponentTakesPartInCopyCompareAndBackup) {
  // The changes stand in the order of the stored list, so the trace "component 3" means
  // TavikSamplerInitialCons. A getter fills a local object, so an edit reaches the method only
  // through the matching setter.
  const std::vector<std::function<void(CVelMarisMethod&)>> changes = {
      [](CVelMarisMethod& m) {
        CVelMarisInitialConditions c;
        m.GetInitialCons(c);
        c.m_FlowReduce = 9;
        m.SetInitialCons(c);
      },
      [](CVelMarisMethod& m) { m.SetGradient(sample_methods::Timetable(2)); },
      [](CVelMarisMethod& m) {
        CVelMarisInitialEvents c;
        m.GetInitialEvents(c);
        c.m_InitSwitch8 = 3;
        m.SetInitialEvents(c);
      },
      [](CVelMarisMethod& m) {
        CTavikAutoSamplerInitialCons c;
        m.GetSamplerInitialCons(c);
        c.m_LoopVolume = 77;
        m.SetSamplerInitialCons(c);
      },
      [](CVelMarisMethod& m) {
        CVelMarisUVDetectorMethod c;
        m.GetUVDetector(c);
        c.m_DualRatio = 5;
        m.SetUVDetector(c);
      },
      [](CVelMarisMethod& m) {
        CTavikAutoSamplerMethodConfig c;
        m.GetSamplerMethodConfig(c);
        c.m_WashMethod = 2;
        m.SetSamplerMethodConfig(c);
      },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    CVelMarisMethod original;
    CVelMarisMethod changed;
    // Only this one component now differs from the default, so a comparison that skipped it would
    // still answer 1.
    changes[i](changed);
    EXPECT_EQ(original == changed, 0);
    CVelMarisMethod copy(changed);
    EXPECT_EQ(copy == changed, 1);
    CVelMarisMethod assigned;
    assigned = changed;
    EXPECT_EQ(assigned == changed, 1);

    // A load that fails after the first component puts every one back.
    std::vector<unsigned char> bytes = sample_methods::StoredBytes(original);
    // The bytes are those of a default method. With the last three gone the load fails near its
    // end, and a component missing from the backup would keep its default value instead of the
    // changed one.
    bytes.resize(bytes.size() - 3);
    SecureArchive archive(bytes, kModeLoad);
    CVelMarisMethod target = changed;
    target.Serialize(archive);
    EXPECT_EQ(target == changed, 1);
    // The stored bytes are a second witness that does not depend on the comparison operator.
    EXPECT_EQ(sample_methods::StoredBytes(target),
              sample_methods::StoredBytes(changed));
  }
}

}  // namespace
