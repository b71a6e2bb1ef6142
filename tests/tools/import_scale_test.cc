// show --json and import agree on a method far larger than any lab's: the
// JSON of 300 000 timetable rows (some 130 MB) goes back into a
// byte-identical file, as the JSON of the same rows.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

#if defined(_WIN32)
// Under Wine, the 130 MB through the test's pipes takes longer than the
// test's time limit on a busy machine; the same road at a tenth of the rows
// shows the same agreement, and the Linux run shows the size.
constexpr int kRows = 30000;
#else
constexpr int kRows = 300000;
#endif

std::string RowsJson() {
  // A plausible run, so that the import has nothing to warn of.
  std::string json =
      "{\"VelMarisPumpInitialConditions\": {\"RunTime\": 400000.0},"
      " \"VelMarisPumpGradient\": {\"Gradient Table\": {\"Gradient Array\": [";
  json.reserve(static_cast<std::size_t>(kRows) * 100);
  for (int i = 0; i < kRows; ++i) {
    if (i > 0) json += ",";
    json += "{\"Gradient Time\": " + std::to_string(i) + ".25, \"Gradient\\tA\": " +
            std::to_string(100 - i % 101) + ", \"Gradient\\tB\": " +
            std::to_string(i % 101) + ", \"Gradient Flow\": 0.5, \"Gradient\\tEvent8\": " +
            std::to_string(i % 2) + "}";
  }
  return json + "]}}}";
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

TEST(ImportScaleTest, ShowJsonOfThreeHundredThousandRowsImportsByteIdentical) {
  ScratchFolder folder;
  const std::string rows = folder.File("rows.json");
  WriteBytes(rows, RowsJson());
  const std::string first = folder.File("first.vmm");
  ToolRun made = RunTool({"import", rows, first});
  ASSERT_EQ(made.m_Status, 0) << made.m_Err;

  ToolRun shown = RunTool({"show", "--json", first});
  ASSERT_EQ(shown.m_Status, 0) << shown.m_Err;
#if !defined(_WIN32)
  EXPECT_GT(shown.m_Out.size(), 64u * 1024 * 1024) << "beyond the old limit";
#endif
  EXPECT_EQ(Count(shown.m_Out, "\"Gradient Time\": "), static_cast<std::size_t>(kRows));
  const std::string json = folder.File("shown.json");
  WriteBytes(json, shown.m_Out);

  const std::string second = folder.File("second.vmm");
  ToolRun again = RunTool({"import", json, second});
  ASSERT_EQ(again.m_Status, 0) << again.m_Err;
  EXPECT_TRUE(ReadBytes(first) == ReadBytes(second));
  ToolRun reshown = RunTool({"show", "--json", second});
  EXPECT_TRUE(reshown.m_Out == shown.m_Out);
}

}  // namespace
