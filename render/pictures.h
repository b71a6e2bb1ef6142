// The pictures of a method in one call each: the gradient picture as SVG,
// the report as one HTML page, and two versions compared as one HTML page.
// For hosts and bindings that want text and no further choices.
//
// Methods are read from copies and never changed. The gradient type and
// the instruments come from the configuration in use (registry.h), read
// at every call; nothing is stored in it. The results are UTF-8 text;
// titles and labels passed in are UTF-8, method texts are the host's code
// page. Not thread-safe: the configuration belongs to the whole process.
#ifndef VELMARIS_RENDER_PICTURES_H_
#define VELMARIS_RENDER_PICTURES_H_

#include <string>
#include <utility>
#include <vector>

#include "method/velmaris_method.h"

namespace velmaris {

// An <svg> element, standalone or for inlining in HTML.
std::string MethodSvg(const CVelMarisMethod& method,
                      const std::string& title = std::string());
// One picture of two versions: `before` dashed behind `after`, on shared
// axes, the labels (UTF-8) naming them in the legend.
std::string MethodDiffSvg(const CVelMarisMethod& before,
                          const CVelMarisMethod& after,
                          const std::string& before_label,
                          const std::string& after_label,
                          const std::string& title = std::string());
// A complete HTML page of the method report (report_page.h).
std::string MethodHtml(const CVelMarisMethod& method,
                       const std::string& title = std::string());
// The same with where the method stands above the picture
// (ReportPage::SetStanding).
std::string MethodHtml(const CVelMarisMethod& method, const std::string& title,
                       const std::vector<std::pair<std::string, std::string>>& standing);
// The same report as one <div> to put inside another page (a notebook's
// output), its styles confined to that element.
std::string MethodHtmlFragment(const CVelMarisMethod& method,
                               const std::string& title = std::string());
// A complete HTML page comparing two versions (diff_page.h).
std::string MethodDiffHtml(const CVelMarisMethod& before,
                           const CVelMarisMethod& after,
                           const std::string& before_label = "A",
                           const std::string& after_label = "B");

}  // namespace velmaris

#endif  // VELMARIS_RENDER_PICTURES_H_
