// Where the tool meets the platform: the standard streams pass bytes
// unchanged (an export record keeps its exact bytes, a JSON file is read as
// written) and a terminal shows UTF-8; the command line arrives as UTF-8;
// file names go to the library's file calls in the form they take. One
// implementation per platform (console_posix.cc, console_win32.cc).
//
// Inside the tool every text, file names included, is UTF-8.
#ifndef LCMETHOD_CONSOLE_H_
#define LCMETHOD_CONSOLE_H_

#include <string>
#include <vector>

// Called once at the start of main().
void PrepareStandardStreams();
// The program's arguments, argv[0] included, as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// True when standard error is a terminal (a console on Windows), where a
// progress line may be drawn.
bool StandardErrorIsTerminal();
// A UTF-8 file name as the host's file calls take it. Throws ToolError
// (status 3) when the name cannot be given to them.
std::string NativePath(const std::string& utf8_path);

#endif  // LCMETHOD_CONSOLE_H_
