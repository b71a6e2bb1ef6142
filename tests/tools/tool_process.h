// Runs the built lcmethod as a separate process, the way a user at a
// terminal does: arguments, an optional file on standard input, and the
// environment of the test without VELMARIS_REGISTRY (plus any variables the
// test names). Returns the exit status and everything written to standard
// output and standard error.
#ifndef TESTS_TOOLS_TOOL_PROCESS_H_
#define TESTS_TOOLS_TOOL_PROCESS_H_

#include <cstdint>
#include <string>
#if !defined(_WIN32)
#include <sys/types.h>
#endif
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
class ReachableTool;

class ToolCommand {
 public:
  explicit ToolCommand(const std::vector<std::string>& arguments);
  // The copy's lcmethod, loading the copy's libraries.
  ToolCommand(const ReachableTool& tool, const std::vector<std::string>& arguments);
  ToolCommand(const ToolCommand&) = delete;
  ToolCommand& operator=(const ToolCommand&) = delete;

  // Becomes lcmethod with `envp` as its environment, or with this
  // process's when null; ends the process with 127 when it cannot.
  [[noreturn]] void Exec(char* const* envp = nullptr);

 private:
  std::vector<std::string> m_Args;
  std::vector<char*> m_Argv;
  std::string m_LibraryPath;  // LD_LIBRARY_PATH=..., or empty
};

// lcmethod and the libraries it loads, copied to a new folder below /tmp
// that every user may enter, for a test that runs the tool as another user:
// the build tree may lie in a folder that only its owner can enter (a clone
// in a folder that mktemp -d made), and then the tool cannot even be
// started. Removed with the object. Error() says why there is no copy, for
// the test to skip with.
class ReachableTool {
 public:
  ReachableTool();
  ~ReachableTool();
  ReachableTool(const ReachableTool&) = delete;
  ReachableTool& operator=(const ReachableTool&) = delete;

  const std::string& Error() const { return m_Error; }
  const std::string& Folder() const { return m_Folder; }
  std::string Program() const { return m_Folder + "/lcmethod"; }

 private:
  std::string m_Folder;
  std::string m_Error;
};

// The first folder on the way to `path` (itself included) that others may
// not enter, or empty when every one is open to them.
std::string FolderClosedToOthers(const std::string& path);
#endif

// lcmethod started in the background with its standard streams on nothing,
// for a test that ends it at a moment of its own choosing, as a crash or a
// kill would: SIGKILL on POSIX, TerminateProcess on Windows.
class StartedTool {
 public:
  explicit StartedTool(const std::vector<std::string>& arguments);
  ~StartedTool();  // ends it if it still runs
  StartedTool(const StartedTool&) = delete;
  StartedTool& operator=(const StartedTool&) = delete;

  bool Started() const { return m_Process != kNone; }
  // Ends it at once and waits for it: true when the kill ended it, false
  // when it had exited on its own before.
  bool Kill();

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t m_Process = kNone;  // a pid, or a process HANDLE
};

#if !defined(_WIN32)
// Starts the tool without waiting for it, its output going nowhere and the
// signals a test sends at their defaults (a program started in the
// background keeps those its parent ignored); the process id, or -1.
pid_t StartToolProcess(const std::vector<std::string>& arguments);
#endif

// Whether anything (a file, a folder, a dangling link) has the name; UTF-8.
bool Exists(const std::string& path);

#endif  // TESTS_TOOLS_TOOL_PROCESS_H_
