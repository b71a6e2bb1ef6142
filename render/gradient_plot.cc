/*
 * Draws one gradient profile, or two laid over each other, as a self-contained SVG string. Svg()
 * first fits one set of axes around the profiles, then lays out the legend, because its rows
 * decide the picture's height, and only then writes the markup. SVG paints in document order, so
 * the sequence of the append calls is also the stacking order: grid, curves, row marks, stop
 * marks, event tracks. The helpers share no state but the output string and the Axes, which turn
 * minutes, percent and ml/min into pixels. Text is escaped as it enters the markup, so titles,
 * labels and notes are held unescaped until then.
 */
#include "render/gradient_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/report/format.h"
#include "render/markup_text.h"
#include "render/plot_axis.h"
#include "render/polyline_thinner.h"

namespace velmaris {

namespace {

// The tracks and the legend stand at fixed heights that do not follow from kBottom, so they have
// to move along if the plot area or its captions do. Track A covers 338 to 350 and track B 356 to
// 368, which leaves 24 pixels down to the first legend baseline at 392.
constexpr double kTrackA = 338;    // top of the event A track
constexpr double kTrackB = 356;    // top of the event B track
constexpr double kTrackHeight = 12;
constexpr double kLegendTop = 392;  // baseline of the first legend row
constexpr double kLegendRow = 18;
constexpr double kNoteRow = 16;
// Limits the solvent name in the legend only; the description for screen readers carries the whole
// name.
constexpr std::size_t kSolventShown = 28;

// Light colours first; the dark variant follows the reader's preference.
const char kStyle[] =
    ".vm-bg{fill:#ffffff}.vm-fg{fill:#1a1a1a}.vm-muted{fill:#555555}"
    ".vm-frame{fill:none;stroke:#4d4d4d;stroke-width:1}"
    ".vm-grid{stroke:#e2e2e2;stroke-width:1}"
    ".vm-tick{stroke:#4d4d4d;stroke-width:1}"
    ".vm-track{fill:none;stroke:#b8b8b8;stroke-width:1}"
    ".vm-line{fill:none;stroke-width:2;stroke-linejoin:round}"
    ".vm-flow{fill:none;stroke:#7a7a7a;stroke-width:1.5;stroke-linejoin:round}"
    ".vm-before{stroke-dasharray:6 4}"
    ".vm-stop{stroke:#6a3d9a;stroke-width:2;stroke-dasharray:5 3}"
    ".vm-stoptext{fill:#6a3d9a}.vm-stopold{stroke-opacity:0.5}"
    ".vm-a{stroke:#0072b2}.vm-b{stroke:#d55e00}.vm-c{stroke:#009e73}"
    ".vm-d{stroke:#cc79a7}"
    ".vm-ma{fill:#0072b2}.vm-mb{fill:#d55e00}.vm-mc{fill:#009e73}"
    ".vm-md{fill:#cc79a7}"
    ".vm-event{fill:#e69f00}.vm-eventold{fill:#e69f00;fill-opacity:0.4}"
    ".vm-evtext{fill:#000000;font-size:10px}"
    "@media (prefers-color-scheme: dark){"
    ".vm-bg{fill:#16191e}.vm-fg{fill:#e6e6e6}.vm-muted{fill:#b4b4b4}"
    ".vm-frame{stroke:#a6a6a6}.vm-grid{stroke:#30353d}.vm-tick{stroke:#a6a6a6}"
    ".vm-track{stroke:#5a5f66}.vm-flow{stroke:#b8b8b8}"
    ".vm-stop{stroke:#c6a4f0}.vm-stoptext{fill:#c6a4f0}"
    ".vm-a{stroke:#56b4e9}.vm-b{stroke:#ff8a3d}.vm-c{stroke:#3fd6a6}"
    ".vm-d{stroke:#ee9fd0}"
    ".vm-ma{fill:#56b4e9}.vm-mb{fill:#ff8a3d}.vm-mc{fill:#3fd6a6}"
    ".vm-md{fill:#ee9fd0}"
    ".vm-event{fill:#f0b429}.vm-eventold{fill:#f0b429}}";

// A coordinate with at most one decimal, '.' as the separator.
void AppendNumber(std::string* out, double value) {
  // A NaN or infinity would make the attribute invalid, and llround has no defined result for it.
  // The clamp on the next line keeps the product with 10 well within 64 bits.
  if (!std::isfinite(value)) value = 0;
  value = std::max(-1e7, std::min(1e7, value));
  std::int64_t tenths = static_cast<std::int64_t>(std::llround(value * 10));
  // The sign is written by hand because the whole part alone can lose it: -0.25 becomes -3 tenths,
  // whose whole part is 0, and prints as -0.3. A value that rounds to zero tenths, such as -0.04,
  // prints as 0 without a sign.
  if (tenths < 0) {
    *out += '-';
    tenths = -tenths;
  }
  *out += FormatDecimal(static_cast<std::uint64_t>(tenths / 10));
  // Whole numbers get no decimal, which keeps long point lists short: 12.34 prints as 12.3, but
  // 12.0 as 12.
  if (tenths % 10 != 0) {
    *out += '.';
    *out += static_cast<char>('0' + tenths % 10);
  }
}

std::string Number(double value) {
  std::string text;
  AppendNumber(&text, value);
  return text;
}

// Expects 'A' to 'Z'. The result completes class names such as vm-a and vm-ma, and kStyle has
// colours for a to d only.
std::string Lower(char letter) {
  return std::string(1, static_cast<char>(letter - 'A' + 'a'));
}

// The three scales shared by all that is drawn in one picture. Two versions must go through the
// same Axes, or their curves could not be compared.
struct Axes {
  PlotAxis m_Time;
  PlotAxis m_Share;
  PlotAxis m_Flow;

