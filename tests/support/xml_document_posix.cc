/*
 * Parses XML by running a Python script in a child process. ParseXml writes the text to one
 * temporary file, sends the child's standard output to a second, waits for the child, then reads
 * the output and removes both files. Exit status 0 hands the output to ReadXmlDump, 1 means the
 * text is not well-formed, and anything else is reported as a failure of the parser itself.
 * Without the interpreter nothing is parsed and m_Skipped says why.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/xml_document.h"

extern char** environ;

namespace test_support {

namespace {

const char kPython[] = "/usr/bin/python3";

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// A new file of the text; its name, or empty when none could be made.
std::string WriteTemporary(const std::string& text) {
  std::string name = TemporaryFolder() + "/velmaris-xml-XXXXXX";
  // mkstemp writes the random part over the X's in place, so `name` is the real path from here on.
  const int fd = ::mkstemp(&name[0]);
  if (fd < 0) return std::string();
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than asked for, so the loop goes on from where it stopped.
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) {
      ::close(fd);
      ::unlink(name.c_str());
      return std::string();
    }
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
  return name;
}

}  // namespace

XmlDocument ParseXml(const std::string& text) {
  XmlDocument document;
  if (::access(kPython, X_OK) != 0) {
    document.m_Skipped = std::string(kPython) + " is missing";
    return document;
  }
  const std::string input = WriteTemporary(text);
  const std::string output = WriteTemporary(std::string());
  if (input.empty() || output.empty()) {
    document.m_Error = "cannot write a temporary file in " + TemporaryFolder();
    return document;
  }
  const std::string script = std::string(VELMARIS_SOURCE_DIR) + "/tests/support/xml_dump.py";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is the child's standard output. The file exists already, so the mode 0 is not
  // used.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_TRUNC, 0);
  // -I runs Python isolated from PYTHON* variables and the user's own site-packages.
  char* argv[] = {const_cast<char*>(kPython), const_cast<char*>("-I"),
                  const_cast<char*>(script.c_str()), const_cast<char*>(input.c_str()),
                  nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, kPython, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0) {
    // A signal can interrupt the wait. Without the retry `status` would stay 0, which reads as a
    // clean exit, while the child may still be writing.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::ifstream in(output, std::ios::binary);
  std::ostringstream dump;
  dump << in.rdbuf();
  ::unlink(input.c_str());
  ::unlink(output.c_str());
  if (spawned != 0) {
    document.m_Error = "cannot start " + std::string(kPython);
    return document;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    document.m_Error = "not well-formed XML: " + dump.str();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
      document.m_Error = "the XML parser failed (lxml: Debian's python3-lxml): " + dump.str();
    }
    return document;
  }
  return ReadXmlDump(dump.str());
}

}  // namespace test_support
