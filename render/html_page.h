// The frame of the pages the pictures library writes: one self-contained
// HTML document (no script, no external style, font or image) whose markup
// is also well-formed XML, so that both an HTML and an XML parser read it.
// The style sheet reads in a light and a dark page (prefers-color-scheme)
// and prints on A4 without cutting a row or a short table.
//
// A fragment of the same markup and style, confined to its own root
// element, goes inside another page.
//
// Texts passed in are markup already (markup_text.h). Pure functions.
#ifndef VELMARIS_RENDER_HTML_PAGE_H_
#define VELMARIS_RENDER_HTML_PAGE_H_

#include <string>

namespace velmaris {

class HtmlPage {
 public:
  // Everything up to and including the opening <body> and the <h1>.
  static std::string Start(const std::string& title_markup);
  // The closing tags.
  static std::string End();

  // The same as one element to put inside another page (a notebook's
  // output): a <div> of kFragmentClass whose style sheet selects only
  // inside it (scoped_style.h), then the <h1>; FragmentEnd() closes it.
  static constexpr const char* kFragmentClass = "velmaris-report";
  static std::string FragmentStart(const std::string& title_markup);
  static std::string FragmentEnd();
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_HTML_PAGE_H_
