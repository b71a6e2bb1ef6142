#include "tools/lcmethod/console.h"

#include <unistd.h>

// POSIX streams carry bytes as they are, terminals take UTF-8, and file
// names are bytes: nothing to convert.
void PrepareStandardStreams() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string NativePath(const std::string& utf8_path) { return utf8_path; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
