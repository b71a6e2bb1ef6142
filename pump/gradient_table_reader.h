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
// one share are required; every name at most once. A share column that is
// absent is 0, an absent flow takes the caller's default flow, absent
// events are 0; the loading flow and events 3, 6, 7 and 8 keep an entry's
// defaults.
//
// Cells: plain decimals with a point ("0.5", ".5", "12", "+3"), trimmed of
// blanks, optionally in double quotes ("" a quote inside). No exponents, no
// decimal commas, no NA. Lines end in LF or CR LF; a UTF-8 byte order mark
// is skipped; a line that is blank, or holds nothing but separators, is no
// row. Lines are counted from 1 as in the file, blank ones included.
//
// What the stored form cannot keep is listed, never dropped silently:
// shares are whole percent, so a share with decimals is rounded by the rule
// of CVelMarisShareRounding (the row keeps its total); times and flows
// become their nearest 32-bit float, which is listed where it no longer
// prints as written at the cell's own number of decimals; a time that
// repeats an earlier row's (after that rounding) is listed, as the later row
// replaces the earlier one when added.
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

namespace velmaris {

class VELMARIS_METHOD_API CVelMarisGradientTableReader {
 public:
  static constexpr std::size_t kMaxTableBytes = 16u << 20;

  struct Options {
    float m_DefaultFlow = 0.3f;  // for a table without a flow column
    bool m_FillEmpty = false;    // an empty cell takes the cell above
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
  // A row whose time equals an earlier row's (the latest such).
  struct Repeat {
    int m_Line = 0;
    int m_Earlier = 0;
    std::string m_Time;  // as written
  };
  const std::vector<Repeat>& RepeatedTimes() const { return m_RepeatedTimes; }

  // What the import could not keep, one UTF-8 line each (no line feeds):
  // "line 2, B: 0.5 → 1" for every change, a summary with the largest
  // share deviation, and one line per repeated time. Empty when the table
  // was kept exactly.
  std::vector<std::string> Report() const;

  // Adds the rows in table order through AddTableEntry (so the table sorts
  // and a row of an equal time replaces that row), after DeleteAll when
  // `replace`.
  void AddTo(CVelMarisGradientTable& table, bool replace) const;

 private:
  std::string m_Error;
  std::vector<Row> m_Rows;
  std::vector<Change> m_Changes;
  std::vector<Repeat> m_RepeatedTimes;
};

}  // namespace velmaris

#endif  // VELMARIS_PUMP_GRADIENT_TABLE_READER_H_
