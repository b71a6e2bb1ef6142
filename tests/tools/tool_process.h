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

// A fresh folder for one test, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_Path; }
  std::string File(const std::string& name) const { return m_Path + "/" + name; }

 private:
  std::string m_Path;
};

// File names are UTF-8.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

#endif  // TESTS_TOOLS_TOOL_PROCESS_H_