  double X(double time) const {
    return m_Time.Map(time, GradientPlot::kLeft, GradientPlot::kRight);
  }
  // The pixel range is given bottom first, since y grows downwards in SVG and larger values have
  // to stand higher.
  double YShare(double share) const {
    return m_Share.Map(share, GradientPlot::kBottom, GradientPlot::kTop);
  }
  double YFlow(double flow) const {
    return m_Flow.Map(flow, GradientPlot::kBottom, GradientPlot::kTop);
  }
};

// Fits the axes around all profiles together. The ranges start from time 0, share 0 to 100 and
// flow 0, so they can only widen: a share of 105 stretches the scale, while a gradient between 20
// and 40 is still shown on the full 0 to 100. A NaN share changes nothing, because std::min and
// std::max keep their first argument when the comparison fails.
Axes AxesFor(const std::vector<const GradientProfile*>& profiles) {
  double first = 0;
  double last = 0;
  double low_share = 0;
  double high_share = 100;
  double high_flow = 0;
  double low_flow = 0;
  for (const GradientProfile* profile : profiles) {
    first = std::min(first, profile->FirstTime());
    last = std::max(last, profile->LastTime());
    for (const GradientProfile::Channel& channel : profile->Channels()) {
      for (const GradientProfile::Point& point : channel.m_Points) {
        low_share = std::min(low_share, point.m_Value);
        high_share = std::max(high_share, point.m_Value);
      }
    }
    for (const GradientProfile::Point& point : profile->Flow()) {
      // An infinite flow would otherwise become the end of the axis. AppendLines hands such a
      // point on without mapping it.
      if (!std::isfinite(point.m_Value)) continue;
      low_flow = std::min(low_flow, point.m_Value);
      high_flow = std::max(high_flow, point.m_Value);
    }
  }
  // With no flow above zero the axis would have no height, so 1 ml/min is assumed and the axis
  // covers 0 to 1.1.
  if (high_flow <= 0) high_flow = 1;
  // Headroom, so that a constant flow does not run along the frame.
  // A little room past the last time, so that a stop mark there stands
  // clear of the frame.
  return Axes{PlotAxis::Covering(first, last + (last - first) * 0.04, 8),
              PlotAxis::Covering(low_share, high_share, 5),
              PlotAxis::Covering(low_flow, high_flow * 1.1, 5)};
}

// Writes one polyline element for each run the thinner returns, so that no line joins the end of
// one run to the start of the next. The string in `classes` goes into the attribute as it is and
// must need no escaping.
void AppendPolyline(std::string* out, const std::vector<PolylineThinner::Pixel>& line,
                    const std::string& classes) {
  for (const PolylineThinner::Run& run : PolylineThinner::Thin(line)) {
    *out += "<polyline class=\"" + classes + "\" points=\"";
    bool first = true;
    for (const PolylineThinner::Pixel& pixel : run) {
      if (!first) *out += ' ';
      first = false;
      AppendNumber(out, pixel.m_X);
      *out += ',';
      AppendNumber(out, pixel.m_Y);
    }
    *out += "\"/>";
  }
}

// Appends the curves of one version. The flow comes first, so the channels are painted over it;
// `before` adds the dash class to every curve.
void AppendLines(std::string* out, const GradientProfile& profile,
                 const Axes& axes, bool before) {
  const std::string dash = before ? " vm-before" : "";
  std::vector<PolylineThinner::Pixel> pixels;
  pixels.reserve(profile.Flow().size());
  for (const GradientProfile::Point& point : profile.Flow()) {
    // A non-finite flow stays non-finite as the pixel's y, so that the thinner can tell it from a
    // real point. Mapped and printed, it would pass for a value, as AppendNumber writes 0 for it.
    pixels.push_back({axes.X(point.m_Time),
                      std::isfinite(point.m_Value) ? axes.YFlow(point.m_Value)
                                                   : point.m_Value});
  }
  AppendPolyline(out, pixels, "vm-flow" + dash);
  // Drawn from D to A, so that A, the main channel, lies on top.
  const std::vector<GradientProfile::Channel>& channels = profile.Channels();
  for (auto channel = channels.rbegin(); channel != channels.rend(); ++channel) {
    pixels.clear();
    for (const GradientProfile::Point& point : channel->m_Points) {
      pixels.push_back({axes.X(point.m_Time), axes.YShare(point.m_Value)});
    }
    AppendPolyline(out, pixels, "vm-line vm-" + Lower(channel->m_Letter) + dash);
  }
}

// Puts a dot on each channel point that lies at the time of a timetable row; points at other times
// get none. Beyond kMaxMarkedRows rows there are no dots at all, as they would run together and
// swell the markup.
void AppendRowMarks(std::string* out, const GradientProfile& profile,
                    const Axes& axes) {
  if (profile.RowTimes().size() > GradientPlot::kMaxMarkedRows) return;
  for (const GradientProfile::Channel& channel : profile.Channels()) {
    for (const GradientProfile::Point& point : channel.m_Points) {
      // The search needs RowTimes() in ascending order and matches exactly, without a tolerance,
      // so the points must carry the very same time values as the rows.
      bool is_row = std::binary_search(profile.RowTimes().begin(),
                                       profile.RowTimes().end(), point.m_Time);
      if (!is_row) continue;
      *out += "<circle class=\"vm-m" + Lower(channel.m_Letter) + "\" cx=\"";
      AppendNumber(out, axes.X(point.m_Time));
      *out += "\" cy=\"";
      AppendNumber(out, axes.YShare(point.m_Value));
      *out += "\" r=\"3\"/>";
    }
  }
}

// Draws the stop time as a vertical line over the full height of the plot. The earlier version is
// told apart by its half opacity: vm-stop comes after vm-before in kStyle, so its dash pattern
// wins for both. Only the later version gets a text, so two labels cannot overlap.
void AppendStopMark(std::string* out, const GradientProfile& profile,
                    const Axes& axes, bool before) {
  if (!profile.HasStopMark()) return;
  const double x = axes.X(profile.RunTime());
  *out += "<line class=\"vm-stop" + std::string(before ? " vm-before vm-stopold" : "") +
          "\" x1=\"" + Number(x) + "\" y1=\"" + Number(GradientPlot::kTop) +
          "\" x2=\"" + Number(x) + "\" y2=\"" + Number(GradientPlot::kBottom) + "\"/>";
  if (!before) {
    // The text goes to the side with more room: right of the line in the left half, and in the
    // right half to its left, anchored at its end. A stop near the right edge therefore does not
    // push the text out of the plot.
    const bool right_half = x > (GradientPlot::kLeft + GradientPlot::kRight) / 2;
    *out += "<text class=\"vm-stoptext\" x=\"" + Number(right_half ? x - 4 : x + 4) +
            "\" y=\"" + Number(GradientPlot::kTop + 12) + "\" text-anchor=\"" +
            (right_half ? "end" : "start") + "\">Stop " +
            FormatValue("%.1f", profile.RunTime()) + " min</text>";
  }
}

// The on-columns of an event track, one flag per pixel column of the plot.
std::vector<bool> TrackColumns(const std::vector<GradientProfile::Point>& points,
                               const Axes& axes, double end_time) {
  // Working by pixel column merges switches that fall close together and bounds the number of
  // rectangles by the plot's width, however many points the profile has.
  const int columns = static_cast<int>(GradientPlot::kRight - GradientPlot::kLeft);
  std::vector<bool> on(static_cast<std::size_t>(columns), false);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].m_Value == 0) continue;
    // An event value holds until the next point, and the last one until `end_time`.
    const double until = i + 1 < points.size() ? points[i + 1].m_Time : end_time;
    const double from_x = axes.X(points[i].m_Time) - GradientPlot::kLeft;
    const double to_x = axes.X(until) - GradientPlot::kLeft;
    int first = static_cast<int>(std::floor(from_x));
    // The end column is exclusive, but a pulse keeps at least one column so that it stays visible.
    // From 10.2 to 12.5 the columns are 10 to 12; a pulse starting and ending at 10.0 would give
    // 10 to 9 and is raised to 10.
    int last = std::max(first, static_cast<int>(std::ceil(to_x)) - 1);
    // Clipping comes after the one-column minimum, so a span wholly outside the plot ends with
    // first above last and marks nothing.
    first = std::max(first, 0);
    last = std::min(last, columns - 1);
    for (int c = first; c <= last; ++c) on[static_cast<std::size_t>(c)] = true;
  }
  return on;
}

