// The gradient picture: an SVG of one method's profile (gradient_profile.h),
// or of two versions in one picture, the earlier dashed and the later
// solid.
//
// Drawing rules:
// - Plot area from x 64 to 720 and y 44 to 296 of an 800-wide picture.
//   The time axis covers the profile's first to last time (0 and the stop
//   time included) and 4 % of that span more, so that a stop mark at the
//   end stands clear of the frame; the share axis 0 to 100 % (wider when a share lies
//   outside); the flow axis, on the right, 0 to a round number above the
//   highest flow. Axes end on ticks at round numbers (plot_axis.h).
// - One line per channel shown, the flow as a thinner grey line on its own
//   axis; a vertical dashed mark at the stop time, labelled.
// - Events A and B as two step tracks under the plot: filled where the
//   value is not 0, with the value written when it is neither 0 nor 1 and
//   the rows are few.
// - Lines thinned to at most four points per pixel column (extremes kept
//   exactly: polyline_thinner.h), row marks only for up to 60 rows, event
//   tracks at pixel resolution: the picture's size is bounded whatever the
//   number of rows.
// - A legend with the solvent names (code-page bytes, shown as escaped
//   UTF-8 text and shortened to 28 characters), the title, and <title> and
//   <desc> for screen readers; the notes of the profile under the legend.
// - Colours from a style sheet inside the picture with a dark variant
//   (prefers-color-scheme); classes carry the prefix "vm-" so that an
//   inline picture leaves a page's own styles alone. No script, no id, no
//   external resource; numbers written by our own locale-independent
//   writer, so that one method gives the same bytes every time.
//
// Not thread-safe while being set up; Svg() is const.
#ifndef VELMARIS_RENDER_GRADIENT_PLOT_H_
#define VELMARIS_RENDER_GRADIENT_PLOT_H_

#include <string>

#include "render/gradient_profile.h"

namespace velmaris {

class GradientPlot {
 public:
  // Geometry of the plot area, in picture pixels.
  static constexpr double kLeft = 64;
  static constexpr double kRight = 720;
  static constexpr double kTop = 44;
  static constexpr double kBottom = 296;
  static constexpr int kWidth = 800;
  // Row marks are drawn up to this many rows.
  static constexpr int kMaxMarkedRows = 60;

  // `profile` must outlive the plot.
  explicit GradientPlot(const GradientProfile& profile);

  // Draws `before` dashed behind the profile, on shared axes. Both labels
  // (UTF-8) name the versions in the legend.
  void SetBefore(const GradientProfile* before, const std::string& before_label,
                 const std::string& after_label);
  // The title, UTF-8; "Gradient profile" when empty.
  void SetTitle(const std::string& title);

  std::string Svg() const;

 private:
  const GradientProfile& m_Profile;
  const GradientProfile* m_Before = nullptr;
  std::string m_BeforeLabel;
  std::string m_AfterLabel;
  std::string m_Title;
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_GRADIENT_PLOT_H_
