// The tool's reference as a Markdown page (docs/lcmethod.md), made from the
// command table (command_table.h) as the man page is: every command that
// --help lists with its arguments, the global options, the environment and
// the exit statuses. The committed page is compared with this text by a
// test, so it cannot drift from the table.
#ifndef LCMETHOD_MARKDOWN_PAGE_H_
#define LCMETHOD_MARKDOWN_PAGE_H_

#include <string>

class MarkdownPage {
 public:
  static std::string Text();
  // `text` shown as itself: Markdown's marks (backslash, backquote, stars,
  // underscores, brackets, angle brackets, bars) escaped.
  static std::string Escape(const std::string& text);
};

#endif  // LCMETHOD_MARKDOWN_PAGE_H_
