// A method file marked read-only is not rewritten without --force, and one
// rewritten with --force is still marked read-only afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;

namespace fs = std::filesystem;

// Takes away or gives back the write permission of owner, group and others alike; giving it back
// sets all three, whatever was set before. An ASSERT here leaves only this function, so the test
// itself would run on after a failure.
void MarkReadOnly(const std::string& path, bool read_only) {
  std::error_code error;
  fs::permissions(fs::u8path(path),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  read_only ? fs::perm_options::remove : fs::perm_options::add, error);
  ASSERT_FALSE(error) << error.message();
}

// Looks at the owner's write bit alone.
bool IsReadOnly(const std::string& path) {
  return (fs::status(fs::u8path(path)).permissions() & fs::perms::owner_write) ==
         fs::perms::none;
}

// The three edits are refused in the same words and leave the bytes as they were. The timetable of
// a new method is empty, so deleting index 0 also shows that the mark is reported before a missing
// row.
TEST(FileProtectionTest, AReadOnlyMethodIsRewrittenOnlyWithForceAndStaysReadOnly) {
  ScratchFolder folder;
  const std::string method = folder.File("m.vmm");
  ASSERT_EQ(RunTool({"new", method}).m_Status, 0);
  const std::string before = ReadBytes(method);
  MarkReadOnly(method, true);
  const std::vector<std::vector<std::string>> edits = {
      {"set", method, "VelMarisPumpInitialConditions/RunTime=9"},
      {"gradient", method, "add", "time=3"},
      {"gradient", method, "delete", "index=0"}};
  for (const std::vector<std::string>& edit : edits) {
    SCOPED_TRACE(edit[0] + " " + edit[2]);
    ToolRun run = RunTool(edit);
    EXPECT_EQ(run.m_Status, 3);
    EXPECT_EQ(run.m_Err,
              "lcmethod: " + method + ": is read-only (--force replaces it all the same)\n");
    EXPECT_EQ(ReadBytes(method), before);
  }
  ToolRun forced = RunTool({"set", method, "VelMarisPumpInitialConditions/RunTime=9", "--force"});
  EXPECT_EQ(forced.m_Status, 0) << forced.m_Err;
  EXPECT_NE(ReadBytes(method), before);
  EXPECT_TRUE(IsReadOnly(method));
  // A second forced edit starts from the file the first one left, so the mark must have outlived a
  // replace to be tested again here.
  ToolRun added = RunTool({"gradient", method, "add", "time=3", "--force"});
  EXPECT_EQ(added.m_Status, 0) << added.m_Err;
  EXPECT_TRUE(IsReadOnly(method));

  // new --force replaces it too, and keeps the mark.
  ToolRun renewed = RunTool({"new", method, "--force"});
  EXPECT_EQ(renewed.m_Status, 0) << renewed.m_Err;
  // A new method has the same bytes each time, so this shows that both forced edits are gone.
  EXPECT_EQ(ReadBytes(method), before);
  EXPECT_TRUE(IsReadOnly(method));
  // Done while the folder still exists: on Windows a file marked read-only refuses to be deleted.
  MarkReadOnly(method, false);
}

}  // namespace
