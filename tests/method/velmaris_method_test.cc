// The method aggregate: run length, copies and comparison, the component
// accessors and the stored top level. Includes the umbrella header, so that
// it is seen to compile on its own.
#include "velmaris.h"

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "tests/method/method_fixture.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stored_leaf_driver.h"

namespace {

// One component of the method: how to change it in place, and whether two
// methods hold equal copies of it (by the component's own operator==).
struct Component {
  std::string m_Name;
  std::function<void(CVelMarisMethod&)> m_Change;
  std::function<bool(const CVelMarisMethod&, const CVelMarisMethod&)> m_Same;
};

template <class T>
bool SameBy(void (CVelMarisMethod::*get)(T&) const, const CVelMarisMethod& a,
            const CVelMarisMethod& b) {
  T from_a;
  T from_b;
  (a.*get)(from_a);
  (b.*get)(from_b);
  return (from_a == from_b) != 0;
}

// Each change goes out through the copy-out accessor and back through the
// copy-in one, as a host edits a method.
std::vector<Component> Components() {
  using M = CVelMarisMethod;
  return {
      {"pump initial conditions",
       [](M& m) {
         CVelMarisInitialConditions c;
         m.GetInitialCons(c);
         c.m_SolventD = "Methanol";
         m.SetInitialCons(c);
       },
       [](const M& a, const M& b) {
         return SameBy<CVelMarisInitialConditions>(&M::GetInitialCons, a, b);
       }},
      {"gradient",
       [](M& m) {
         CVelMarisGradientTable table = m.GetGradient();
         CVelMarisGradientEntry entry;
         entry.Time() = 99.0f;
         entry.LoadingFlow() = 0.125f;
         table.AddTableEntry(entry);
         m.SetGradient(table);
       },
       [](const M& a, const M& b) {
         return SameBy<CVelMarisGradient>(&M::GetGradient, a, b);
       }},
      {"pump initial events",
       [](M& m) {
         CVelMarisInitialEvents e;
         m.GetInitialEvents(e);
         e.m_InitSwitch8 = e.m_InitSwitch8 == 0 ? 1 : 0;
         m.SetInitialEvents(e);
       },
       [](const M& a, const M& b) {
         return SameBy<CVelMarisInitialEvents>(&M::GetInitialEvents, a, b);
       }},
      {"autosampler initial conditions",
       [](M& m) {
         CTavikAutoSamplerInitialCons s;
         m.GetSamplerInitialCons(s);
         s.m_InjectionMethod = "Partial loop";
         m.SetSamplerInitialCons(s);
       },
       [](const M& a, const M& b) {
         return SameBy<CTavikAutoSamplerInitialCons>(&M::GetSamplerInitialCons,
                                                     a, b);
       }},
      {"UV detector voltage",
       [](M& m) {
         CVelMarisUVDetectorMethod d;
         m.GetUVDetector(d);
         d.m_MaxOutputVoltage = 1.0f;
         m.SetUVDetector(d);
       },
       [](const M& a, const M& b) {
         return SameBy<CVelMarisUVDetectorMethod>(&M::GetUVDetector, a, b);
       }},
      {"autosampler method configuration",
       [](M& m) {
         CTavikAutoSamplerMethodConfig c;
         m.GetSamplerMethodConfig(c);
         c.m_LastTransportVial = "B,7";
         m.SetSamplerMethodConfig(c);
       },
       [](const M& a, const M& b) {
         return SameBy<CTavikAutoSamplerMethodConfig>(
             &M::GetSamplerMethodConfig, a, b);
       }},
  };
}

class MethodTest : public ::testing::Test {
 protected:
  // Every test sees the same configuration, so that methods built in
  // different tests start alike.
  MethodTest() : m_Scope(std::make_shared<velmaris::MemoryRegistry>()) {}
  ScopedRegistry m_Scope;
};

TEST_F(MethodTest, RunLengthIsThePumpRunTime) {
  CVelMarisMethod method;
  EXPECT_EQ(method.GetRunLength(), 1.0);
  EXPECT_EQ(method.GetRunTime(), 1.0f);

  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  pump.m_RunTime = 12.3f;
  method.SetInitialCons(pump);
  EXPECT_EQ(method.GetRunTime(), 12.3f);
  // Widened from the stored float, not rounded to a decimal.
  EXPECT_EQ(method.GetRunLength(), static_cast<double>(12.3f));

  LCMethod bare;
  EXPECT_EQ(bare.GetRunLength(), 0.0);
  // Through the base, as a host asks any method.
  LCMethod& as_base = method;
  EXPECT_EQ(as_base.GetRunLength(), static_cast<double>(12.3f));
}

TEST_F(MethodTest, CopiesCompareEqualToTheirSource) {
  const CVelMarisMethod source = sample_methods::Edited(4);
  const CVelMarisMethod constructed(source);
  CVelMarisMethod assigned;
  EXPECT_EQ(assigned == source, 0);
  assigned = source;
  EXPECT_EQ(constructed == source, 1);
  EXPECT_EQ(assigned == source, 1);
  EXPECT_EQ(source == assigned, 1);

  CVelMarisMethod self = source;
  CVelMarisMethod& alias = self;
  self = alias;
  EXPECT_EQ(self == source, 1);
}

TEST_F(MethodTest, AChangeInAnyOneComponentMakesMethodsUnequal) {
  for (const Component& component : Components()) {
    SCOPED_TRACE(component.m_Name);
    const CVelMarisMethod source = sample_methods::Edited(4);
    CVelMarisMethod copy(source);
    component.m_Change(copy);
    EXPECT_EQ(copy == source, 0);
    EXPECT_EQ(source == copy, 0);
  }
}

// Every value a method stores, each row's among them, found by the walk and
// not by a list of components: changed, the method differs; copied, saved
// and loaded (in a buffer, and through the method file road a host takes),
// the change comes back.
TEST_F(MethodTest, EveryStoredValueMakesMethodsUnequalAndComesBackFromAFile) {
  const test_support::ScratchFolder folder;
  const std::string path = folder.File("m.vmm");
  component_test::ExpectEveryStoredValueSeen(
      sample_methods::Edited(2),
      [&](const velmaris::StoredPath&, const CVelMarisMethod& changed) {
        CVelMarisMethod saving(changed);
        ASSERT_EQ(saving.PutMethodToDiskFile(path), 1);
        CVelMarisMethod loaded;
        ASSERT_EQ(loaded.GetMethodFromDiskFile(path), 1);
        component_test::ExpectSameStoredValues(loaded, changed);
        EXPECT_EQ(loaded == changed, 1);
      });
}

TEST_F(MethodTest, GetChangeSetChangesOnlyThatComponent) {
  const std::vector<Component> components = Components();
  for (const Component& changed : components) {
    SCOPED_TRACE(changed.m_Name);
    const CVelMarisMethod before = sample_methods::Edited(4);
    CVelMarisMethod after(before);
    changed.m_Change(after);
    for (const Component& other : components) {
      EXPECT_EQ(other.m_Same(before, after), &other == &changed ? false : true)
          << other.m_Name;
    }
  }
}

TEST_F(MethodTest, CopyOutAndCopyInTakeTheWholeComponent) {
  // The target of a copy-out holds other values in every member beforehand.
  const CVelMarisMethod edited = sample_methods::Edited(4);
  CVelMarisMethod fresh;

  CVelMarisInitialConditions pump;
  edited.GetInitialCons(pump);
  fresh.SetInitialCons(pump);
  CVelMarisGradient gradient;
  edited.GetGradient(gradient);
  fresh.SetGradient(gradient);
  CVelMarisInitialEvents events;
  edited.GetInitialEvents(events);
  fresh.SetInitialEvents(events);
  CTavikAutoSamplerInitialCons sampler;
  edited.GetSamplerInitialCons(sampler);
  fresh.SetSamplerInitialCons(sampler);
  CVelMarisUVDetectorMethod detector;
  edited.GetUVDetector(detector);
  fresh.SetUVDetector(detector);
  CTavikAutoSamplerMethodConfig config;
  edited.GetSamplerMethodConfig(config);
  fresh.SetSamplerMethodConfig(config);

  EXPECT_EQ(fresh == edited, 1);
  EXPECT_EQ(CVelMarisMethod() == edited, 0);
}

TEST_F(MethodTest, TheTimetableAloneGoesInAndOut) {
  const CVelMarisMethod before = sample_methods::Edited(4);
  CVelMarisMethod after(before);

  CVelMarisGradientTable table;
  for (float time : {4.0f, 1.0f, 2.0f}) {
    CVelMarisGradientEntry entry;
    entry.Time() = time;
    entry.PercentC() = 40;
    table.AddTableEntry(entry);
  }
  after.SetGradient(table);
  EXPECT_EQ(after.GetGradient() == table, 1);

  CVelMarisGradient expected;
  expected.SetGradientTable(table);
  CVelMarisGradient held;
  after.GetGradient(held);
  EXPECT_EQ(held == expected, 1);

  for (const Component& other : Components()) {
    EXPECT_EQ(other.m_Same(before, after), other.m_Name != "gradient")
        << other.m_Name;
  }
}

TEST_F(MethodTest, FieldTableIsTheSixComponentsInMemberOrder) {
  CVelMarisMethod method;
  PersistentFieldList fields(9);
  fields[8]("left over", nullptr, 4);
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  method.Fields(fields, handler);
  EXPECT_EQ(handler, nullptr);

  const std::vector<std::string> names = {
      "VelMarisPumpInitialConditions", "VelMarisPumpGradient",
      "VelMarisPumpInitialEvents",     "TavikSamplerInitialCons",
      "VelMarisUVDetectorMethod",      "TavikSamplerMethodConfig"};
  ASSERT_EQ(fields.size(), names.size());

  // Each name leads to the component of its own kind: two entries whose
  // objects were swapped would still load what they saved, but would store
  // every component under another component's name.
  const std::vector<std::type_index> kinds = {
      typeid(CVelMarisInitialConditions),
      typeid(CVelMarisGradient),
      typeid(CVelMarisInitialEvents),
      typeid(CTavikAutoSamplerInitialCons),
      typeid(CVelMarisUVDetectorMethod),
      typeid(CTavikAutoSamplerMethodConfig)};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(fields[i].Name(), names[i]);
    EXPECT_EQ(fields[i].TypeCode(), kTypeObject);
    ASSERT_NE(fields[i].Address(), nullptr);
    const auto* component = static_cast<PersistentObject*>(fields[i].Address());
    EXPECT_EQ(std::type_index(typeid(*component)), kinds[i]) << names[i];
  }
  // Changing the object found through the table changes the method.
  auto* pump = static_cast<CVelMarisInitialConditions*>(
      static_cast<PersistentObject*>(fields[0].Address()));
  auto* detector = static_cast<CVelMarisUVDetectorMethod*>(
      static_cast<PersistentObject*>(fields[4].Address()));
  pump->m_RunTime = 7.5f;
  detector->m_Wavelength2 = 410;
  EXPECT_EQ(method.GetRunTime(), 7.5f);
  CVelMarisUVDetectorMethod read;
  method.GetUVDetector(read);
  EXPECT_EQ(read.m_Wavelength2, 410);
}

}  // namespace
