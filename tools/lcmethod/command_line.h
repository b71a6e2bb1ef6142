// The command line of lcmethod, parsed by the command table
// (command_table.h): builds the parser from the table, parses the
// arguments, and runs the one command they name (the report of a default
// method when they name none). Usage errors print one line on standard
// error and give status 2; --help and --version print to standard output
// and give 0. A handler's ToolError passes through to main().
#ifndef LCMETHOD_COMMAND_LINE_H_
#define LCMETHOD_COMMAND_LINE_H_

#include <string>
#include <vector>

class CommandLine {
 public:
  // `arguments` as UTF-8, the program name first.
  static int Run(const std::vector<std::string>& arguments);
  // The program's one-paragraph description, for --help and the man page.
  static const char* Description();
};

#endif  // LCMETHOD_COMMAND_LINE_H_
