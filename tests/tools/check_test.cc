// `lcmethod check` over files and folders: every entry has its line, names
// its file once, and counts; a folder of other files can be checked as it
// is; --json gives scripts the same in parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// Googletest builds a new fixture for each test, so each starts with its own lab folder of three
// files: a whole method, a cut one and a plain text. Tests may add or remove files without
// touching one another.
class CheckTest : public ::testing::Test {
 protected:
  CheckTest() {
    std::filesystem::create_directories(std::filesystem::u8path(Lab() + "/sub"));
    // A fatal ASSERT returns from the function it is in, which a constructor does not allow, so
    // this is an EXPECT.
    EXPECT_EQ(RunTool({"new", Lab() + "/good.vmm"}).m_Status, 0);
    m_Good = ReadBytes(Lab() + "/good.vmm");
    // Cutting at 200 bytes is what puts the expected checksum error at byte 196, four bytes before
    // the end; change both together.
    WriteBytes(Lab() + "/sub/cut.vmm", m_Good.substr(0, 200));
    WriteBytes(Lab() + "/README", "Methods of the lab.\n");
  }

  std::string Lab() const { return m_Folder.File("lab"); }

  // Expected texts are built with '/', while the tool may print '\\' on Windows. Every backslash
  // in the text is changed, not just those in paths.
  static std::string Slashes(std::string text) {
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
    return text;
  }

  ScratchFolder m_Folder;
  std::string m_Good;
};

// Without --methods-only the README counts as a failed file, and one failure is enough for exit
// status 3. The expected order is that of the bytes: 'R' comes before 'g', and "sub" follows.
TEST_F(CheckTest, AFolderGivesALinePerEntryAndASummary) {
  ToolRun run = RunTool({"check", Lab()});
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_EQ(Slashes(run.m_Out),
            Lab() + "/README: not a method file\n" +
            Lab() + "/good.vmm: ok\n" +
            Lab() + "/sub/cut.vmm: bad checksum at byte 196: the file is damaged "
                    "(checksum does not match)\n"
                    "3 files: 1 ok, 2 failed\n");
}

TEST_F(CheckTest, MethodsOnlyLeavesOutOtherFilesByTheirFirstBytes) {
  // A method cut inside its magic is still a damaged method, not another file.
  WriteBytes(Lab() + "/sub/stub.vmm", m_Good.substr(0, 4));
  // Four bytes and no more: like stub.vmm, this must be reported as truncated, not skipped.
  WriteBytes(Lab() + "/notes.vmm", "VMLC");
  WriteBytes(Lab() + "/plate.csv", "A1,B1\n");
  ToolRun run = RunTool({"check", "--methods-only", Lab()});
  EXPECT_EQ(run.m_Status, 3);
  const std::string out = Slashes(run.m_Out);
  EXPECT_EQ(out.find("README"), std::string::npos) << out;
  EXPECT_EQ(out.find("plate.csv"), std::string::npos) << out;
  EXPECT_NE(out.find(Lab() + "/notes.vmm: truncated at byte 4"), std::string::npos) << out;
  EXPECT_NE(out.find(Lab() + "/sub/stub.vmm: truncated at byte 4"), std::string::npos) << out;
  // good.vmm, cut.vmm, stub.vmm and notes.vmm make the four files; README and plate.csv are the
  // two skipped, which appear in this count but have no line.
  EXPECT_NE(out.find("4 files: 1 ok, 3 failed; 2 skipped\n"), std::string::npos) << out;

  // With the three damaged files gone, README and plate.csv are still there, so status 0 shows
  // that skipped files are not failures.
  std::filesystem::remove(std::filesystem::u8path(Lab() + "/sub/cut.vmm"));
  std::filesystem::remove(std::filesystem::u8path(Lab() + "/sub/stub.vmm"));
  std::filesystem::remove(std::filesystem::u8path(Lab() + "/notes.vmm"));
  ToolRun clean = RunTool({"check", "--methods-only", Lab()});
  EXPECT_EQ(clean.m_Status, 0) << clean.m_Out;
}

