/*
 * Starts lcmethod with fork and exec, then either waits for it and collects its output or leaves
 * it running for a test to kill. RunTool and StartToolProcess build a ToolCommand before the fork,
 * and the child sets up its streams and calls Exec. RunTool sends the output to temporary files
 * and reads them once waitpid has returned. StartedTool holds the process id from StartToolProcess
 * until Kill has reaped the child. A ToolCommand built from a ReachableTool runs the copied binary
 * instead.
 */
#include "tests/tools/tool_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

extern char** environ;

namespace {

// The child wrote through a duplicate of this descriptor and so moved the shared file offset;
// without the seek the read would start at the end and return nothing. A read error other than
// EINTR ends the text with what came before it.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The name is removed at once and the data lives until the last descriptor closes, so no file
// stays behind. With a pipe, a tool that writes much would block, because RunTool reads only after
// the tool has ended.
int TempFile() {
  char name[] = "/tmp/lcmethod-test-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  return fd;
}

}  // namespace

ToolCommand::ToolCommand(const std::vector<std::string>& arguments)
    : m_Args({LCMETHOD_BINARY}) {
  m_Args.insert(m_Args.end(), arguments.begin(), arguments.end());
  // m_Argv points into the strings of m_Args, so the list must be complete first: a later
  // insertion could move the strings and leave the pointers dangling.
  for (std::string& arg : m_Args) m_Argv.push_back(&arg[0]);
  m_Argv.push_back(nullptr);
}

ToolCommand::ToolCommand(const ReachableTool& tool, const std::vector<std::string>& arguments)
    : m_Args({tool.Program()}), m_LibraryPath("LD_LIBRARY_PATH=" + tool.Folder()) {
  m_Args.insert(m_Args.end(), arguments.begin(), arguments.end());
  for (std::string& arg : m_Args) m_Argv.push_back(&arg[0]);
  m_Argv.push_back(nullptr);
}

// The exec calls return only on failure. _exit then ends the child without running the parent's
// exit handlers or flushing its copied stdio buffers a second time.
void ToolCommand::Exec(char* const* envp) {
  // The copy's own libraries: the build tree it names may be out of reach.
  std::vector<char*> with_path;
  if (!m_LibraryPath.empty()) {
    if (envp == nullptr) envp = environ;
    // An inherited LD_LIBRARY_PATH is dropped so that the copy's entry is the only one. The 16
    // characters compared include the =, so a longer name with the same beginning is kept.
    for (char* const* entry = envp; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "LD_LIBRARY_PATH=", 16) != 0) with_path.push_back(*entry);
    }
    with_path.push_back(&m_LibraryPath[0]);
    with_path.push_back(nullptr);
    envp = with_path.data();
  }
  if (envp != nullptr) {
    ::execve(m_Argv[0], m_Argv.data(), envp);
  } else {
    ::execv(m_Argv[0], m_Argv.data());
  }
  ::_exit(127);
}

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::string& stdin_path,
                const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "VELMARIS_REGISTRY=", 18) != 0) {
      environment.emplace_back(*entry);
    }
  }
  for (const auto& variable : env) {
    environment.push_back(variable.first + "=" + variable.second);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(&entry[0]);
  envp.push_back(nullptr);

  ToolCommand command(arguments);

  int out = TempFile();
  int err = TempFile();
  // With /dev/null a tool that reads standard input meets its end at once instead of waiting on a
  // terminal.
  int in = stdin_path.empty() ? open("/dev/null", O_RDONLY)
                              : open(stdin_path.c_str(), O_RDONLY);
  if (in < 0) throw std::runtime_error("cannot open " + stdin_path);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    command.Exec(envp.data());
  }
  close(in);
  if (pid < 0) {
    close(out);
    close(err);
    throw std::runtime_error("fork failed");
  }
  ToolRun run;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A tool ended by a signal gives -1, while one that could not be started gives the 127 from
  // Exec.
  run.m_Status = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.m_Out = ReadAll(out);
  run.m_Err = ReadAll(err);
  close(out);
  close(err);
  return run;
}


ReachableTool::ReachableTool() {
  namespace fs = std::filesystem;
  std::random_device random;
  const std::string folder = "/tmp/lcmethod-copy-" + std::to_string(random()) +
                             std::to_string(::getpid());
  std::error_code error;
  // create_directory returns false without an error when the folder already exists. m_Folder is
  // set only after this check, so the destructor does not remove a folder that this object did not
  // make.
  if (!fs::create_directory(folder, error) || error) {
    m_Error = "cannot make " + folder + ": " + error.message();
    return;
  }
  m_Folder = folder;
  // The umask cuts the mode of a new folder: with 077 it would be 0700 and closed to other users.
  if (::chmod(folder.c_str(), 0755) != 0) {
    m_Error = "cannot open " + folder + " to others: " + std::strerror(errno);
    return;
  }
  const std::string closed = FolderClosedToOthers(folder);
  if (!closed.empty()) {
    m_Error = closed + " is closed to other users";
    return;
  }
  // The libraries under the names the tool asks for (their sonames).
  const std::string files[] = {LCMETHOD_BINARY, LCMETHOD_HOST_LIBRARY, LCMETHOD_METHOD_LIBRARY};
  for (const std::string& file : files) {
    const fs::path to = fs::path(folder) / fs::path(file).filename();
    fs::copy_file(file, to, error);
    if (error || ::chmod(to.c_str(), 0755) != 0) {
      m_Error = "cannot copy " + file + " to " + folder + ": " + error.message();
      return;
    }
  }
}

ReachableTool::~ReachableTool() {
  if (m_Folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_Folder, ignored);
}

std::string FolderClosedToOthers(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path walked;
  // For /tmp/a this checks /, /tmp and /tmp/a in turn. A part that cannot be examined counts as
  // closed; a plain file is passed over, since the execute bit for others lets them enter only on
  // a folder.
  for (const fs::path& part : fs::absolute(path)) {
    walked /= part;
    struct stat st;
    if (::stat(walked.c_str(), &st) != 0) return walked.string();
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) == 0) return walked.string();
  }
  return std::string();
}

pid_t StartToolProcess(const std::vector<std::string>& arguments) {
  ToolCommand command(arguments);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::unsetenv("VELMARIS_REGISTRY");
    // An ignored signal stays ignored across exec, so the defaults must be restored before it.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal_number, SIG_DFL);
    command.Exec();
  }
  return pid;
}

StartedTool::StartedTool(const std::vector<std::string>& arguments) {
  const pid_t pid = StartToolProcess(arguments);
  if (pid > 0) m_Process = pid;
}

StartedTool::~StartedTool() {
  if (Started()) Kill();
}

bool StartedTool::Kill() {
  // Without this check kill would get -1, which signals every process the user may signal.
  if (!Started()) return false;
  const pid_t pid = static_cast<pid_t>(m_Process);
  // Cleared before the wait, so that a second Kill or the destructor cannot signal an id that has
  // been reaped and given to another process.
  m_Process = kNone;
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that had already exited stays a zombie until the waitpid above, so the kill changes
  // nothing and the status still reports a normal exit: false.
  return WIFSIGNALED(status);
}
