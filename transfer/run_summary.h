// What one run of a method and a sequence of runs consume, from the course
// the pump runs (pump/gradient_course.h), so that before the first row and
// after the last this arithmetic says what the picture and the validator
// say.
//
// Volumes are integrated exactly over the course: within a segment of
// length dt the shares x (fractions) and the flow F are straight lines, so
// channel i delivers
//   V = dt (F0 x0 / 3 + F1 x1 / 3 + (F0 x1 + F1 x0) / 6)
// and the pump dt (F0 + F1) / 2; where the shares add up to 100 % the
// channels add up to the pump's. A step (two points at one time) delivers
// nothing.
//
// With a column: its void volume Vm = e pi (dc/2)^2 L (e the void
// fraction), the gradient's volume (what the pump delivers from the start
// of the first segment in which a share changes to the end of the last) in
// column volumes, and a re-equilibration time of N column volumes plus the
// dwell volume at the flow at 0. With a dwell volume D: the dwell time D/F
// at the flow at 0.
#ifndef VELMARIS_TRANSFER_RUN_SUMMARY_H_
#define VELMARIS_TRANSFER_RUN_SUMMARY_H_

#include <optional>
#include <string>
#include <vector>

#include "method/velmaris_method.h"
#include "transfer/column.h"

namespace velmaris {

// Our choices, documented in docs/transfer.md: a void fraction typical of
// fully porous silica (superficially porous columns are nearer 0.5), and
// ten column volumes to re-equilibrate.
constexpr double kDefaultVoidFraction = 0.68;
constexpr double kDefaultEquilibrationVolumes = 10.0;
constexpr int kMaxInjections = 1000000;

struct SummarySettings {
  int m_Injections = 1;
  std::optional<Column> m_Column;
  std::optional<double> m_Dwell;  // ml
  double m_VoidFraction = kDefaultVoidFraction;
  double m_EquilibrationVolumes = kDefaultEquilibrationVolumes;
};

// One stretch of the course of nonzero length: how steeply each channel's
// share changes (%/min; 0 for a channel that holds).
struct SegmentSlope {
  double m_Start;
  double m_End;
  double m_Slope[4];
};

class RunSummary {
 public:
  // Throws TransferError: a bad setting (kArgument) or a method whose course
  // cannot be summed (a NaN or infinite row time or flow, a stop time that
  // is no time; kMethod), naming it.
  RunSummary(const CVelMarisMethod& method, const SummarySettings& settings);

  double m_RunTime = 0.0;       // min
  double m_Volume[4] = {};      // ml per run, channels A to D
  double m_TotalVolume = 0.0;   // ml per run, the integral of the flow
  int m_Injections = 1;
  std::vector<SegmentSlope> m_Segments;
  // The gradient: from the start of the first segment in which a share
  // changes to the end of the last; both 0 for an isocratic run.
  double m_GradientStart = 0.0;
  double m_GradientEnd = 0.0;
  double m_GradientVolume = 0.0;  // ml
  double m_StartFlow = 0.0;       // ml/min, at 0

  std::optional<Column> m_Column;
  double m_VoidFraction = kDefaultVoidFraction;
  double m_VoidVolume = 0.0;  // ml, with a column
  double m_EquilibrationVolumes = kDefaultEquilibrationVolumes;
  std::optional<double> m_EquilibrationTime;  // min, with a column
  std::optional<double> m_Dwell;              // ml
  std::optional<double> m_DwellTime;          // min

  // The report the tool prints and Python's str() gives.
  std::string Text() const;
};

}  // namespace velmaris

#endif  // VELMARIS_TRANSFER_RUN_SUMMARY_H_
