/*
 * Sums up what a run delivers by walking the pump's course point by point. The constructor does
 * the work in a fixed order: it checks the settings and the method, integrates volumes and slopes
 * over each pair of neighbouring points, measures the gradient's volume in a second pass, and last
 * derives the column and dwell figures from the flow at 0. Text() then formats the stored members,
 * and works out only the sequence totals and the gradient's column volumes itself.
 */
#include "transfer/run_summary.h"

#include <cmath>
#include <string>

#include "host/text/value_text.h"
#include "pump/gradient_course.h"
#include "transfer/number_text.h"
#include "transfer/transfer_error.h"

namespace velmaris {

namespace {

constexpr char kChannels[] = "ABCD";

TransferError ArgumentError(const std::string& message) {
  return TransferError(TransferError::Kind::kArgument, message);
}

void CheckSettings(const SummarySettings& settings) {
  if (settings.m_Injections < 1 || settings.m_Injections > kMaxInjections) {
    throw ArgumentError("--injections: " + std::to_string(settings.m_Injections) +
                        " is outside 1 to " + std::to_string(kMaxInjections));
  }
  if (settings.m_Column) settings.m_Column->Check("--column");
  if (settings.m_Dwell &&
      (!std::isfinite(*settings.m_Dwell) || *settings.m_Dwell < 0.0 || *settings.m_Dwell > 100.0)) {
    throw ArgumentError("--dwell: " + SignificantText(*settings.m_Dwell, 6) +
                        " ml is outside 0 to 100 ml");
  }
  // Written as a negated range so that a NaN, for which every comparison is false, is refused too;
  // the same holds for the equilibration volumes below.
  if (!(settings.m_VoidFraction > 0.0 && settings.m_VoidFraction < 1.0)) {
    throw ArgumentError("--void-fraction: " + SignificantText(settings.m_VoidFraction, 6) +
                        " is not a fraction above 0 and below 1");
  }
  if (!(settings.m_EquilibrationVolumes >= 0.0 && settings.m_EquilibrationVolumes <= 1000.0)) {
    throw ArgumentError("--equilibration: " +
                        SignificantText(settings.m_EquilibrationVolumes, 6) +
                        " column volumes is outside 0 to 1000");
  }
}

// The course leaves out what it cannot place and carries a NaN flow along:
// a sum over either would be a number that means nothing.
void CheckMethod(const CVelMarisMethod& method) {
  // A stop time or flow of 0 passes: it sums to a volume of 0, and the constructor refuses a zero
  // start flow only where it has to divide by it.
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  if (!std::isfinite(initial.m_RunTime) || initial.m_RunTime < 0.0f) {
    throw TransferError(TransferError::Kind::kMethod,
                        "VelMarisPumpInitialConditions/RunTime " +
                            FloatText(initial.m_RunTime) + ": not a stop time to sum up to");
  }
  if (!std::isfinite(initial.m_FlowRate) || initial.m_FlowRate < 0.0f) {
    throw TransferError(TransferError::Kind::kMethod,
                        "VelMarisPumpInitialConditions/FlowRate " +
                            FloatText(initial.m_FlowRate) + ": not a flow to sum");
  }
  CVelMarisGradientTable table = method.GetGradient();
  const int count = table.GetSize();
  for (int i = 0; i < count; ++i) {
    CVelMarisGradientEntry row;
    table.GetTableEntry(i, row);
    if (!std::isfinite(row.Time())) {
      throw TransferError(TransferError::Kind::kMethod,
                          "row " + std::to_string(i) + ": Gradient Time " +
                              FloatText(row.Time()) + " cannot be placed in the run");
    }
    if (!std::isfinite(row.Flow()) || row.Flow() < 0.0f) {
      throw TransferError(TransferError::Kind::kMethod,
                          "row " + std::to_string(i) + ": Gradient Flow " +
                              FloatText(row.Flow()) + " is not a flow to sum");
    }
  }
}

}  // namespace

// Both checks come before the course is built, so the sums below can rely on finite times and on
// finite flows that are not negative.
RunSummary::RunSummary(const CVelMarisMethod& method, const SummarySettings& settings) {
  CheckSettings(settings);
  CheckMethod(method);
  const GradientCourse course = GradientCourse::Of(method);
  const std::vector<GradientPoint>& points = course.Points();
  m_RunTime = course.EndTime();
  m_Injections = settings.m_Injections;
  m_StartFlow = course.At(0.0).m_Flow;

  bool gradient = false;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const GradientPoint& p0 = points[i - 1];
    const GradientPoint& p1 = points[i];
    const double dt = p1.m_Time - p0.m_Time;
    // Besides delivering nothing, a step would make the slope below a division by zero.
    if (!(dt > 0.0)) continue;
    const double f0 = p0.m_Flow, f1 = p1.m_Flow;
    const double delivered = dt * (f0 + f1) / 2.0;
    m_TotalVolume += delivered;
    SegmentSlope segment{p0.m_Time, p1.m_Time, {0, 0, 0, 0}};
    bool changes = false;
    for (int c = 0; c < 4; ++c) {
      const double x0 = p0.m_Share[c] / 100.0, x1 = p1.m_Share[c] / 100.0;
      // The flow and the share may both change within a segment, so their product is a parabola
      // and the product of their means would be wrong. Over 10 min with the flow going from 1 to 2
      // ml/min and the share from 0 to 100 %, this gives 10 (2/3 + 1/6) = 8.33 ml, where the means
      // would give 7.5 ml.
      m_Volume[c] += dt * (f0 * x0 / 3.0 + f1 * x1 / 3.0 + (f0 * x1 + f1 * x0) / 6.0);
      segment.m_Slope[c] = (p1.m_Share[c] - p0.m_Share[c]) / dt;
      if (p1.m_Share[c] != p0.m_Share[c]) changes = true;
    }
    m_Segments.push_back(segment);
    if (changes) {
      // The start is set once, by the first changing segment, while the end moves on with each
      // later one, so holds between two ramps fall inside the gradient.
      if (!gradient) m_GradientStart = p0.m_Time;
      m_GradientEnd = p1.m_Time;
      gradient = true;
    }
  }
  // Needs a pass of its own because the end is known only after the last segment has been seen.
  // Steps within the bounds add 0 here, so they need no skipping.
  if (gradient) {
    for (std::size_t i = 1; i < points.size(); ++i) {
      const GradientPoint& p0 = points[i - 1];
      const GradientPoint& p1 = points[i];
      if (p0.m_Time >= m_GradientStart && p1.m_Time <= m_GradientEnd) {
        m_GradientVolume += (p1.m_Time - p0.m_Time) * (p0.m_Flow + p1.m_Flow) / 2.0;
      }
    }
  }