void AppendTrack(std::string* out, const std::vector<GradientProfile::Point>& points,
                 const Axes& axes, double end_time, double top, double height,
                 const char* fill_class) {
  const std::vector<bool> on = TrackColumns(points, axes, end_time);
  std::size_t c = 0;
  while (c < on.size()) {
    if (!on[c]) {
      ++c;
      continue;
    }
    // Joins neighbouring columns into one rectangle. Column c is on, so the width is at least 1
    // and the outer loop moves forward each time.
    std::size_t end = c;
    while (end < on.size() && on[end]) ++end;
    *out += std::string("<rect class=\"") + fill_class + "\" x=\"" +
            Number(GradientPlot::kLeft + static_cast<double>(c)) + "\" y=\"" +
            Number(top) + "\" width=\"" + Number(static_cast<double>(end - c)) +
            "\" height=\"" + Number(height) + "\"/>";
    c = end;
  }
}

// Writes event values other than 0 and 1 beside the place where they begin, since the bar itself
// only shows off or not off. The text is left out when there are too many points to be legible.
void AppendTrackValues(std::string* out, const std::vector<GradientProfile::Point>& points,
                       const Axes& axes, double top) {
  if (points.size() > GradientPlot::kMaxMarkedRows) return;
  double previous = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double value = points[i].m_Value;
    if (value != 0 && value != 1 && (i == 0 || value != previous)) {
      *out += "<text class=\"vm-evtext\" x=\"" + Number(axes.X(points[i].m_Time) + 2) +
              "\" y=\"" + Number(top + kTrackHeight - 2) + "\">" +
              FormatValue("%d", static_cast<int>(value)) + "</text>";
    }
    // Updated for unwritten values too, so a value is named again when it returns: 0, 3, 3, 1, 3
    // writes a 3 at the second and at the fifth point.
    previous = value;
  }
}

