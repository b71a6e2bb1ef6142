// Runs the built lcmethod as a separate process, the way a user at a
// terminal does: arguments, an optional file on standard input, and the
// environment of the test without VELMARIS_REGISTRY (plus any variables the
// test names). Returns the exit status and everything written to standard
// output and standard error.
#ifndef TESTS_TOOLS_TOOL_PROCESS_H_
#define TESTS_TOOLS_TOOL_PROCESS_H_

#include <string>
#include <utility>
#include <vector>

struct ToolRun {
  int m_Status = -1;  // exit status; -1 when the tool did not exit normally
  std::string m_Out;
  std::string m_Err;
};

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::string& stdin_path = std::string(),
                const std::vector<std::pair<std::string, std::string>>& env = {});

// Whether anything (a file, a folder, a dangling link) has the name; UTF-8.
bool Exists(const std::string& path);

#endif  // TESTS_TOOLS_TOOL_PROCESS_H_
