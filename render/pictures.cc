/*
 * Ties the profile, plot and page classes together into single calls that take methods and return
 * finished markup as a string. Each call builds its objects as locals, sets them up, and renders
 * last. The HTML calls for a single method also validate it and hand the findings to the page.
 */
#include "render/pictures.h"

#include "render/gradient_plot.h"
#include "render/gradient_profile.h"
#include "method/method_validator.h"
#include "render/diff_page.h"
#include "render/report_page.h"

namespace velmaris {

std::string MethodSvg(const CVelMarisMethod& method, const std::string& title) {
  const GradientProfile profile(method, GradientProfile::ConfiguredGradientType());
  // The plot keeps a reference to the profile, so the profile has to be a named local that lives
  // until Svg() returns.
  GradientPlot plot(profile);
  plot.SetTitle(title);
  return plot.Svg();
}

std::string MethodDiffSvg(const CVelMarisMethod& before, const CVelMarisMethod& after,
                          const std::string& before_label, const std::string& after_label,
                          const std::string& title) {
  // Read once and used for both profiles, so that the two versions show the same channels.
  const int type = GradientProfile::ConfiguredGradientType();
  const GradientProfile old_profile(before, type);
  const GradientProfile new_profile(after, type);
  GradientPlot plot(new_profile);
  // Only the address of the earlier profile is passed; it too must stay alive until the drawing is
  // done.
  plot.SetBefore(&old_profile, before_label, after_label);
  plot.SetTitle(title);
  return plot.Svg();
}

std::string MethodHtml(const CVelMarisMethod& method, const std::string& title) {
  ReportPage page(method);
  page.SetTitle(title);
  page.AddFindings(method, ValidateMethod(method));
  return page.Html();
}

std::string MethodHtml(const CVelMarisMethod& method, const std::string& title,
                       const std::vector<std::pair<std::string, std::string>>& standing) {
  ReportPage page(method);
  page.SetTitle(title);
  page.SetStanding(standing);
  page.AddFindings(method, ValidateMethod(method));
  return page.Html();
}

std::string MethodHtmlFragment(const CVelMarisMethod& method, const std::string& title) {
  ReportPage page(method);
  page.SetTitle(title);
  page.AddFindings(method, ValidateMethod(method));
  return page.Fragment();
}

std::string MethodDiffHtml(const CVelMarisMethod& before, const CVelMarisMethod& after,
                           const std::string& before_label, const std::string& after_label) {
  return DiffPage(before, after, before_label, after_label).Html();
}

}  // namespace velmaris
