/*
 * Runs the tool in a forked child and collects its status and output once it has ended. RunTool
 * prepares the environment and arguments before the fork, so the child only redirects its streams
 * and executes. Output goes to temporary files, not pipes, so a large output cannot block the
 * child while the parent waits.
 */
#include "tests/tools/tool_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  // The child wrote through duplicates that share this file offset, so reading must first go back
  // to the start.
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

int TempFile() {
  char name[] = "/tmp/lcmethod-test-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // The open descriptor keeps the nameless file alive until its last close.
  unlink(name);
  return fd;
}

}  // namespace

ToolCommand::ToolCommand(const std::vector<std::string>& arguments)
    : m_Args({LCMETHOD_BINARY}) {
  m_Args.insert(m_Args.end(), arguments.begin(), arguments.end());
  // The pointers refer into m_Args, so they are taken after its last insertion, which could move
  // the strings.
  for (std::string& arg : m_Args) m_Argv.push_back(&arg[0]);
  m_Argv.push_back(nullptr);
}

void ToolCommand::Exec(char* const* envp) {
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
    // The 18 characters include the equals sign, so variables with longer names stay.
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
  run.m_Status = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.m_Out = ReadAll(out);
  run.m_Err = ReadAll(err);
  close(out);
  close(err);
  return run;
}

