// The fixture of the FileRegistry tests: a folder of the test's own with a
// configuration file path in it, and the helpers that read and write that
// file and list what else the folder holds.
#ifndef VELMARIS_TESTS_HOST_FILE_REGISTRY_FIXTURE_H_
#define VELMARIS_TESTS_HOST_FILE_REGISTRY_FIXTURE_H_

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/file_registry.h"
#include "host/configuration/registry_backend.h"

class FileRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info =
        ::testing::UnitTest::GetInstance()->current_test_info();
    m_Dir = std::filesystem::temp_directory_path() /
            ("velmaris_registry_" + std::to_string(::getpid()) + "_" +
             info->name());
    std::filesystem::remove_all(m_Dir);
    std::filesystem::create_directories(m_Dir);
    m_Path = (m_Dir / "config.reg").string();
  }
  void TearDown() override { std::filesystem::remove_all(m_Dir); }

  void WriteFile(const std::string& text) {
    std::ofstream out(m_Path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::string ReadFile() {
    std::ifstream in(m_Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Files in the folder other than the configuration and its lock.
  std::vector<std::string> Strays() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Dir)) {
      const std::string name = entry.path().filename().string();
      if (name != "config.reg" && name != "config.reg.lock") {
        names.push_back(name);
      }
    }
    return names;
  }

  std::filesystem::path m_Dir;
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
