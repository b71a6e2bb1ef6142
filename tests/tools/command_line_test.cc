// lcmethod's command line as one table: --help, the man page and the bash
// completion list the same commands, the committed reference page is the
// one the table makes, and a group says which of its
// commands it lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;

// The command names a --help text lists under "Subcommands:".
std::vector<std::string> HelpCommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  std::string line;
  // Names count only between the heading and the next blank line. Within it, a line whose third
  // character is a space is skipped, so text indented deeper than the names is not taken for one.
  // A help text without the heading gives an empty list.
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line == "Subcommands:") {
      inside = true;
    } else if (inside && line.size() > 2 && line[0] == ' ' && line[2] != ' ') {
      // For "  config   text" the space is found at 8, so six characters from position 2 give
      // "config". With no space after the name, the count is huge and substr stops at the end of
      // the line.
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (inside && line.empty()) {
      inside = false;
    }
  }
  return names;
}

TEST(CommandLineTest, HelpManPageAndCompletionListTheSameCommands) {
  ToolRun help = RunTool({"--help"});
  ASSERT_EQ(help.m_Status, 0) << help.m_Err;
  ToolRun man = RunTool({"generate", "man"});
  ASSERT_EQ(man.m_Status, 0) << man.m_Err;
  ToolRun completion = RunTool({"generate", "bash-completion"});
  ASSERT_EQ(completion.m_Status, 0) << completion.m_Err;

  std::vector<std::string> commands;
  for (const std::string& top : HelpCommands(help.m_Out)) {
    ToolRun sub = RunTool({top, "--help"});
    ASSERT_EQ(sub.m_Status, 0) << top;
    std::vector<std::string> children = HelpCommands(sub.m_Out);
    // A group is not a command by itself: it goes in as "config show" and so on, while a name
    // without subcommands goes in alone.
    if (children.empty()) commands.push_back(top);
    for (const std::string& child : children) commands.push_back(top + " " + child);
  }
  // Without this floor, a help layout that HelpCommands cannot parse would leave the loop below
  // with nothing to check.
  ASSERT_GE(commands.size(), 12u) << help.m_Out;
  for (const std::string& command : commands) {
    // The closing font change is part of the search, so "config" alone would not be found in
    // "config show".
    EXPECT_NE(man.m_Out.find("\\fBlcmethod " + command + "\\fR"), std::string::npos)
        << command;
    EXPECT_NE(completion.m_Out.find("    '" + command + "')\n"), std::string::npos)
        << command;
  }
  // And the other way round: --help leaves out none of the man page's.
  std::istringstream lines(man.m_Out);
  std::string line;
  const std::string mark = "\\fBlcmethod ";
  std::vector<std::string> in_man;
  while (std::getline(lines, line)) {
    if (line.compare(0, mark.size(), mark) != 0) continue;
    // In "\fBlcmethod config show\fR" the mark takes 12 characters and the end is found at 23,
    // which leaves the 11 of "config show".
    const std::size_t end = line.find("\\fR", mark.size());
    in_man.push_back(line.substr(mark.size(), end - mark.size()));
  }
  // Comparing the vectors also holds the man page to the order of --help and to no repeated entry.
  EXPECT_EQ(in_man, commands);
  // The bare name gets in only if the help of generate lists no subcommands: man, markdown and the
  // like are its arguments.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "generate"), commands.end());
}

TEST(CommandLineTest, TheCommittedReferencePageIsTheOneTheTableMakes) {
  ToolRun page = RunTool({"generate", "markdown"});
  ASSERT_EQ(page.m_Status, 0) << page.m_Err;
  const std::string committed = ReadBytes(VELMARIS_TEST_DATA_DIR "/../../docs/lcmethod.md");
  // Comparing inside EXPECT_TRUE keeps a failure from printing both pages in full.
  EXPECT_TRUE(committed == page.m_Out)
      << "docs/lcmethod.md is not what the command table makes; remake it with\n"
         "  cmake --build build/release --target lcmethod_markdown\n"
         "(or build/release/tools/lcmethod/lcmethod generate markdown -o docs/lcmethod.md)"
         " and commit it";
  for (const std::string& command : HelpCommands(RunTool({"--help"}).m_Out)) {
    EXPECT_NE(page.m_Out.find("### " + command), std::string::npos) << command;
  }
}

TEST(CommandLineTest, ManPageLinesAreTextOrKnownRequests) {
  ToolRun man = RunTool({"generate", "man"});
  ASSERT_EQ(man.m_Status, 0) << man.m_Err;
  EXPECT_EQ(man.m_Out.compare(0, 3, ".\\\""), 0);
  std::istringstream lines(man.m_Out);
  std::string line;
  const std::vector<std::string> requests = {".TH ", ".SH ", ".SS ", ".TP", ".PP",
                                             ".RS", ".RE", ".br", ".B ", ".\\\""};
  while (std::getline(lines, line)) {
    // roff takes a line that starts with a dot or an apostrophe as a request, so text starting
    // that way would be lost from the page. No listed request starts with an apostrophe, so such a
    // line fails.
    if (line.empty() || (line[0] != '.' && line[0] != '\'')) continue;
    bool known = false;
    for (const std::string& request : requests) {
      known = known || line.compare(0, request.size(), request) == 0;
    }
    EXPECT_TRUE(known) << line;
  }
  // A text's own backslash is printed, not read as an escape.
  EXPECT_NE(man.m_Out.find("Column\\eCRP"), std::string::npos);
}

TEST(CommandLineTest, AGroupNamesTheCommandItDoesNotHave) {
  struct Case {
    std::vector<std::string> m_Arguments;
    std::string m_Error;
  };
  const Case cases[] = {
      {{"config", "frob"}, "lcmethod: unknown configuration command: frob (show, init, set)\n"},
      {{"config"}, "lcmethod: config: a command is required (show, init, set)\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.m_Arguments);
    EXPECT_EQ(run.m_Status, 2) << c.m_Error;
    // The whole of stderr is compared, so an extra usage text would fail too.
    EXPECT_EQ(run.m_Err, c.m_Error);
    EXPECT_TRUE(run.m_Out.empty());
  }
}

TEST(CommandLineTest, OutputOfTheGeneratorGoesToTheNamedFile) {
  ScratchFolder folder;
  const std::string out = folder.File("lcmethod.1");
  ToolRun run = RunTool({"generate", "man", "-o", out});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(ReadBytes(out), RunTool({"generate", "man"}).m_Out);
  // An unknown format ends with the same status 2 as an unknown or absent command of a group.
  EXPECT_EQ(RunTool({"generate", "pdf"}).m_Status, 2);
}

}  // namespace
