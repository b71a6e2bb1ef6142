// The one failure a command reports: an exit status and a one-line message
// that names the file (or argument) and the reason. main() prints it to
// stderr and exits with the status.
//
// Exit statuses: 1 "different" (diff only), 2 a usage error (bad arguments,
// a bad NAME=VALUE), 3 a file that cannot be read or written (missing,
// unreadable, damaged, foreign, a malformed JSON or configuration file),
// 4 a file was changed but what the command says about it could not be
// written (standard output). Every status but 0 and 4 means that no file
// was changed.
#ifndef LCMETHOD_TOOL_ERROR_H_
#define LCMETHOD_TOOL_ERROR_H_

#include <stdexcept>
#include <string>

class ToolError : public std::runtime_error {
 public:
  static constexpr int kDifferent = 1;
  static constexpr int kUsage = 2;
  static constexpr int kFile = 3;
  static constexpr int kChangedUnreported = 4;

  ToolError(int status, const std::string& message);

  int Status() const { return m_Status; }

 private:
  int m_Status;
};

#endif  // LCMETHOD_TOOL_ERROR_H_
