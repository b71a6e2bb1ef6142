// The fixture of the FileRegistry tests: a folder of the test's own with a
// configuration file path in it, and the helpers that read and write that
// file and list what else the folder holds.
#ifndef VELMARIS_TESTS_HOST_FILE_REGISTRY_FIXTURE_H_
#define VELMARIS_TESTS_HOST_FILE_REGISTRY_FIXTURE_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/file_registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

class FileRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { m_Path = m_Folder.File("config.reg"); }

  void WriteFile(const std::string& text) {
    ASSERT_TRUE(test_support::WriteBytes(m_Path, text)) << m_Path;
  }
  std::string ReadFile() { return test_support::ReadBytes(m_Path); }
  // Files in the folder other than the configuration and its lock.
  std::vector<std::string> Strays() {
    std::vector<std::string> names;
    for (const std::string& name : m_Folder.Names()) {
      if (name != "config.reg" && name != "config.reg.lock") {
        names.push_back(name);
      }
    }
    return names;
  }

  test_support::ScratchFolder m_Folder;
  std::string m_Path;
};

// One writer of the concurrency tests: adds its own values v0 .. v<count-1>
// under "Writers\<who>"; none may be lost to another writer's rewrite.
inline void WriteMany(const std::string& path, const std::string& who, int count) {
  velmaris::FileRegistry registry(path);
  for (int i = 0; i < count; ++i) {
    if (!registry.Set(
            "Writers\\" + who, "v" + std::to_string(i),
            velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(i)))) {
      ADD_FAILURE() << registry.LastError();
      return;
    }
  }
}

#endif  // VELMARIS_TESTS_HOST_FILE_REGISTRY_FIXTURE_H_
