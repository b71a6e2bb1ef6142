// lcmethod: the command-line tool a lab uses on method files. The command
// line is described once, in the command table (command_table.h); every
// failure ends as one line on stderr and an exit status (tool_error.h).
#include <exception>
#include <iostream>
#include <new>

#include "host/persistence/pending_names.h"
#include "tools/lcmethod/command_line.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::OneLine;

int main(int argc, char** argv) {
  PrepareStandardStreams();
  // SIGINT, SIGTERM and SIGHUP take a save's temporary with them and end
  // with 130, 143 and 129.
  velmaris::RemovePendingFilesOnSignals();
  try {
    return CommandLine::Run(Utf8Arguments(argc, argv));
  } catch (const ToolError& error) {
    std::cerr << "lcmethod: " << error.what() << "\n";
    return error.Status();
  } catch (const std::bad_alloc&) {
    std::cerr << "lcmethod: out of memory\n";
    return ToolError::kFile;
  } catch (const std::exception& error) {
    std::cerr << "lcmethod: " << OneLine(error.what()) << "\n";
    return ToolError::kFile;
  }
}
