/*
 * Checks how GetGradientType treats the "Gradient" number kept under the configuration key. Each
 * call goes to the registry backend in force at that moment, so the tests change the stored value,
 * or replace the whole backend, between calls. A number that is found comes back as it stands;
 * when none is found the result is 4, and a store of that 4 is attempted.
 */
#include "pump/gradient_type.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/support/component_fixture.h"

namespace {

// A configuration store that holds nothing and refuses every write.
class ReadOnlyEmptyRegistry : public velmaris::RegistryBackend {
 public:
  bool Get(const std::string&, const std::string&,
           velmaris::RegistryValue*) override {
    return false;
  }
  bool Set(const std::string&, const std::string&,
           const velmaris::RegistryValue&) override {
    ++m_Writes;
    return false;
  }
  int m_Writes = 0;
};

using GradientTypeTest = component_test::MemoryRegistryTest;

TEST_F(GradientTypeTest, StoredValueIsUsedUnchecked) {
  // The registry holds an unsigned number, so -1 goes in as 0xFFFFFFFF and has to come out as -1
  // again. 0, 7 and -1 show that no range check replaces a value.
  for (int stored : {1, 2, 3, 4, 7, 0, -1}) {
    m_Registry->Set(
        velmaris::kConfigurationKey, "Gradient",
        velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(stored)));
    EXPECT_EQ(GetGradientType(), stored);
  }
  // Nothing else was written.
  EXPECT_EQ(m_Registry->List().size(), 1u);
}

TEST_F(GradientTypeTest, AbsentValueIsStoredAsQuaternary) {
  EXPECT_EQ(GetGradientType(), 4);
  const std::vector<velmaris::RegistryEntry> stored = m_Registry->List();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].m_Key, velmaris::kConfigurationKey);
  EXPECT_EQ(stored[0].m_Name, "Gradient");
  EXPECT_EQ(stored[0].m_Value.m_Type, velmaris::RegistryValue::Type::kDword);
  EXPECT_EQ(stored[0].m_Value.m_Dword, 4u);
  // Read anew every time: a later change shows at once.
  m_Registry->Set(velmaris::kConfigurationKey, "Gradient",
                  velmaris::RegistryValue::Dword(2));
  EXPECT_EQ(GetGradientType(), 2);
}

TEST_F(GradientTypeTest, FailedStoreIsIgnored) {
  auto refusing = std::make_shared<ReadOnlyEmptyRegistry>();
  velmaris::SetRegistryBackend(refusing);
  EXPECT_EQ(GetGradientType(), 4);
  EXPECT_EQ(GetGradientType(), 4);
  // One write attempt for each call: the refused store leaves the value absent, so the second call
  // finds nothing and tries again.
  EXPECT_EQ(refusing->m_Writes, 2);
}

}  // namespace