struct LegendItem {
  std::string m_Swatch;  // markup of a 20-pixel swatch starting at x 0, y 0
  std::string m_Text;    // escaped
  // The length as displayed, kept apart because escaping can make m_Text longer than what the
  // reader sees.
  std::size_t m_Characters;
};

// Sets the items from left to right, starting a new row when one does not fit, and returns the
// baseline of the last row in `bottom`. "Flow (ml/min)" has 13 characters and is taken as 30 +
// 88.4 = 118.4 pixels wide, so the next item starts 132.4 pixels further on.
void AppendLegend(std::string* out, const std::vector<LegendItem>& items,
                  double* bottom) {
  double x = GradientPlot::kLeft;
  double y = kLegendTop;
  for (const LegendItem& item : items) {
    // An estimate of the text's width; the layout must not depend on fonts.
    const double width = 30 + 6.8 * static_cast<double>(item.m_Characters);
    // An item breaks the row only when it is not the first in it, so a label wider than the
    // picture takes one row and leaves no empty one above it. Items may reach 60 pixels past the
    // plot's right edge, into the margin of the flow axis.
    if (x > GradientPlot::kLeft && x + width > GradientPlot::kRight + 60) {
      x = GradientPlot::kLeft;
      y += kLegendRow;
    }
    *out += "<g transform=\"translate(" + Number(x) + " " + Number(y - 4) + ")\">" +
            item.m_Swatch + "</g><text class=\"vm-fg\" x=\"" + Number(x + 26) +
            "\" y=\"" + Number(y) + "\">" + item.m_Text + "</text>";
    x += width + 14;
  }
  *bottom = y;
}

