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

#ifndef _WIN32
// lcmethod and its arguments as execv takes them, built before a fork so
// that the child only has to call Exec (after it has set up its streams).
class ToolCommand {
 public:
  explicit ToolCommand(const std::vector<std::string>& arguments);
  ToolCommand(const ToolCommand&) = delete;
  ToolCommand& operator=(const ToolCommand&) = delete;

  // Becomes lcmethod with `envp` as its environment, or with this
  // process's when null; ends the process with 127 when it cannot.
  [[noreturn]] void Exec(char* const* envp = nullptr);

 private:
  std::vector<std::string> m_Args;
  std::vector<char*> m_Argv;
};
#endif

// Whether anything (a file, a folder, a dangling link) has the name; UTF-8.
bool Exists(const std::string& path);

#endif  // TESTS_TOOLS_TOOL_PROCESS_H_
