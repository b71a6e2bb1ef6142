// Text as it may stand in SVG and HTML markup: escaped, valid UTF-8, and
// free of the characters XML 1.0 forbids.
//
// Texts of a method are bytes of the host code page (Windows-1252);
// FromCodePage turns them into UTF-8 and escapes them, so that a solvent
// named "<script>" shows as those eight characters and never becomes
// markup. Control bytes show as their Unicode control pictures (a tab as
// U+2409), the five bytes the code page leaves undefined as U+FFFD.
// FromUtf8 does the same for texts that are UTF-8 already (a file name, a
// title), with every byte that is no part of a valid sequence as U+FFFD.
//
// Both escape & < > " and ', so the result serves as element text and as a
// quoted attribute value alike. Pure functions; safe from any thread.
#ifndef VELMARIS_RENDER_MARKUP_TEXT_H_
#define VELMARIS_RENDER_MARKUP_TEXT_H_

#include <cstddef>
#include <string>

namespace velmaris {

class MarkupText {
 public:
  static std::string FromCodePage(const std::string& code_page_text);
  static std::string FromUtf8(const std::string& utf8_text);
  // At most `limit` characters of a code-page text, with "…" in place of
  // the rest; the result is escaped as FromCodePage's.
  static std::string FromCodePageShortened(const std::string& code_page_text,
                                           std::size_t limit);
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_MARKUP_TEXT_H_
