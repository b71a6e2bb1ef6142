// The library's load and unload steps, run in-process against the
// framework (the dynamic-load host runs them through a real load).
#include "method/library_module.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/runtime/framework.h"
#include "method/constant_texts.h"
#include "method/velmaris_method.h"
#include "tests/method/method_fixture.h"
#include "tests/support/recording_registry.h"

namespace {

int RecordsNamed(const std::string& name) {
  int count = 0;
  for (const velmaris::LibraryRecord& library : velmaris::ListLibraries()) {
    if (library.m_Name == name) ++count;
  }
  return count;
}

// A class the host registered itself before loading the library.
struct HostThing : PersistentObject {};

class LibraryModuleTest : public ::testing::Test {
 protected:
  LibraryModuleTest() : m_Scope(std::make_shared<velmaris::MemoryRegistry>()) {
    // This program links the library statically and never loaded it.
    EXPECT_EQ(RecordsNamed(velmaris::kVelMarisLibraryName), 0);
    velmaris::ConstantTexts::Release();
  }
  ~LibraryModuleTest() override {
    for (int i = 0; i < 4 && velmaris::IsLibraryLoaded(&m_Instance); ++i) {
      velmaris::VelMarisLibraryDetach();
    }
  }

  int m_Instance = 0;  // its address stands for the instance handle
  ScopedRegistry m_Scope;
};

TEST_F(LibraryModuleTest, AttachRegistersEveryClassAndDetachTakesItOut) {
  velmaris::VelMarisLibraryAttach(&m_Instance);
  EXPECT_TRUE(velmaris::ConstantTexts::IsBuilt());
  ASSERT_TRUE(velmaris::IsLibraryLoaded(&m_Instance));
  EXPECT_EQ(RecordsNamed(velmaris::kVelMarisLibraryName), 1);

  std::vector<std::string> names;
  for (const velmaris::ClassRecord& record :
       velmaris::VelMarisLibraryClasses()) {
    names.push_back(record.m_Name);
    EXPECT_TRUE(velmaris::FindClass(record.m_Name).has_value())
        << record.m_Name;
    velmaris::ObjectHandle object = velmaris::CreateObject(record.m_Name);
    ASSERT_TRUE(object) << record.m_Name;
    velmaris::ObjectHandle other = velmaris::CreateObject(record.m_Name);
    EXPECT_EQ(object.Equals(other), 1) << record.m_Name;
    EXPECT_TRUE(other.Assign(object)) << record.m_Name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "CVelMarisMethod", "CVelMarisInitialConditions",
                       "CVelMarisGradient", "CVelMarisGradientTable",
                       "CVelMarisGradientEntry", "CVelMarisInitialEvents",
                       "CTavikAutoSamplerInitialCons",
                       "CVelMarisUVDetectorMethod",
                       "CTavikAutoSamplerMethodConfig"}));

  // A method made by name is a default method and prints through the
  // handle, with its section selector.
  velmaris::ObjectHandle method = velmaris::CreateObject("CVelMarisMethod");
  ASSERT_TRUE(method);
  EXPECT_EQ(*static_cast<CVelMarisMethod*>(method.Get()) == CVelMarisMethod(),
            1);
  EXPECT_EQ(ConfigurationCallsOf([&method] {
              EXPECT_TRUE(method.Print(static_cast<ReportPrinter*>(nullptr)));
              EXPECT_TRUE(
                  method.Print(static_cast<ExportRecord*>(nullptr), "ALL"));
            }),
            std::vector<std::string>());
  method.Reset();

  velmaris::VelMarisLibraryDetach();
  EXPECT_FALSE(velmaris::IsLibraryLoaded(&m_Instance));
  EXPECT_EQ(RecordsNamed(velmaris::kVelMarisLibraryName), 0);
  EXPECT_FALSE(velmaris::FindClass("CVelMarisMethod").has_value());
  EXPECT_FALSE(velmaris::ConstantTexts::IsBuilt());
}

TEST_F(LibraryModuleTest, TheHostsOwnClassesStayTheHosts) {
  const velmaris::ClassLists before = velmaris::SetAsideClassLists();
  velmaris::RegisterClass(
      velmaris::ClassOperationsOf<HostThing>::Record("HostThing"));

  velmaris::VelMarisLibraryAttach(&m_Instance);
  // Still in the host's current lists, not in the library's record.
  const velmaris::ClassLists current =
      velmaris::RestoreClassLists(velmaris::ClassLists());
  ASSERT_EQ(current.m_Classes.size(), 1u);
  EXPECT_EQ(current.m_Classes[0].m_Name, "HostThing");
  for (const velmaris::LibraryRecord& library : velmaris::ListLibraries()) {
    if (library.m_Instance != &m_Instance) continue;
    for (const velmaris::ClassRecord& record : library.m_Classes) {
      EXPECT_NE(record.m_Name, "HostThing");
    }
  }
  velmaris::RestoreClassLists(before);
  velmaris::VelMarisLibraryDetach();
}

TEST_F(LibraryModuleTest, AttachingAgainDoesNotRegisterTwice) {
  velmaris::VelMarisLibraryAttach(&m_Instance);
  velmaris::VelMarisLibraryAttach(&m_Instance);
  EXPECT_EQ(RecordsNamed(velmaris::kVelMarisLibraryName), 1);

  // Only the matching last detach takes the record out.
  velmaris::VelMarisLibraryDetach();
  EXPECT_TRUE(velmaris::IsLibraryLoaded(&m_Instance));
  EXPECT_TRUE(velmaris::ConstantTexts::IsBuilt());
  velmaris::VelMarisLibraryDetach();
  EXPECT_FALSE(velmaris::IsLibraryLoaded(&m_Instance));
  // A detach too many does nothing.
  velmaris::VelMarisLibraryDetach();
  EXPECT_EQ(RecordsNamed(velmaris::kVelMarisLibraryName), 0);
}

}  // namespace
