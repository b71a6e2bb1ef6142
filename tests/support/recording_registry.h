// A configuration store that logs every read as "key\name", so that a test
// can assert what was asked of the configuration, and every call of any
// kind (a read, a write, a listing), so that a test can assert that the
// configuration was not touched at all.
//
//   EXPECT_EQ(ConfigurationCallsOf([&] { record.Print(nullptr_printer); }),
//             std::vector<std::string>());
#ifndef VELMARIS_TESTS_SUPPORT_RECORDING_REGISTRY_H_
#define VELMARIS_TESTS_SUPPORT_RECORDING_REGISTRY_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/support/whole_line.h"

class RecordingRegistry : public velmaris::MemoryRegistry {
 public:
  bool Get(const std::string& key, const std::string& name,
           velmaris::RegistryValue* value) override {
    m_Reads.push_back(key + "\\" + name);
    m_Calls.push_back("Get " + key + "\\" + name);
    return velmaris::MemoryRegistry::Get(key, name, value);
  }
  bool Set(const std::string& key, const std::string& name,
           const velmaris::RegistryValue& value) override {
    m_Calls.push_back("Set " + key + "\\" + name);
    return velmaris::MemoryRegistry::Set(key, name, value);
  }
  std::vector<velmaris::RegistryEntry> List() override {
    m_Calls.push_back("List");
    return velmaris::MemoryRegistry::List();
  }

  const std::vector<std::string>& Reads() const { return m_Reads; }
  void ClearReads() { m_Reads.clear(); }
  // Every call in order: "Get key\name", "Set key\name", "List".
  const std::vector<std::string>& Calls() const { return m_Calls; }
  void ClearCalls() {
    m_Calls.clear();
    m_Reads.clear();
  }
  // How many reads named a key that contains `part`.
  int ReadsOf(const std::string& part) const {
    int count = 0;
    for (const std::string& read : m_Reads) {
      if (read.find(part) != std::string::npos) ++count;
    }
    return count;
  }

 private:
  std::vector<std::string> m_Reads;
  std::vector<std::string> m_Calls;
};

// Every call `run` makes to the configuration, on a recording store that
// holds the whole line (pump, autosampler and one UV detector of the line's
// makes, a quaternary gradient, a column factor), so that anything that did
// read would find something and go on reading. Before `run`, one read
// through the library's own registry functions must reach the store: an
// empty answer then means nothing was asked, not that the store was
// bypassed. The backend installed before is put back.
inline std::vector<std::string> ConfigurationCallsOf(
    const std::function<void()>& run) {
  auto registry = std::make_shared<RecordingRegistry>();
  test_support::ConfigureWholeLine(*registry);
  registry->Set(std::string(velmaris::kConfigurationKey) + "\\Column", "CRP",
                velmaris::RegistryValue::String("1.25"));
  const std::shared_ptr<velmaris::RegistryBackend> previous =
      velmaris::SetRegistryBackend(registry);
  registry->ClearCalls();
  std::string make;
  RegGetInstrumentMake("PUMP", make);
  const bool live = make == "VelMaris" && registry->Calls().size() == 1;
  registry->ClearCalls();
  if (live) run();
  velmaris::SetRegistryBackend(previous);
  if (!live) {
    ADD_FAILURE() << "a read through the registry functions did not reach "
                     "the recording store";
    return {"(the recording store was not in use)"};
  }
  return registry->Calls();
}

#endif  // VELMARIS_TESTS_SUPPORT_RECORDING_REGISTRY_H_