  m_Column = settings.m_Column;
  m_VoidFraction = settings.m_VoidFraction;
  m_EquilibrationVolumes = settings.m_EquilibrationVolumes;
  m_Dwell = settings.m_Dwell;
  // Only a column or a dwell volume leads to a division by the start flow; without them a method
  // that starts at flow 0 is still summed.
  if ((m_Column || m_Dwell) && !(m_StartFlow > 0.0)) {
    throw TransferError(TransferError::Kind::kMethod,
                        "the flow at 0 is " + SignificantText(m_StartFlow, 6) +
                            " ml/min: no dwell or re-equilibration time at it");
  }
  if (m_Dwell) m_DwellTime = *m_Dwell / m_StartFlow;
  if (m_Column) {
    m_VoidVolume = m_VoidFraction * m_Column->TubeVolume();
    // With a void volume of 1.5 ml, 10 column volumes, a dwell volume of 1 ml and 2 ml/min, this
    // is (15 + 1) / 2 = 8 min; without a dwell volume it is 7.5 min.
    m_EquilibrationTime =
        (m_EquilibrationVolumes * m_VoidVolume + (m_Dwell ? *m_Dwell : 0.0)) / m_StartFlow;
  }
}

std::string RunSummary::Text() const {
  std::string text = "run time " + FixedText(m_RunTime, 3) + " min\n";
  text += "volume per run and for " + std::to_string(m_Injections) +
          (m_Injections == 1 ? " injection" : " injections") + " (ml):\n";
  // The sequence figure is multiplied from the unrounded volume, so it can differ from the printed
  // one times the count: 1.23456 ml shows as 1.2346, but 1000 injections show as 1234.560.
  for (int c = 0; c < 4; ++c) {
    text += std::string("  ") + kChannels[c] + " " + FixedText(m_Volume[c], 4) + "  " +
            FixedText(m_Volume[c] * m_Injections, 3) + "\n";
  }
  text += "  total " + FixedText(m_TotalVolume, 4) + "  " +
          FixedText(m_TotalVolume * m_Injections, 3) + "\n";
  text += "segments (%/min of each channel that changes):\n";
  for (const SegmentSlope& segment : m_Segments) {
    text += "  " + FixedText(segment.m_Start, 3) + " - " + FixedText(segment.m_End, 3) + " min";
    bool any = false;
    for (int c = 0; c < 4; ++c) {
      // The exact comparison is sound because equal shares subtract to exactly 0 before the
      // division by the segment's length.
      if (segment.m_Slope[c] == 0.0) continue;
      text += std::string(any ? ", " : " ") + kChannels[c] + " " +
              (segment.m_Slope[c] > 0 ? "+" : "") + SignificantText(segment.m_Slope[c], 4);
      any = true;
    }
    text += any ? "\n" : " hold\n";
  }
  // A changing segment has a length above 0, so the end lies after the start whenever there is a
  // gradient; an isocratic run leaves both at 0.
  if (m_GradientEnd > m_GradientStart) {
    text += "gradient " + FixedText(m_GradientStart, 3) + " - " + FixedText(m_GradientEnd, 3) +
            " min, " + FixedText(m_GradientVolume, 4) + " ml";
    if (m_Column && m_VoidVolume > 0.0) {
      text += ", " + FixedText(m_GradientVolume / m_VoidVolume, 2) + " column volumes";
    }
    text += "\n";
  } else {
    text += "isocratic: no share changes\n";
  }
  if (m_Column) {
    text += "column " + m_Column->Text() + ": void volume " + FixedText(m_VoidVolume, 4) +
            " ml (void fraction " + SignificantText(m_VoidFraction, 4) + ")\n";
  }
  // The constructor sets the dwell time only when a dwell volume was given, which is why m_Dwell
  // can be dereferenced here.
  if (m_DwellTime) {
    text += "dwell " + SignificantText(*m_Dwell, 4) + " ml: " + FixedText(*m_DwellTime, 3) +
            " min at " + SignificantText(m_StartFlow, 5) + " ml/min\n";
  }
  if (m_EquilibrationTime) {
    text += "re-equilibration " + FixedText(*m_EquilibrationTime, 3) + " min (" +
            SignificantText(m_EquilibrationVolumes, 4) + " column volumes" +
            (m_Dwell ? " plus the dwell volume" : "") + " at " +
            SignificantText(m_StartFlow, 5) + " ml/min)\n";
  }
  return text;
}

}  // namespace velmaris
