// A gradient timetable written as a text table for a paper or a
// spreadsheet, in the form CVelMarisGradientTableReader reads back to the
// same entries:
//   t [min]  A [%]  B [%]  C [%]  D [%]  flow rate [ml/min]
// separated by tabs or commas, one row per entry in the table's order (the
// order it is stored in; nothing is sorted), every line ending in LF. The
// four shares are the stored ones, never the remainder a printout shows for
// A. Times and flows are their shortest text that reads back to the same
// 32-bit float, always without an exponent ("0.3", "12", "0.000001"), so
// that writing, reading and writing again gives the same bytes. Events A
// and B follow as two more columns ("event A", "event B") only on request.
//
// What the reader refuses is written all the same (a negative or
// non-finite time, a share outside 0 to 100, three rows at one time), and
// then does not read back: Unreadable says which row, before anything is
// written anywhere.
//
// Pure; the table is only read, but through its non-const interface.
#ifndef VELMARIS_PUMP_GRADIENT_TABLE_WRITER_H_
#define VELMARIS_PUMP_GRADIENT_TABLE_WRITER_H_

#include <string>

#include "host/runtime/export.h"
#include "pump/gradient_table.h"

namespace velmaris {

class VELMARIS_METHOD_API CVelMarisGradientTableWriter {
 public:
  enum class Separator { kTab, kComma };

  static std::string Write(CVelMarisGradientTable& table, Separator separator,
                           bool events = false);
  // Empty when CVelMarisGradientTableReader reads `written` (a Write of a
  // table with rows) back; else which row it refuses and why.
  static std::string Unreadable(const std::string& written);
  // The shortest fixed-point text that reads back to exactly `value`;
  // "nan", "inf" and "-inf" for the non-finite ones.
  static std::string NumberText(float value);
};

}  // namespace velmaris

#endif  // VELMARIS_PUMP_GRADIENT_TABLE_WRITER_H_