TEST_F(CheckTest, AnEmptyFolderIsZeroFiles) {
  const std::string empty = m_Folder.File("empty");
  std::filesystem::create_directories(std::filesystem::u8path(empty));
  ToolRun run = RunTool({"check", empty});
  EXPECT_EQ(run.m_Status, 0);
  EXPECT_EQ(run.m_Out, "0 files\n");
}

TEST_F(CheckTest, EachLineNamesItsFileOnceAndAnOpenFailureSaysWhy) {
  struct Case {
    std::string m_Path;
    std::string m_Reason;  // the start of what follows "PATH: "
  };
  const Case cases[] = {
      {Lab() + "/sub/cut.vmm", "bad checksum at byte 196: "},
      {Lab() + "/README", "not a method file"},
      // The system's own words follow, which differ between systems.
      {Lab() + "/missing.vmm", ""},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool({"check", c.m_Path});
    EXPECT_EQ(run.m_Status, 3);
    // rfind with position 0 can match only at the start, so this is a prefix test. The path is
    // compared as it was passed, without Slashes.
    EXPECT_EQ(run.m_Out.rfind(c.m_Path + ": " + c.m_Reason, 0), 0u) << run.m_Out;
    // Searching from index 1 steps over the mention at the start and finds any second one.
    EXPECT_EQ(run.m_Out.find(c.m_Path, 1), std::string::npos) << run.m_Out;
    EXPECT_EQ(run.m_Out.find("at byte 0"), std::string::npos) << run.m_Out;
    // The ": " and the line end take three characters, so a longer output has some reason in it,
    // even for the missing file, whose words are not fixed here.
    EXPECT_GT(run.m_Out.size(), c.m_Path.size() + 3) << "a reason";
  }
  // Unlike check, show reports the failure on the error stream, with the program's name in front.
  ToolRun show = RunTool({"show", Lab() + "/missing.vmm"});
  EXPECT_EQ(show.m_Status, 3);
  EXPECT_EQ(show.m_Err.rfind("lcmethod: " + Lab() + "/missing.vmm: ", 0), 0u) << show.m_Err;
  EXPECT_EQ(show.m_Err.find("at byte"), std::string::npos) << show.m_Err;
  EXPECT_EQ(show.m_Err.find("missing.vmm", show.m_Err.find("missing.vmm") + 1),
            std::string::npos)
      << show.m_Err;
}

TEST_F(CheckTest, JsonGivesOneObjectPerFile) {
  ToolRun run = RunTool({"check", "--json", Lab()});
  EXPECT_EQ(run.m_Status, 3);
  nlohmann::json files = nlohmann::json::parse(run.m_Out);
  // The indexes below need all three objects, in the order of the text output: README, good.vmm,
  // sub/cut.vmm.
  ASSERT_EQ(files.size(), 3u) << run.m_Out;
  EXPECT_EQ(Slashes(files[1]["path"]), Lab() + "/good.vmm");
  EXPECT_EQ(files[1]["ok"], true);
  EXPECT_TRUE(files[1]["reason"].is_null());
  const nlohmann::json& cut = files[2];
  EXPECT_EQ(cut["ok"], false);
  EXPECT_EQ(cut["byte"], 196);
  EXPECT_TRUE(cut["field"].is_null());
  // 13 is the length of "bad checksum " with its final space.
  EXPECT_EQ(cut["reason"].get<std::string>().compare(0, 13, "bad checksum "), 0);
  EXPECT_EQ(files[0]["reason"], "not a method file");

  // The folder sub holds just cut.vmm, hence one object; a path that does not exist also gets one
  // instead of an empty array.
  ToolRun empty = RunTool({"check", "--json", Lab() + "/sub", "--methods-only"});
  ToolRun none = RunTool({"check", "--json", m_Folder.File("lab/sub/none")});
  EXPECT_EQ(nlohmann::json::parse(none.m_Out).size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(empty.m_Out).size(), 1u);
}

}  // namespace
