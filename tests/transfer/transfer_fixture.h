// Pieces the transfer and run tests share: the whole line configured in
// memory and methods with a timetable written as rows.
#ifndef VELMARIS_TESTS_TRANSFER_TRANSFER_FIXTURE_H_
#define VELMARIS_TESTS_TRANSFER_TRANSFER_FIXTURE_H_

#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include "host/configuration/memory_registry.h"
#include <string>
#include <vector>

#include "host/persistence/stored_values.h"
#include "method/velmaris_method.h"
#include "tests/method/method_fixture.h"

namespace transfer_test {

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Registry = std::make_shared<velmaris::MemoryRegistry>();
    ConfigureWholeLine(*m_Registry);
    m_Scope = std::make_unique<ScopedRegistry>(m_Registry);
  }
  void TearDown() override { m_Scope.reset(); }

  std::shared_ptr<velmaris::MemoryRegistry> m_Registry;
  std::unique_ptr<ScopedRegistry> m_Scope;
};

// time (min), %B, flow (ml/min); A is the rest.
struct Row {
  float m_Time;
  int m_B;
  float m_Flow;
};

// A timetable holding `rows` exactly as given, in that order (two rows of
// one time stay two), as a loaded table holds them.
inline CVelMarisGradientTable TableOf(std::initializer_list<Row> rows) {
  CVelMarisGradientTable table;
  table.SetSize(static_cast<int>(rows.size()));
  struct Writer : velmaris::MutableStoredValueVisitor {
    std::vector<Row> m_Rows;
    void Value(const velmaris::StoredPath& path,
               const velmaris::MutableStoredValue& value) override {
      if (path.Size() < 3) return;
      const Row& row = m_Rows[std::stoul(path[path.Size() - 2])];
      const std::string& name = path.Back();
      if (name == "Gradient Time") *value.Float() = row.m_Time;
      if (name == "Gradient Flow") *value.Float() = row.m_Flow;
      if (name == "Gradient  Loading Flow") *value.Float() = 0.125f;
      if (name == "Gradient\tA") *value.Int() = 100 - row.m_B;
      if (name == "Gradient\tB") *value.Int() = row.m_B;
      if (name == "Gradient\tEventA") *value.Int() = 1;
    }
  } writer;
  writer.m_Rows.assign(rows.begin(), rows.end());
  EXPECT_TRUE(velmaris::WalkStoredValues(table, writer));
  return table;
}

// A method of initial flow `flow`, stop time `run_time`, initial B of the
// first row, with the rows in the order given (kept as given: steps stay).
inline CVelMarisMethod MethodWith(float flow, float run_time, std::initializer_list<Row> rows,
                                  float injection = 10.0f) {
  CVelMarisMethod method;
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  initial.m_FlowRate = flow;
  initial.m_RunTime = run_time;
  if (rows.size() > 0) {
    initial.m_PumpBComp = rows.begin()->m_B;
    initial.m_PumpAComp = 100 - rows.begin()->m_B;
  }
  method.SetInitialCons(initial);
  method.SetGradient(TableOf(rows));
  CTavikAutoSamplerInitialCons sampler;
  method.GetSamplerInitialCons(sampler);
  sampler.m_InjectionVolume = injection;
  method.SetSamplerInitialCons(sampler);
  return method;
}

}  // namespace transfer_test

#endif  // VELMARIS_TESTS_TRANSFER_TRANSFER_FIXTURE_H_
