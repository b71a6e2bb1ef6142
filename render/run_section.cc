/*
 * Writes the Run section in the constructor, so that Html only hands out finished text. The
 * RunSummary supplies the totals, which become a table of labels and values, and the segments,
 * which become a table of slopes per channel. A TransferError turns into a line of text in the
 * section instead of reaching the caller.
 */
#include "render/run_section.h"

#include "render/markup_text.h"
#include "transfer/number_text.h"
#include "transfer/run_summary.h"
#include "transfer/transfer_error.h"

namespace velmaris {

namespace {

constexpr char kChannels[] = "ABCD";

std::string Row(const std::string& label, const std::string& value) {
  return "<tr><th scope=\"row\">" + MarkupText::FromUtf8(label) + "</th><td>" +
         MarkupText::FromUtf8(value) + "</td></tr>\n";
}

}  // namespace

RunSection::RunSection(const CVelMarisMethod& method) {
  m_Html = "<section class=\"run\">\n<h2>Run</h2>\n";
  // The rows are collected in `values` and reach m_Html only when complete, so an error raised
  // while summing leaves no half-written table behind. Exceptions of other types pass through to
  // the caller.
  try {
    const RunSummary run(method, SummarySettings());
    std::string values = Row("Run time (min)", FixedText(run.m_RunTime, 3));
    for (int c = 0; c < 4; ++c) {
      values += Row(std::string("Volume ") + kChannels[c] + " (ml)", FixedText(run.m_Volume[c], 4));
    }
    values += Row("Volume, all channels (ml)", FixedText(run.m_TotalVolume, 4));
    // Without an end later than the start there is no gradient span to print, and one row says so
    // instead.
    if (run.m_GradientEnd > run.m_GradientStart) {
      values += Row("Gradient (min)",
                    FixedText(run.m_GradientStart, 3) + " - " + FixedText(run.m_GradientEnd, 3));
      values += Row("Gradient volume (ml)", FixedText(run.m_GradientVolume, 4));
    } else {
      values += Row("Gradient", "isocratic: no share changes");
    }
    m_Html += "<table class=\"values\"><tbody>\n" + values + "</tbody></table>\n";
    m_Html +=
        "<table class=\"timetable\"><thead><tr><th scope=\"col\">From (min)</th>"
        "<th scope=\"col\">To (min)</th><th scope=\"col\">A (%/min)</th>"
        "<th scope=\"col\">B (%/min)</th><th scope=\"col\">C (%/min)</th>"
        "<th scope=\"col\">D (%/min)</th></tr></thead><tbody>\n";
    std::size_t shown = 0;
    for (const SegmentSlope& segment : run.m_Segments) {
      // With 230 segments the loop stops after 200 rows, and the line below the table counts the
      // other 30.
      if (shown == kMaxSegments) break;
      ++shown;
      m_Html += "<tr><td>" + FixedText(segment.m_Start, 3) + "</td><td>" +
                FixedText(segment.m_End, 3) + "</td>";
      for (int c = 0; c < 4; ++c) {
        // The comparison is exact: a channel that does not change gets an empty cell, while a very
        // small slope is still printed.
        m_Html += "<td>" + (segment.m_Slope[c] == 0.0 ? std::string()
                                                      : SignificantText(segment.m_Slope[c], 4)) +
                  "</td>";
      }
      m_Html += "</tr>\n";
    }
    m_Html += "</tbody></table>\n";
    if (run.m_Segments.size() > shown) {
      m_Html += "<p class=\"muted\">and " + std::to_string(run.m_Segments.size() - shown) +
                " more segments, not shown here (lcmethod summary lists every one)</p>\n";
    }
  } catch (const TransferError& error) {
    m_Html += "<p>Not summed: " + MarkupText::FromUtf8(error.what()) + "</p>\n";
  }
  m_Html += "</section>\n";
}

}  // namespace velmaris
