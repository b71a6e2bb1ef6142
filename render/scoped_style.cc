/*
 * Rewrites style sheets as text so that their rules apply only below a root selector. ScopeMarkup
 * finds the style elements in a piece of markup and passes each one's contents to Scope, which
 * walks the sheet block by block and rewrites the selector lists through ScopeSelectors.
 */
#include "render/scoped_style.h"

#include <cstddef>

namespace velmaris {

namespace {

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t\n");
  return text.substr(first, last - first + 1);
}

// With the root "div.x", "body" becomes "div.x", "body h1" becomes "div.x h1" and "td" becomes
// "div.x td".
std::string ScopeSelector(const std::string& selector, const std::string& root) {
  const std::string s = Trim(selector);
  if (s == ":root" || s == "html" || s == "body") return root;
  for (const char* document : {":root ", "html ", "body "}) {
    const std::string prefix = document;
    if (s.compare(0, prefix.size(), prefix) == 0) return root + " " + s.substr(prefix.size());
  }
  return root + " " + s;
}

std::string ScopeSelectors(const std::string& selectors, const std::string& root) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = selectors.find(',', start);
    // For the last selector comma is npos, and the count is then larger than what is left, so
    // substr takes the rest of the text.
    out += ScopeSelector(selectors.substr(start, comma - start), root);
    if (comma == std::string::npos) break;
    out += ',';
    start = comma + 1;
  }
  return out;
}

// The index just past the block whose "{" is at `open`.
std::size_t BlockEnd(const std::string& css, std::size_t open) {
  // Counting depth lets an @media block end at its own brace and not at that of the first rule
  // inside it.
  int depth = 0;
  for (std::size_t i = open; i < css.size(); ++i) {
    if (css[i] == '{') ++depth;
    if (css[i] == '}' && --depth == 0) return i + 1;
  }
  return css.size();
}

}  // namespace

std::string ScopedStyle::Scope(const std::string& css, const std::string& root) {
  std::string out;
  std::size_t pos = 0;
  while (pos < css.size()) {
    const std::size_t open = css.find('{', pos);
    if (open == std::string::npos) break;
    const std::string head = Trim(css.substr(pos, open - pos));
    const std::size_t end = BlockEnd(css, open);
    // Leaves out both braces: in "a{b}" open is 1 and end is 4, so the body is the 4 - 1 - 2 = 1
    // character from index 2.
    const std::string body = css.substr(open + 1, end - open - 2);
    // The body of an @media block is itself a list of rules, so it goes through Scope again.
    if (head.compare(0, 6, "@media") == 0) {
      out += head + "{" + Scope(body, root) + "}";
    } else if (head.compare(0, 5, "@page") == 0) {
      // A page box belongs to the whole document.
    } else if (!head.empty() && head[0] == '@') {
      // Other at-rules, such as @font-face, have no element selectors in their heads, so they are
      // copied as they stand.
      out += css.substr(pos, end - pos);
    } else {
      out += ScopeSelectors(head, root) + "{" + body + "}";
    }
    pos = end;
  }
  return out;
}

std::string ScopedStyle::ScopeMarkup(const std::string& markup, const std::string& root) {
  static const std::string kOpen = "<style>";
  static const std::string kClose = "</style>";
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = markup.find(kOpen, pos);
    const std::size_t close =
        open == std::string::npos ? open : markup.find(kClose, open + kOpen.size());
    // Without another complete style element, the rest of the markup is copied unchanged.
    if (close == std::string::npos) {
      out += markup.substr(pos);
      return out;
    }
    const std::size_t start = open + kOpen.size();
    out += markup.substr(pos, start - pos);
    out += Scope(markup.substr(start, close - start), root);
    // Continuing at the closing tag, not after it, lets the next round copy it with the markup
    // that follows.
    pos = close;
  }
}

}  // namespace velmaris
