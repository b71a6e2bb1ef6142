// The composition and flow the pump delivers over a run, from its initial
// conditions and its timetable: the one meaning of a gradient, which the
// gradient picture, the validator's texts and run arithmetic all take from
// here.
//
// The run starts at time 0 and stops at the stop time, the initial
// conditions' RunTime. The timetable's printout names a curve for every row:
// a row is the state the pump reaches at the row's time, and from the state
// before it the pump gets there along a straight line. So:
// - At 0 the pump delivers its initial conditions (the shares of the
//   channels in use and FlowRate), unless a row is due at 0 or earlier; then
//   the rows rule from the start and the initial conditions never run.
// - Before the first row (when it is later than 0) the pump runs from the
//   initial conditions to that row, straight; between two rows likewise.
// - Two rows at one time are a step: the pump reaches the first and leaves
//   from the second at once. Rows of one time keep the order in which the
//   table's own Sort leaves them.
// - After the last row its values hold until the stop time.
// - A row after the stop time is never reached: the course ends at the stop
//   time, on the way to the first such row.
// - A row at a negative time is due before the run starts: the course at 0
//   is where the line through the rows stands then.
// - A row whose time is NaN or infinite cannot be placed and is left out
//   (counted in UnplacedRows).
// - An empty timetable: the initial conditions hold from 0 to the stop time.
// - A stop time that is NaN, infinite or below 0 cannot end the run: the
//   course then ends at the last row (at 0 when there is none after 0), and
//   HasStopTime is false.
//
// Shares are those the pump mixes under the gradient type, as the timetable
// report prints them: B, C and D as stored where the type mixes the channel
// and 0 where it does not (every channel for a type outside 1 to 4), A the
// remainder to 100; in the initial conditions only channels whose status is
// on count. Shares in percent, times in minutes, flows in ml/min. A value
// that is not a number stays one on the line beside it.
//
// Built once from copies; the method and table are never changed. Const
// afterwards, so safe to read from several threads.
#ifndef VELMARIS_PUMP_GRADIENT_COURSE_H_
#define VELMARIS_PUMP_GRADIENT_COURSE_H_

#include <vector>

#include "host/runtime/export.h"

class CVelMarisGradientTable;
class CVelMarisInitialConditions;
class CVelMarisMethod;

namespace velmaris {

// One breakpoint of the program as the pump runs it: time in minutes, the four channel shares
// in percent (A..D, as the pump delivers them) and the flow in ml/min.
struct GradientPoint { double m_Time; double m_Share[4]; double m_Flow; };

// The composition and flow the pump delivers over a run: linear between breakpoints.
class VELMARIS_METHOD_API GradientCourse {
 public:
  // From the pump's initial conditions and its timetable (rows in time order as the table sorts
  // them), up to the method's stop time (run time). The gradient type decides which channels
  // the pump mixes (4, all of them, unless told).
  GradientCourse(const CVelMarisInitialConditions& initial, const CVelMarisGradientTable& table,
                 int gradient_type = 4);
  // With the gradient type the configuration holds (see ConfiguredGradientType).
  static GradientCourse Of(const CVelMarisMethod& method);
  static GradientCourse Of(const CVelMarisMethod& method, int gradient_type);
  // The same as the constructor over a table of the caller's own that it
  // may sort: the table is left sorted (its Sort), and no copy is made.
  static GradientCourse SortingIn(const CVelMarisInitialConditions& initial,
                                  CVelMarisGradientTable& table,
                                  int gradient_type = 4);

  // The configured gradient type, or 4 when none is stored. Unlike a print
  // this never stores the default: working out a course changes nothing.
  static int ConfiguredGradientType();

  // Breakpoints in time order from 0 to the stop time; a step is two points at one time.
  // Never empty.
  const std::vector<GradientPoint>& Points() const { return m_Points; }
  // The state at time t (at a step, the later point). A time before 0 gives the state at 0, a
  // time after the end (or NaN) the state at the end; m_Time is t as asked.
  GradientPoint At(double t) const;

  // Every row that could be placed, as a point, in the course's time order,
  // also those before 0 and after the end (a picture may show them).
  const std::vector<GradientPoint>& Rows() const { return m_Rows; }

  // Where the course ends: the stop time when HasStopTime, else see above.
  double EndTime() const { return m_Points.back().m_Time; }
  bool HasStopTime() const { return m_HasStopTime; }
  // Rows left out because their time is NaN or infinite.
  int UnplacedRows() const { return m_UnplacedRows; }
  int GradientType() const { return m_GradientType; }

 private:
  GradientCourse() = default;
  void Build(const CVelMarisInitialConditions& initial, CVelMarisGradientTable& sorted);

  std::vector<GradientPoint> m_Points;
  std::vector<GradientPoint> m_Rows;
  bool m_HasStopTime = false;
  int m_UnplacedRows = 0;
  int m_GradientType = 4;
};

}  // namespace velmaris

#endif  // VELMARIS_PUMP_GRADIENT_COURSE_H_
