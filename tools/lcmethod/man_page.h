// The manual page lcmethod(1), in roff, made from the command table
// (command_table.h): every command that --help lists with its arguments,
// the global options, the environment and the exit statuses.
#ifndef LCMETHOD_MAN_PAGE_H_
#define LCMETHOD_MAN_PAGE_H_

#include <string>

class ManPage {
 public:
  static std::string Text(const std::string& version);
  // `text` safe inside a roff line: backslashes, hyphens, and a leading
  // dot or quote no longer read as requests.
  static std::string Escape(const std::string& text);
};

#endif  // LCMETHOD_MAN_PAGE_H_
