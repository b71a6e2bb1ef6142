// The tool on the committed method files of tests/data/methods: `show
// --json` and `report` print what lies beside each file, and the JSON
// imports back into the same bytes, so the files, their values and their
// reports are pinned together.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

std::string Golden(const std::string& name) {
  return std::string(VELMARIS_TEST_DATA_DIR) + "/methods/" + name;
}

TEST(GoldenFilesTest, ShowReportAndImportAgreeWithTheCommittedFiles) {
  ScratchFolder folder;
  for (const std::string name : {"default", "edited", "rows-1000", "step-nan"}) {
    SCOPED_TRACE(name);
    // Copies in the scratch folder: under Wine the tool reads an argument
    // that starts with '/' as an option.
    const std::string method = folder.File(name + ".vmm");
    const std::string json_file = folder.File(name + ".json");
    ASSERT_TRUE(WriteBytes(method, ReadBytes(Golden(name + ".vmm"))));
    ASSERT_TRUE(WriteBytes(json_file, ReadBytes(Golden(name + ".json"))));
    ToolRun json = RunTool({"show", "--json", method});
    ASSERT_EQ(json.m_Status, 0) << json.m_Err;
    EXPECT_TRUE(json.m_Out == ReadBytes(Golden(name + ".json")));
    ToolRun report = RunTool({"report", method});
    ASSERT_EQ(report.m_Status, 0) << report.m_Err;
    EXPECT_TRUE(report.m_Out == ReadBytes(Golden(name + ".report.txt")));

    const std::string imported = folder.File(name + ".imported.vmm");
    ToolRun import = RunTool({"import", json_file, imported});
    ASSERT_EQ(import.m_Status, 0) << import.m_Err;
    EXPECT_TRUE(ReadBytes(imported) == ReadBytes(method));
  }
}

}  // namespace
