// Pieces the pictures tests share: the whole line configured in memory,
// methods with a known timetable, and counting of substrings.
#ifndef VELMARIS_TESTS_RENDER_RENDER_FIXTURE_H_
#define VELMARIS_TESTS_RENDER_RENDER_FIXTURE_H_

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "method/velmaris_method.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"
#include "tests/method/method_fixture.h"
#include "tests/support/xml_document.h"

namespace render_test {

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Registry = std::make_shared<velmaris::MemoryRegistry>();
    ConfigureWholeLine(*m_Registry);
    m_Scope = std::make_unique<ScopedRegistry>(m_Registry);
  }
  void TearDown() override { m_Scope.reset(); }

  void SetGradientType(int type) {
    m_Registry->Set(
        velmaris::kConfigurationKey, "Gradient",
        velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(type)));
  }

  std::shared_ptr<velmaris::MemoryRegistry> m_Registry;
  std::unique_ptr<ScopedRegistry> m_Scope;
};

struct Row {
  float m_Time;
  int m_B;
  int m_C;
  int m_D;
  float m_Flow;
  int m_EventA;
  int m_EventB;
};

inline CVelMarisGradientEntry EntryOf(const Row& row) {
  CVelMarisGradientEntry entry;
  entry.Time() = row.m_Time;
  entry.PercentB() = row.m_B;
  entry.PercentC() = row.m_C;
  entry.PercentD() = row.m_D;
  entry.PercentA() = 100 - row.m_B - row.m_C - row.m_D;
  entry.Flow() = row.m_Flow;
  entry.EventA() = row.m_EventA;
  entry.EventB() = row.m_EventB;
  return entry;
}

// A method with the run time `run_time` whose timetable holds `rows`, added
// through the table's own AddTableEntry (sorted; a row of a time already
// present replaces that row).
inline CVelMarisMethod MethodWith(std::initializer_list<Row> rows, float run_time) {
  CVelMarisMethod method;
  CVelMarisGradientTable table;
  for (const Row& row : rows) table.AddTableEntry(EntryOf(row));
  method.SetGradient(table);
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  initial.m_RunTime = run_time;
  method.SetInitialCons(initial);
  return method;
}

// The picture or page parsed as XML; a failure of the test when it is not.
inline test_support::XmlDocument ExpectXml(const std::string& text) {
  test_support::XmlDocument document = test_support::ParseXml(text);
  EXPECT_EQ(document.m_Error, "") << text.substr(0, 2000);
  return document;
}

inline std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace render_test

#endif  // VELMARIS_TESTS_RENDER_RENDER_FIXTURE_H_