std::size_t Utf8Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Skips continuation bytes, which have the form 10xxxxxx, so a two-byte letter counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

GradientPlot::GradientPlot(const GradientProfile& profile) : m_Profile(profile) {}

// Keeps the pointer and not a copy, so `before` must live until the last call of Svg(). Null gives
// the picture of a single version, in which the labels are not used.
void GradientPlot::SetBefore(const GradientProfile* before,
                             const std::string& before_label,
                             const std::string& after_label) {
  m_Before = before;
  m_BeforeLabel = before_label;
  m_AfterLabel = after_label;
}

void GradientPlot::SetTitle(const std::string& title) { m_Title = title; }

std::string GradientPlot::Svg() const {
  std::vector<const GradientProfile*> profiles = {&m_Profile};
  if (m_Before != nullptr) profiles.push_back(m_Before);
  const Axes axes = AxesFor(profiles);
  // The end of the axis and not the run time, so an event still on at its last point fills the
  // track to the same place in both versions.
  const double end_time = axes.m_Time.High();

  std::vector<std::string> notes;
  for (const std::string& note : m_Profile.Notes()) notes.push_back(note);
  if (m_Before != nullptr) {
    for (const std::string& note : m_Before->Notes()) {
      // Joined unescaped; the whole note is escaped once when it is written at the end.
      notes.push_back(m_BeforeLabel + ": " + note);
    }
  }

  // Legend first: its rows decide the height.
  std::vector<LegendItem> legend;
  // The solvents named are those of the later version; the earlier one shares the colours and is
  // told apart by its dashes.
  for (const GradientProfile::Channel& channel : m_Profile.Channels()) {
    const std::string name = std::string(1, channel.m_Letter) + ": ";
    const std::string shown =
        MarkupText::FromCodePageShortened(channel.m_Solvent, kSolventShown);
    // Counted from the unescaped name: a solvent of 10 bytes gives 13, which is the name and the
    // three characters of "A: ".
    const std::size_t characters =
        2 + std::min(channel.m_Solvent.size(), kSolventShown) + 1;
    legend.push_back({"<line class=\"vm-line vm-" + Lower(channel.m_Letter) +
                          "\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"0\"/>",
                      name + shown, characters});
  }
  legend.push_back({"<line class=\"vm-flow\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"0\"/>",
                    "Flow (ml/min)", 13});
  legend.push_back({"<line class=\"vm-stop\" x1=\"10\" y1=\"-7\" x2=\"10\" y2=\"7\"/>",
                    "Stop time", 9});
  // The two versions are explained with the line of channel A, dashed and solid, standing for all
  // channels.
  if (m_Before != nullptr) {
    legend.push_back({"<line class=\"vm-line vm-a vm-before\" x1=\"0\" y1=\"0\" "
                      "x2=\"20\" y2=\"0\"/>",
                      MarkupText::FromUtf8(m_BeforeLabel),
                      Utf8Characters(m_BeforeLabel)});
    legend.push_back({"<line class=\"vm-line vm-a\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"0\"/>",
                      MarkupText::FromUtf8(m_AfterLabel), Utf8Characters(m_AfterLabel)});
  }
  std::string legend_markup;
  double legend_bottom = kLegendTop;
  AppendLegend(&legend_markup, legend, &legend_bottom);
  // The notes follow the last legend row. With a one-row legend they start at 392 + 24 = 416, and
  // two notes make the picture 416 + 32 = 448 high. The loop at the end has to step by the same
  // kNoteRow, or notes would fall outside the view box.
  const double notes_top = legend_bottom + 24;
  const double height = std::ceil(notes_top + kNoteRow * static_cast<double>(notes.size()));

  const std::string title = m_Title.empty() ? "Gradient profile" : m_Title;
  std::string out;
  out.reserve(16384);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) +
         "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) + " " +
         Number(height) +
         "\" role=\"img\" font-family=\"sans-serif\" font-size=\"12px\">";
  out += "<title>" + MarkupText::FromUtf8(title) + "</title>";

  // What a screen reader says instead of the picture.
  std::string desc = "Solvent composition in percent of channel";
  desc += m_Profile.Channels().size() == 1 ? " " : "s ";
  for (std::size_t i = 0; i < m_Profile.Channels().size(); ++i) {
    const GradientProfile::Channel& channel = m_Profile.Channels()[i];
    // Gives "A (...), B (...) and C (...)": a comma before the middle channels and "and" before
    // the last.
    if (i > 0) desc += i + 1 == m_Profile.Channels().size() ? " and " : ", ";
    desc += MarkupText::FromUtf8(std::string(1, channel.m_Letter)) + " (" +
            MarkupText::FromCodePage(channel.m_Solvent) + ")";
  }
  desc += ", and the flow in ml/min, over time from " +
          axes.m_Time.Label(axes.m_Time.Low()) + " to " +
          axes.m_Time.Label(axes.m_Time.High()) + " min; " +
          FormatValue("%d", m_Profile.RowCount()) +
          (m_Profile.RowCount() == 1 ? " timetable row" : " timetable rows");
  if (m_Profile.HasStopMark()) {
    desc += "; stop time " + FormatValue("%.1f", m_Profile.RunTime()) + " min";
  }
  if (m_Before != nullptr) {
    desc += "; the earlier version (" + MarkupText::FromUtf8(m_BeforeLabel) +
            ") dashed, the later (" + MarkupText::FromUtf8(m_AfterLabel) + ") solid";
  }
  desc += ".";
  // `desc` is put together from parts already escaped, so it must not be escaped again here.
  out += "<desc>" + desc + "</desc>";
  out += "<style>";
  // The dark colours have the same specificity as the light ones and win only because they stand
  // later in the sheet; that order has to stay.
  out += kStyle;
  out += "</style>";
  out += "<rect class=\"vm-bg\" x=\"0\" y=\"0\" width=\"" + Number(kWidth) +
         "\" height=\"" + Number(height) + "\"/>";
  out += "<text class=\"vm-fg\" x=\"" + Number(kLeft) +
         "\" y=\"24\" font-size=\"15px\" font-weight=\"bold\">" +
         MarkupText::FromUtf8(title) + "</text>";

  // Grid and ticks.
  out += "<g shape-rendering=\"crispEdges\">";
  for (const double tick : axes.m_Share.Ticks()) {
    // A stroke one pixel wide is centred on its coordinate, so it needs a half to fill one pixel
    // row: 99.7 becomes 100.5 and covers 100 to 101. The labels below use the unrounded position,
    // where half a pixel does not show.
    const double y = std::round(axes.YShare(tick)) + 0.5;
    out += "<line class=\"vm-grid\" x1=\"" + Number(kLeft) + "\" y1=\"" + Number(y) +
           "\" x2=\"" + Number(kRight) + "\" y2=\"" + Number(y) + "\"/>";
  }
  for (const double tick : axes.m_Time.Ticks()) {
    const double x = std::round(axes.X(tick)) + 0.5;
    out += "<line class=\"vm-grid\" x1=\"" + Number(x) + "\" y1=\"" + Number(kTop) +
           "\" x2=\"" + Number(x) + "\" y2=\"" + Number(kBottom) + "\"/>";
  }
  out += "</g>";
  out += "<g class=\"vm-muted\">";
  for (const double tick : axes.m_Share.Ticks()) {
    out += "<text x=\"" + Number(kLeft - 6) + "\" y=\"" + Number(axes.YShare(tick) + 4) +
           "\" text-anchor=\"end\">" + axes.m_Share.Label(tick) + "</text>";
  }
  for (const double tick : axes.m_Time.Ticks()) {
    out += "<text x=\"" + Number(axes.X(tick)) + "\" y=\"" + Number(kBottom + 16) +
           "\" text-anchor=\"middle\">" + axes.m_Time.Label(tick) + "</text>";
  }
  for (const double tick : axes.m_Flow.Ticks()) {
    out += "<text x=\"" + Number(kRight + 8) + "\" y=\"" + Number(axes.YFlow(tick) + 4) +
           "\">" + axes.m_Flow.Label(tick) + "</text>";
  }
  out += "</g>";
  out += "<g shape-rendering=\"crispEdges\">";
  for (const double tick : axes.m_Flow.Ticks()) {
    const double y = std::round(axes.YFlow(tick)) + 0.5;
    out += "<line class=\"vm-tick\" x1=\"" + Number(kRight) + "\" y1=\"" + Number(y) +
           "\" x2=\"" + Number(kRight + 5) + "\" y2=\"" + Number(y) + "\"/>";
  }
  out += "</g>";
  out += "<text class=\"vm-fg\" transform=\"translate(18 " + Number((kTop + kBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">Composition (%)</text>";
  out += "<text class=\"vm-fg\" transform=\"translate(" + Number(kWidth - 14) + " " +
         Number((kTop + kBottom) / 2) +
         ") rotate(90)\" text-anchor=\"middle\">Flow (ml/min)</text>";
  out += "<text class=\"vm-fg\" x=\"" + Number((kLeft + kRight) / 2) + "\" y=\"" +
         Number(kBottom + 32) + "\" text-anchor=\"middle\">Time (min)</text>";

  // The same half pixel as for the grid, with the size one less, so that the stroke's outer edge
  // meets the plot's bounds exactly.
  out += "<rect class=\"vm-frame\" shape-rendering=\"crispEdges\" x=\"" +
         Number(kLeft + 0.5) + "\" y=\"" + Number(kTop + 0.5) + "\" width=\"" +
         Number(kRight - kLeft - 1) + "\" height=\"" + Number(kBottom - kTop - 1) + "\"/>";
  // Curves: the earlier version beneath.
  if (m_Before != nullptr) AppendLines(&out, *m_Before, axes, true);
  AppendLines(&out, m_Profile, axes, false);
  // Dots are drawn for the later version only, and after the curves so that no line covers them.
  AppendRowMarks(&out, m_Profile, axes);
  if (m_Before != nullptr) AppendStopMark(&out, *m_Before, axes, true);
  AppendStopMark(&out, m_Profile, axes, false);

  // Event tracks.
  const struct {
    // The two tracks differ only in these values. m_Before in the initializers is the plot's own
    // member; in an entry it is null when there is no earlier version, and that chooses between
    // split and full-height bars.
    const char* m_Label;
    double m_Top;
    const std::vector<GradientProfile::Point>* m_After;
    const std::vector<GradientProfile::Point>* m_Before;
  } tracks[2] = {
      {"Event A", kTrackA, &m_Profile.EventA(),
       m_Before != nullptr ? &m_Before->EventA() : nullptr},
      {"Event B", kTrackB, &m_Profile.EventB(),
       m_Before != nullptr ? &m_Before->EventB() : nullptr}};
  for (const auto& track : tracks) {
    out += "<text class=\"vm-fg\" x=\"" + Number(kLeft - 6) + "\" y=\"" +
           Number(track.m_Top + kTrackHeight - 2) + "\" text-anchor=\"end\">" +
           track.m_Label + "</text>";
    out += "<g shape-rendering=\"crispEdges\">";
    if (track.m_Before != nullptr) {
      // The earlier version in the upper half, faint; the later below.
      AppendTrack(&out, *track.m_Before, axes, end_time, track.m_Top, kTrackHeight / 2,
                  "vm-eventold");
      // Half a track is 6 pixels, so in track A the earlier version fills 338 to 344 and the later
      // 344 to 350.
      AppendTrack(&out, *track.m_After, axes, end_time, track.m_Top + kTrackHeight / 2,
                  kTrackHeight / 2, "vm-event");
    } else {
      AppendTrack(&out, *track.m_After, axes, end_time, track.m_Top, kTrackHeight,
                  "vm-event");
    }
    // Drawn after the bars, so the outline stays visible over them.
    out += "<rect class=\"vm-track\" x=\"" + Number(kLeft + 0.5) + "\" y=\"" +
           Number(track.m_Top + 0.5) + "\" width=\"" + Number(kRight - kLeft - 1) +
           "\" height=\"" + Number(kTrackHeight - 1) + "\"/></g>";
    // Last, so that the numbers lie on top of bars and outline. Only the later version's values
    // are written; both halves would leave no room for two rows of text.
    AppendTrackValues(&out, *track.m_After, axes, track.m_Top);
  }

  out += legend_markup;
  double y = notes_top;
  for (const std::string& note : notes) {
    out += "<text class=\"vm-fg\" x=\"" + Number(kLeft) + "\" y=\"" + Number(y) + "\">" +
           MarkupText::FromUtf8(note) + "</text>";
    y += kNoteRow;
  }
  out += "</svg>";
  return out;
}

}  // namespace velmaris
