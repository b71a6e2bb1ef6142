// A gradient timetable read from a text table, as papers, spreadsheets and
// method databases publish them: tab- or comma-separated (chosen by the
// header line: a tab makes it TSV, else a comma CSV), one row per step.
//
// Header grammar. Each header cell is a name and an optional unit in
// brackets or parentheses, compared without case and without blanks:
//   time   t, time                        unit min (default) or s, sec
//   shares a b c d, a% %a ...             unit % (or none)
//   flow   flow, flow rate, ml/min        unit ml/min (or none), µl/min
//                                         (also ul/min, as Greek mu or in
//                                         the code page) or nl/min
//   events event a, event b               no unit
// so "t [min]", "Time (min)", "time [s]", "A [%]", "%B", "Flow rate
// (mL/min)", "flow (nl/min)" are all columns; a no-break space counts as
// a blank. Seconds, µl/min and nl/min are converted to the stored minutes
// and ml/min. Columns come in any order; time and at least
// one share are required; every name at most once. Absent columns are
// filled as `gradient add` fills them: an absent A is the remainder
// 100 - B - C - D of the row's (rounded) shares (a row that leaves less
// than 0 is refused, as no table could hold it), an absent B, C or D is 0,
// an absent flow takes the caller's default flow, absent events are 0; the
// loading flow and events 3, 6, 7 and 8 keep an entry's defaults. A column
// that holds no value in any row (every cell empty, "NA", "n/a" or "-",
// case-blind) counts as absent.
//
// Cells: plain decimals with a point ("0.5", ".5", "12", "+3"), trimmed of
// blanks, optionally in double quotes ("" a quote inside). No exponents, no
// decimal commas. "NA", "n/a" and "-" in a column that holds values
// elsewhere are empty cells. Lines end in LF or CR LF; a UTF-8 byte order
// mark is skipped; a line that is blank, or holds nothing but separators
// and empty cells, is no row. Lines are counted from 1 as in the file,
// blank ones included. A table without a single row is refused.
//
// Steps: two adjacent rows at one time (after rounding to a float) are a
// step and both are kept, in the order written; three rows at one time, or
// two that are not adjacent, are refused with their lines. The rows go into
// a timetable in time order, a step's rows in the order written.
//
// What the stored form cannot keep is listed, never dropped silently:
// shares are whole percent, so a share with decimals is rounded by the rule
// of CVelMarisShareRounding (the row keeps its total); times and flows
// become their nearest 32-bit float, which is listed where it no longer
// prints as written at the cell's own number of decimals. Each step is
// listed too, though it is kept.
//
// A table that is not acceptable is refused whole with one message naming
// the line and column: an unknown, empty or repeated header, a ragged row,
// an empty cell (unless filling from the row above is asked for), a cell
// that is not a number, a time that is negative or beyond a float, a share
// outside 0 to 100 or with more than 16 decimals, a negative flow, an event
// that is not a 32-bit integer, bytes that are not text, more than
// kMaxTableBytes.
//
// Not thread-safe; one reader per caller.
#ifndef VELMARIS_PUMP_GRADIENT_TABLE_READER_H_
#define VELMARIS_PUMP_GRADIENT_TABLE_READER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "host/runtime/export.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"

class CVelMarisInitialConditions;
class CVelMarisMethod;

namespace velmaris {

class VELMARIS_METHOD_API CVelMarisGradientTableReader {
 public:
  static constexpr std::size_t kMaxTableBytes = 16u << 20;

  struct Options {
    float m_DefaultFlow = 0.3f;  // for a table without a flow column
    bool m_FillEmpty = false;    // an empty cell takes the cell above
    // A larger table is refused; a caller that holds the text already (a
    // check of its own export) may raise it.
    std::size_t m_MaxBytes = kMaxTableBytes;
  };

  // One value the stored form keeps otherwise than the table wrote it.
  struct Change {
    int m_Line = 0;
    std::string m_Column;  // "time", "A" to "D" or "flow"
    std::string m_From;    // as written
    std::string m_To;      // as stored, at the written number of decimals
    std::string m_Deviation;  // |to - from|, as a decimal text
    bool m_Share = false;  // a share rounded to whole percent
  };

  struct Row {
    int m_Line = 0;
    CVelMarisGradientEntry m_Entry;
  };

  // Reads a whole table; true when every row is acceptable. On false no row
  // is kept and Error() says where and why.
  bool Read(const std::string& text, const Options& options);
  const std::string& Error() const { return m_Error; }

  const std::vector<Row>& Rows() const { return m_Rows; }
  const std::vector<Change>& Changes() const { return m_Changes; }
  // Two adjacent rows at one time, both kept.
  struct Step {
    int m_First = 0;   // the lines of its two rows
    int m_Second = 0;
    std::string m_Time;  // as written, with its unit
  };
  const std::vector<Step>& Steps() const { return m_Steps; }

  // What the import could not keep and what it kept that a reader might
  // not expect, one UTF-8 line each (no line feeds): "line 2, B: 0.5 → 1"
  // for every change, a summary with the largest share deviation, and one
  // line per step ("line 6 and 7: a step at 8.2 min"). Empty when the table
  // was kept exactly and holds no step.
  std::vector<std::string> Report() const;

  // A row of the timetable that a row of the table replaces when added.
  struct Replaced {
    int m_Line = 0;   // of the table's row
    int m_Index = 0;  // of the timetable's row
    float m_Time = 0;
  };
  // The rows of `table` whose time a row read has (each once, by index).
  std::vector<Replaced> ReplacedIn(CVelMarisGradientTable& table) const;

  // Puts the rows into `table`. With `replace` the table becomes the rows;
  // otherwise every row of the table whose time a row read has goes, and the
  // rows read join the others. Then the table is sorted (its own stable
  // Sort), so a step keeps its order and a table without steps ends as
  // adding each row through AddTableEntry leaves it.
  void AddTo(CVelMarisGradientTable& table, bool replace) const;

  // A whole import into a method, as the tool and Python do it.
  struct ImportOptions {
    bool m_Replace = false;
    // Refuse what would not be kept as written: a value rounded, a row of
    // the timetable that a row read replaces.
    bool m_Strict = false;
    // Leave RunTime as it is; else a last row after it becomes the stop
    // time. An import never shortens RunTime.
    bool m_KeepRunTime = false;
    // The pump's initial shares and flow from the first row at time 0, when
    // there is one; a channel is in use when some row gives it a share.
    bool m_InitialFromFirstRow = false;
  };
  // False, with Error() and both unchanged, when m_Strict refuses. `said`,
  // when given, receives one line for each change beyond the timetable
  // ("RunTime 1.0 → 28.0"). The pump's timetable and initial conditions
  // are changed in place.
  bool ImportInto(CVelMarisGradientTable& timetable,
                  CVelMarisInitialConditions& initial,
                  const ImportOptions& options, std::vector<std::string>* said);
  // The same on a whole method.
  bool ImportInto(CVelMarisMethod& method, const ImportOptions& options,
                  std::vector<std::string>* said);

 private:
  std::string m_Error;
  std::vector<Row> m_Rows;
  std::vector<Change> m_Changes;
  std::vector<Step> m_Steps;
  // Which channels (A to D) the rows read give a share, for the initial
  // conditions.
  bool m_UsesChannel[4] = {false, false, false, false};
};

}  // namespace velmaris

#endif  // VELMARIS_PUMP_GRADIENT_TABLE_READER_H_
