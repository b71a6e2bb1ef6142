// What the pump does over a run, as the gradient picture draws it: the
// solvent shares and the flow from the start to the stop time, and the
// states of event outputs A and B. Taken from a copy of the method; the
// method is never changed.
//
// Rules:
// - The channels are those that the gradient type shows in the timetable
//   report: A for 1 and any value outside 1 to 4, A and B for 2, A to C for
//   3, A to D for 4. The shares are those the report prints: B to D as
//   stored (zero where the type mixes no such channel), A the remainder to
//   100 of them.
// - From 0 to the stop time the lines are the pump's course as
//   GradientCourse (pump/gradient_course.h) gives it: from the initial
//   conditions (unless a row is due at 0 or before) straight to each row in
//   turn, two rows at one time a vertical step, the last values held until
//   RunTime, the course cut at RunTime on its way to a later row.
// - Rows due before 0 or after the stop time are drawn beyond the course,
//   on the same straight lines; rows at negative times are named in a note.
// - Rows whose time is NaN or infinite cannot be placed; they are counted,
//   left out and named in a note, as is a RunTime that is not a finite
//   number of zero or more (no stop mark; the course ends at the last row).
// - Events A and B hold each row's value from its time to the next row's.
//
// Times in minutes, flows in ml/min, shares in percent. Not thread-safe
// while being built; const afterwards.
#ifndef VELMARIS_RENDER_GRADIENT_PROFILE_H_
#define VELMARIS_RENDER_GRADIENT_PROFILE_H_

#include <string>
#include <vector>

#include "method/velmaris_method.h"

namespace velmaris {

class GradientProfile {
 public:
  struct Point {
    double m_Time;
    double m_Value;
  };
  struct Channel {
    char m_Letter;             // 'A' to 'D'
    std::string m_Solvent;     // code-page bytes, as stored
    std::vector<Point> m_Points;
  };

  // The gradient type is the one the report would print with; see
  // ConfiguredGradientType.
  GradientProfile(const CVelMarisMethod& method, int gradient_type);

  // The gradient type stored in the configuration in use, or 4 when none
  // is stored. Unlike a print, this never stores the default: a picture
  // changes nothing.
  static int ConfiguredGradientType();

  int GradientType() const { return m_GradientType; }
  const std::vector<Channel>& Channels() const { return m_Channels; }
  // May hold NaN or infinite flows, which break the line.
  const std::vector<Point>& Flow() const { return m_Flow; }
  // One point per drawn row: the row's time and its event value.
  const std::vector<Point>& EventA() const { return m_EventA; }
  const std::vector<Point>& EventB() const { return m_EventB; }
  // The drawn rows' times in order, for row marks.
  const std::vector<double>& RowTimes() const { return m_RowTimes; }

  double RunTime() const { return m_RunTime; }
  bool HasStopMark() const { return m_HasStopMark; }
  // Smallest and largest time drawn (0 and the stop time included).
  double FirstTime() const { return m_FirstTime; }
  double LastTime() const { return m_LastTime; }
  int RowCount() const { return m_RowCount; }

  // Sentences for what the picture cannot show or shows oddly (UTF-8,
  // unescaped); empty for an ordinary method.
  const std::vector<std::string>& Notes() const { return m_Notes; }

 private:
  int m_GradientType;
  std::vector<Channel> m_Channels;
  std::vector<Point> m_Flow;
  std::vector<Point> m_EventA;
  std::vector<Point> m_EventB;
  std::vector<double> m_RowTimes;
  double m_RunTime = 0;
  bool m_HasStopMark = false;
  double m_FirstTime = 0;
  double m_LastTime = 0;
  int m_RowCount = 0;
  std::vector<std::string> m_Notes;
};

}  // namespace velmaris

#endif  // VELMARIS_RENDER_GRADIENT_PROFILE_H_
