// A style sheet confined to one element: every rule of it selects only
// inside the element that a root selector names, so that a fragment of our
// markup can sit inside someone else's page (a notebook's output cell)
// without restyling what is around it.
//
// Rules on the document itself (:root, html, body) become rules on the
// root; every other selector is prefixed with the root and a blank; @media
// blocks are scoped inside; @page, which cannot be confined, is dropped.
// Made for the sheets this library writes (no strings or comments that hold
// braces). Pure functions.
#ifndef VELMARIS_RENDER_SCOPED_STYLE_H_
#define VELMARIS_RENDER_SCOPED_STYLE_H_

#include <string>

namespace velmaris {

class ScopedStyle {
 public:
  static std::string Scope(const std::string& css, const std::string& root);
  // `markup` with the contents of each of its <style> elements scoped.
  static std::string ScopeMarkup(const std::string& markup, const std::string& root);
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_SCOPED_STYLE_H_
