// diff matches timetable rows by time: a row inserted, removed, moved in
// time or changed in one value, and the rows of a step, each as one line
// in the words the audit trail's history uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

const std::string kRows = "VelMarisPumpGradient/Gradient Table/Gradient Array";
const std::string kArrow = " \xE2\x86\x92 ";

std::string Row(const std::string& time, int a, int b) {
  return "{Gradient Time: " + time + ", Gradient\\tA: " + std::to_string(a) +
         ", Gradient\\tB: " + std::to_string(b) +
         ", Gradient\\tC: 0, Gradient\\tD: 0, Gradient Flow: 0.3, Gradient  Loading Flow: "
         "0.3, Gradient\\tEventA: 0, Gradient\\tEventB: 0, Gradient\\tEvent3: 0, "
         "Gradient\\tEvent6: 0, Gradient\\tEvent7: 0, Gradient\\tEvent8: 0}";
}

TEST(DiffByTimeTest, EachChangeOfATimetableIsOneLine) {
  ScratchFolder folder;
  const std::string base = folder.File("base.vmm");
  ASSERT_EQ(RunTool({"new", base}).m_Status, 0);
  for (const char* row : {"time=0 B=0", "time=5 B=10", "time=10 B=20", "time=15 B=30"}) {
    std::vector<std::string> arguments = {"gradient", base, "add"};
    std::string text = row;
    arguments.push_back(text.substr(0, text.find(' ')));
    arguments.push_back(text.substr(text.find(' ') + 1));
    ASSERT_EQ(RunTool(arguments).m_Status, 0);
  }
  struct Case {
    const char* m_What;
    std::vector<std::vector<std::string>> m_Edits;  // FILE stands for the copy
    std::string m_Out;
    std::vector<std::string> m_Marks;  // of the HTML list's rows, in order
  };
  const Case cases[] = {
      {"a row inserted in the middle",
       {{"gradient", "FILE", "add", "time=7.5", "B=40"}},
       kRows + "/2: row added at 7.5 min: " + Row("7.5", 60, 40) + "\n", {"added"}},
      {"a row removed",
       {{"gradient", "FILE", "delete", "5"}},
       kRows + "/1: row removed at 5.0 min: " + Row("5.0", 90, 10) + "\n", {"removed"}},
      {"a row moved in time",
       {{"gradient", "FILE", "set", "2", "time=11"}},
       kRows + "/2/Gradient Time: 10.0" + kArrow + "11.0\n", {"changed"}},
      {"a row changed in one value",
       {{"gradient", "FILE", "set", "2", "A=70", "B=30"}},
       kRows + "/2/Gradient\\tA: 80" + kArrow + "70\n" + kRows +
           "/2/Gradient\\tB: 20" + kArrow + "30\n",
       {"changed", "changed"}},
      // A step: a second row at the time of an existing one.
      {"a step",
       {{"gradient", "FILE", "set", "3", "time=10", "A=50", "B=50"}},
       kRows + "/3: row added at 10.0 min: " + Row("10.0", 50, 50) + "\n" + kRows +
           "/3: row removed at 15.0 min: " + Row("15.0", 70, 30) + "\n",
       {"added", "removed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_What);
    const std::string copy = folder.File("copy.vmm");
    ASSERT_TRUE(WriteBytes(copy, ReadBytes(base)));
    for (std::vector<std::string> edit : c.m_Edits) {
      for (std::string& word : edit) {
        if (word == "FILE") word = copy;
      }
      const ToolRun run = RunTool(edit);
      ASSERT_EQ(run.m_Status, 0) << run.m_Err;
    }
    const ToolRun run = RunTool({"diff", base, copy});
    EXPECT_EQ(run.m_Status, 1) << run.m_Err;
    EXPECT_EQ(run.m_Out, c.m_Out);
    // The page lists the same changes and marks each row by what it is.
    const std::string page = RunTool({"diff", "--html", base, copy}).m_Out;
    std::vector<std::string> marks;
    const std::string mark = "<tr class=\"row-";
    for (std::size_t at = 0; (at = page.find(mark, at)) != std::string::npos; ++at) {
      const std::size_t begin = at + mark.size();
      marks.push_back(page.substr(begin, page.find('"', begin) - begin));
    }
    EXPECT_EQ(marks, c.m_Marks);
    // --by-index keeps the row-by-row form (the same lines where no row
    // was added or removed).
    if (c.m_Marks != std::vector<std::string>{"changed"} &&
        c.m_Marks != std::vector<std::string>{"changed", "changed"}) {
      EXPECT_NE(RunTool({"diff", "--by-index", base, copy}).m_Out, run.m_Out);
    }
    // History, of the same edit through a trail, uses the same words.
    const std::string audited = folder.File("audited.vmm");
    ASSERT_TRUE(WriteBytes(audited, ReadBytes(base)));
    std::remove((audited + ".audit").c_str());
    ASSERT_EQ(RunTool({"audit", "start", audited}).m_Status, 0);
    for (std::vector<std::string> edit : c.m_Edits) {
      for (std::string& word : edit) {
        if (word == "FILE") word = audited;
      }
      ASSERT_EQ(RunTool(edit).m_Status, 0);
    }
    if (c.m_Edits.size() == 1) {
      const std::string history = RunTool({"history", audited}).m_Out;
      std::string indented;
      for (std::size_t at = 0; at < c.m_Out.size();) {
        const std::size_t end = c.m_Out.find('\n', at) + 1;
        indented += "    " + c.m_Out.substr(at, end - at);
        at = end;
      }
      EXPECT_NE(history.find(indented), std::string::npos) << history;
    }
  }
}

}  // namespace
