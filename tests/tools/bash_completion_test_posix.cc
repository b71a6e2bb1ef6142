// The generated bash completion, run by bash itself on the words a user
// has typed: commands, options, option values, stored value names, row
// keys and file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

// The candidates bash offers for the last of `words`, one a line.
std::string Complete(const std::string& script, const std::vector<std::string>& words) {
  // bash -c takes the first argument after its program as $0, here the script to source, and the
  // rest as "$@". COMP_WORDS therefore starts with lcmethod and COMP_CWORD is the last index: for
  // {"config", "s"} there are three words and the index is 2. With no candidates, printf still
  // writes one empty line.
  std::string command = "bash -c 'source \"$0\"; COMP_WORDS=(\"$@\"); "
                        "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _lcmethod; "
                        "printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" + script + "' lcmethod";
  // Single quotes carry spaces and backslashes to bash unchanged, as in "Gradient Table"; a word
  // must not hold a single quote itself.
  for (const std::string& word : words) command += " '" + word + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // Each expected text ends in a newline, so this one matches none of them and shows up in the
  // failure message.
  if (pipe == nullptr) return "popen failed";
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

TEST(BashCompletionTest, CompletesWhatEachPositionTakes) {
  ScratchFolder folder;
  const std::string script = folder.File("lcmethod.bash");
  // Every case below sources this script, so the test stops here if it was not made.
  ASSERT_EQ(RunTool({"generate", "bash-completion", "-o", script}).m_Status, 0);
  // The content is no method; the file name cases need only a name that starts with "meth".
  WriteBytes(folder.File("method.vmm"), "x");

  struct Case {
    std::vector<std::string> m_Words;
    std::string m_Expected;
  };
  // The whole output is compared, so an extra candidate or another order fails. Candidates come
  // back escaped for the shell: a space gains a backslash, and the typed Gradient\tE, a real
  // backslash and a 't', returns as Gradient\\tEventA=.
  const Case cases[] = {
      {{"ex"}, "export\n"},
      {{"--registry", "r.reg", "sh"}, "show\n"},
      {{"config", "s"}, "show\nset\n"},
      {{"export", "m.vmm", "--se"}, "--section\n"},
      {{"export", "m.vmm", "--section", "U"}, "UVDETECTOR\n"},
      {{"set", "m.vmm", "VelMarisUVDetectorMethod/Maximum"},
       "VelMarisUVDetectorMethod/Maximum\\ Output\\ Voltage=\n"},
      {{"set", "m.vmm", "VelMarisPumpGradient/Gradient Table/Gradient Array/0/Gradient\\tE"},
       "VelMarisPumpGradient/Gradient\\ Table/Gradient\\ Array/0/Gradient\\\\tEventA=\n"
       "VelMarisPumpGradient/Gradient\\ Table/Gradient\\ Array/0/Gradient\\\\tEventB=\n"
       "VelMarisPumpGradient/Gradient\\ Table/Gradient\\ Array/0/Gradient\\\\tEvent3=\n"
       "VelMarisPumpGradient/Gradient\\ Table/Gradient\\ Array/0/Gradient\\\\tEvent6=\n"
       "VelMarisPumpGradient/Gradient\\ Table/Gradient\\ Array/0/Gradient\\\\tEvent7=\n"
       "VelMarisPumpGradient/Gradient\\ Table/Gradient\\ Array/0/Gradient\\\\tEvent8=\n"},
      {{"gradient", "m.vmm", "d"}, "delete\n"},
      {{"gradient", "m.vmm", "add", "fl"}, "flow=\n"},
      {{"check", folder.File("meth")}, folder.File("method.vmm") + "\n"},
      {{"new", folder.File("meth")}, folder.File("method.vmm") + "\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& word : c.m_Words) shown += word + " ";
    EXPECT_EQ(Complete(script, c.m_Words), c.m_Expected) << shown;
  }
}

}  // namespace
