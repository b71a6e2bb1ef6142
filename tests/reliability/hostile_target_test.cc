// Saves where the file system says no: a target that is a folder, a parent
// folder that does not exist. Each save reports 0 and changes nothing on
// disk. (A full disk and a folder that cannot be written, which need a
// POSIX child process, are in hostile_target_posix_test.cc.)
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "method/velmaris_method.h"
#include "tests/reliability/hostile_target_fixture.h"
#include "tests/support/sample_methods.h"

namespace {

TEST_F(HostileTargetTest, TargetIsAFolder) {
  const std::string folder = m_Scratch.File("folder.vmm");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(m_New.PutMethodToDiskFile(folder), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(m_Scratch.Names(), (std::vector<std::string>{"folder.vmm", "method.vmm"}));

  CVelMarisMethod target(m_Old);
  EXPECT_EQ(target.GetMethodFromDiskFile(folder), 0);
  EXPECT_TRUE(sample_methods::StoredBytes(target) == sample_methods::StoredBytes(m_Old));
}

TEST_F(HostileTargetTest, MissingParentFolder) {
  const std::string path = m_Scratch.File("missing") + "/method.vmm";
  EXPECT_EQ(m_New.PutMethodToDiskFile(path), 0);
  ExpectUnchanged();

  CVelMarisMethod target(m_Old);
  EXPECT_EQ(target.GetMethodFromDiskFile(path), 0);
  EXPECT_TRUE(sample_methods::StoredBytes(target) == sample_methods::StoredBytes(m_Old));
}

}  // namespace
