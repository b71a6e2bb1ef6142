/*
 * Parses a gradient table given as tab- or comma-separated text and merges its rows into a pump
 * timetable and the initial conditions. Reading gathers rows, changes and steps in locals, and a
 * thrown Failure ends it at the first problem; the members are filled once the whole text has
 * passed, so a refused text leaves them empty with the reason in m_Error. Values that the stored
 * form can't hold as written become Change records, which the report prints and a strict import
 * refuses. Reading has to succeed before the report, the replaced-row search or an import has
 * anything to work on.
 */
#include "host/report/format.h"
#include "pump/gradient_table_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <system_error>

#include "host/text/value_text.h"
#include "method/velmaris_method.h"
#include "pump/initial_conditions.h"
#include "pump/share_rounding.h"

namespace velmaris {

namespace {

// The UTF-8 arrow between a value as written and as stored; the report and the strict refusal
// share it so that both show a change alike.
const char kArrow[] = " \xE2\x86\x92 ";
const char kByteOrderMark[] = "\xEF\xBB\xBF";
// Beyond this a number is no time or flow anyone wrote by hand; it also
// bounds the text made to compare it at its own precision.
constexpr int kMaxFloatDecimals = 100;

// Selects how a cell is parsed. Times, flows and events go straight into the entry, while shares
// are collected and rounded together once the row is complete.
enum class Kind { kTime, kShare, kFlow, kEvent };

// What ReadHeader makes of one header cell. Read keeps the columns in the order of the table, so a
// cell's position in its line is the index of its column.
struct Column {
  Kind m_Kind = Kind::kTime;
  int m_Index = 0;         // channel 0..3 for A..D, event 0..1 for A..B
  // Table units per stored unit: 60 for a time in seconds, 1000 for a flow
  // in µl/min; 1 for minutes and ml/min.
  double m_PerStoredUnit = 1;
  // Points at a string literal, so copying a Column is harmless. It stays empty for shares, which
  // are reported through kChannels, and for events, which never produce a Change.
  const char* m_Label = "";  // the column as the report names it
  // Spellings of one column share a key: "t" and "time [s]" both give "time", "%A" and "A" both
  // give "a", so a header with both is refused as a repeat.
  std::string m_Key;       // what makes two columns the same
  std::string m_Header;    // as written
};

const char* const kChannels[] = {"A", "B", "C", "D"};

// Carries a finished message from the helpers up to the catch in Read, which copies it to m_Error;
// it does not leave that method.
struct Failure {
  std::string m_Message;
};

// Line numbers, counts and whole percents; never negative.
template <typename Integer>
std::string Count(Integer value) {
  // The cast would print -1 as 18446744073709551615, so callers keep negatives out; percents taken
  // from an entry are printed with IntText instead.
  return velmaris::FormatDecimal(static_cast<std::uint64_t>(value));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Plural(std::size_t count, const char* one, const char* many) {
  return Count(count) + " " + (count == 1 ? one : many);
}

// Strips spaces at both ends only; tabs and no-break spaces stay. A text of nothing but spaces
// gives an empty string.
std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Lower case, blanks removed: "Flow Rate (mL/min)" -> "flowrate(ml/min)".
std::string Folded(const std::string& text) {
  std::string folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    // A no-break space, as tables copied from a page hold them.
    if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      ++i;
      continue;
    }
    // Only ASCII letters are lowered. Other bytes pass unchanged, so the two-byte micro sign (C2
    // B5) survives for the unit comparison, since the test above drops C2 only when A0 follows.
    folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return folded;
}

// Shows the marker when one was written, so a "-" is reported as empty cell ("-") and a truly
// empty cell without quotes.
std::string EmptyCell(const std::string& cell) {
  return cell.empty() ? std::string("empty cell") : "empty cell (\"" + cell + "\")";
}

// A cell that stands for no value, as published tables write one: empty,
// "-", "NA" or "n/a" in any case. Asked of every cell, so without a copy.
bool HoldsNoValue(const std::string& cell) {
  // Setting bit 0x20 turns 'N' (0x4E) into 'n' (0x6E) and leaves lower case as it is, which is
  // enough because it is asked for letters only.
  const auto is = [&cell](std::size_t i, char lower) {
    return (cell[i] | 0x20) == lower;
  };
  // The length is settled first, so the indexes used in each case are within the cell.
  switch (cell.size()) {
    case 0:
      return true;
    case 1:
      return cell[0] == '-';
    case 2:
      return is(0, 'n') && is(1, 'a');
    case 3:
      return is(0, 'n') && cell[1] == '/' && is(2, 'a');
    default:
      return false;
  }
}

// The column comes in counted from 0 and is printed counted from 1. An empty header leaves out the
// parentheses, for failures where the column has no usable name yet.
std::string Where(int line, std::size_t column, const std::string& header) {
  std::string where = "line " + Count(line) + ", column " +
                      Count(column + 1);
  if (!header.empty()) where += " (" + header + ")";
  return where + ": ";
}

// "time [s]" -> name "time", unit "s". False when a bracket is not closed
// at the very end.
bool SplitUnit(const std::string& folded, std::string* name,
               std::string* unit) {
  // The first bracket of either kind starts the unit. In "time[s]" it is at 4 of 7 characters, so
  // the unit has 7 - 4 - 2 = 1 character. "time[]" gives an empty unit, the same as no bracket.
  const std::size_t open = folded.find_first_of("[(");
  if (open == std::string::npos) {
    *name = folded;
    unit->clear();
    return true;
  }
  const char close = folded[open] == '[' ? ']' : ')';
  if (folded.back() != close || folded.size() < open + 2) return false;
  *name = folded.substr(0, open);
  *unit = folded.substr(open + 1, folded.size() - open - 2);
  return true;
}

const char kKnownColumns[] =
    " (columns: time, A, B, C, D, flow, event A, event B)";

// Folds the header, splits off the unit and matches the name, throwing a Failure when either is
// unknown. "Flow Rate (uL/min)" folds to "flowrate(ul/min)", so the name is "flowrate", the unit
// "ul/min" and m_PerStoredUnit 1000.
Column ReadHeader(const std::string& header, int line, std::size_t index) {
  const std::string where = Where(line, index, std::string());
  // A separator at the end of the header line makes SplitCells return one more, empty cell, which
  // is refused here.
  if (header.empty()) throw Failure{where + "empty column name"};
  Column column;
  column.m_Header = header;
  std::string name;
  std::string unit;
  if (!SplitUnit(Folded(header), &name, &unit)) {
    throw Failure{where + "unknown column " + Quoted(header) + kKnownColumns};
  }
  // Returns on a match and throws otherwise, so the code after a call may rely on the unit being
  // one of those listed.
  auto want_unit = [&](std::initializer_list<const char*> units,
                       const char* what) {
    for (const char* allowed : units) {
      if (unit == allowed) return;
    }
    throw Failure{where + "unknown unit " + Quoted(unit) + " for " + what};
  };
  if (name == "t" || name == "time") {
    want_unit({"", "min", "s", "sec"}, "a time (min or s)");
    column.m_Kind = Kind::kTime;
    const bool seconds = unit == "s" || unit == "sec";
    column.m_PerStoredUnit = seconds ? 60 : 1;
    column.m_Label = seconds ? "time [s]" : "time";
    column.m_Key = "time";
    return column;
  }
  // A column headed by the bare unit "ml/min" also counts as a flow. With a further unit behind it
  // the name matches nothing and ends as an unknown column.
  if (name == "flow" || name == "flowrate" || (name == "ml/min" && unit.empty())) {
    // Capillary and nano LC publish flows in µl/min or nl/min: the micro
    // sign in UTF-8, as the Greek mu, in the host code page, or as a u.
    want_unit({"", "ml/min", "\xC2\xB5l/min", "\xCE\xBCl/min", "\xB5l/min", "ul/min",
               "nl/min"},
              "a flow (ml/min, \xC2\xB5l/min or nl/min)");
    column.m_Kind = Kind::kFlow;
    const bool nano = unit == "nl/min";
    // want_unit has already refused foreign units, so what is neither empty, ml/min nor nl/min
    // must be one of the spellings of microlitres.
    const bool micro = !nano && !unit.empty() && unit != "ml/min";
    column.m_PerStoredUnit = nano ? 1e6 : (micro ? 1e3 : 1);
    column.m_Label = nano ? "flow [nl/min]" : (micro ? "flow [\xC2\xB5l/min]" : "flow");
    column.m_Key = "flow";
    return column;
  }
  if (name == "eventa" || name == "eventb") {
    want_unit({""}, "an event (none)");
    column.m_Kind = Kind::kEvent;
    column.m_Index = name == "eventa" ? 0 : 1;
    column.m_Key = name;
    return column;
  }
  // One percent sign is taken off, before or after the letter: "%A" and "A%" both become "a".
  // "%A%" has three characters, is left alone and ends as an unknown column.
  std::string channel = name;
  if (channel.size() == 2 && channel[0] == '%') channel.erase(0, 1);
  if (channel.size() == 2 && channel[1] == '%') channel.pop_back();
  if (channel.size() == 1 && channel[0] >= 'a' && channel[0] <= 'd') {
    // The percent sign may stand in the name or in the unit but not in both: "A [%]" passes, "%A
    // [%]" is refused.
    if (channel != name && !unit.empty()) {
      throw Failure{where + "unknown unit " + Quoted(unit) + " for a share (%)"};
    }
    want_unit({"", "%"}, "a share (%)");
    column.m_Kind = Kind::kShare;
    column.m_Index = channel[0] - 'a';
    column.m_Key = channel;
    return column;
  }
  std::string message = where + "unknown column " + Quoted(header) + kKnownColumns;
  // A semicolon table without tabs is split at commas, so its header arrives here as one long name
  // such as "time;A;B"; the hint tells the user why it is unknown.
  if (header.find(';') != std::string::npos) {
    message += "; columns are separated by tabs or commas";
  }
  throw Failure{message};
}

// The cells of one line; a cell in double quotes may hold the separator,
// and "" stands for one quote inside it.
std::vector<std::string> SplitCells(const std::string& line, char separator,
                                    int line_number) {
  std::vector<std::string> cells;
  std::size_t i = 0;
  // Each pass reads one cell and stops on the separator behind it or at the end of the line. Even
  // an empty line gives one cell, an empty one.
  while (true) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::string cell;
    if (i < line.size() && line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          // A doubled quote adds one quote and reading goes on, so "a""b" gives a"b. A single
          // quote ends the cell.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        cell += line[i++];
      }
      if (!closed) {
        throw Failure{Where(line_number, cells.size(), std::string()) +
                      "unclosed quote"};
      }
      while (i < line.size() && line[i] == ' ') ++i;
      // Only spaces may stand between the closing quote and the separator; anything else is
      // refused rather than silently dropped.
      if (i < line.size() && line[i] != separator) {
        throw Failure{Where(line_number, cells.size(), std::string()) +
                      "text after a closing quote"};
      }
      cell = Trimmed(cell);
    } else {
      // A cell that does not begin with a quote runs to the next separator, and a quote inside it
      // is an ordinary character.
      const std::size_t end = line.find(separator, i);
      cell = Trimmed(line.substr(i, end == std::string::npos ? std::string::npos
                                                              : end - i));
      i = end == std::string::npos ? line.size() : end;
    }
    cells.push_back(cell);
    // Standing at the end means the line is finished. Standing on a separator means another cell
    // follows, even when nothing is behind it: "0," gives "0" and an empty cell.
    if (i >= line.size()) break;
    ++i;  // the separator
  }
  return cells;
}

// A plain decimal as written: sign, digits, point, digits.
struct DecimalText {
  // Kept apart from m_Zero so that "-0.0" can pass the range checks, which refuse a number only
  // when it is negative and not zero.
  bool m_Negative = false;
  bool m_Zero = true;
  std::string m_Text;  // canonical: "-"?, whole digits without leading
                       // zeros (at least one), "." and the decimals if any
  std::string m_Unsigned;  // the same without the sign
  // Digits after the point as written, trailing zeros included: "1.50" has 2. The stored value is
  // later printed at this precision for the comparison.
  int m_Decimals = 0;
};

// Splits the text by hand and builds the canonical form: "+007.50" becomes "7.50", ".5" becomes
// "0.5" and "5." becomes "5" with no decimals. On false the output may be partly filled and must
// not be used.
bool ReadDecimal(const std::string& text, DecimalText* decimal) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    decimal->m_Negative = text[i] == '-';
    ++i;
  }
  std::string whole;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole += text[i];
  }
  std::string fraction;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      fraction += text[i];
    }
  }
  // Leftover characters refuse exponents, commas and inner spaces, as in "1e3" or "1 000". The
  // digit count refuses a lone sign or point.
  if (i != text.size() || whole.size() + fraction.size() == 0) return false;
  const std::size_t nonzero = whole.find_first_not_of('0');
  whole = nonzero == std::string::npos ? "0" : whole.substr(nonzero);
  decimal->m_Zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  decimal->m_Decimals = static_cast<int>(fraction.size());
  decimal->m_Unsigned = fraction.empty() ? whole : whole + "." + fraction;
  decimal->m_Text = (decimal->m_Negative ? "-" : "") + decimal->m_Unsigned;
  return true;
}

// Words such as "-Inf" get a message of their own, because they name a floating-point value that a
// timetable can't hold.
std::string NotANumber(const std::string& cell) {
  std::string folded = Folded(cell);
  if (!folded.empty() && (folded[0] == '+' || folded[0] == '-')) folded.erase(0, 1);
  if (folded == "inf" || folded == "infinity" || folded == "nan") {
    return Quoted(cell) + " is not a finite number";
  }
  std::string message = Quoted(cell) + " is not a number";
  const std::size_t comma = cell.find(',');
  // The hint is for decimal commas such as "12,5". Those reach here in a tab-separated table or
  // inside quotes; otherwise the comma would have split the cell.
  if (comma != std::string::npos && comma > 0 &&
      cell.find_first_not_of("0123456789+-,") == std::string::npos) {
    message += " (decimals take a point)";
  }
  return message;
}

std::string Fixed(double value, int decimals) {
  // Large enough for the longest result: up to 309 whole digits, a sign, a point and the 100
  // decimals that the callers allow make 411 characters.
  char buffer[512];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                              std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::string();
  return std::string(buffer, result.ptr);
}

// False when the decimal lies beyond a double (a tiny one reads as zero).
bool ReadDouble(const DecimalText& decimal, double* value) {
  auto result = std::from_chars(decimal.m_Text.data(),
                                decimal.m_Text.data() + decimal.m_Text.size(),
                                *value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small with the same code and leaves the value
    // untouched. A whole part of "0" means the number was too small, so it becomes a zero with its
    // sign; any other whole part means it was too large.
    if (decimal.m_Unsigned.compare(0, 2, "0.") != 0) return false;
    *value = decimal.m_Negative ? -0.0 : 0.0;
  }
  return true;
}

}  // namespace

// Checks the size, then the bytes, then the header, then the rows in one pass, and returns false
// at the first failure. The object may be reused, since results of an earlier call are cleared
// first.
bool CVelMarisGradientTableReader::Read(const std::string& text,
                                        const Options& options) {
  m_Error.clear();
  m_Rows.clear();
  m_Changes.clear();
  m_Steps.clear();
  for (bool& uses : m_UsesChannel) uses = false;
  std::vector<Row> rows;
  std::vector<Change> changes;
  std::vector<Step> steps;
  try {
    if (text.size() > options.m_MaxBytes) {
      throw Failure{"the table is larger than " +
                    Count(options.m_MaxBytes >> 20) + " MiB"};
    }
    std::size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    // Bytes no text table holds are refused first, wherever they stand.
    {
      std::size_t line_number = 1;
      for (std::size_t i = start; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up are not taken for negative values below 0x20. UTF-8
        // and host code page text therefore pass.
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
          ++line_number;
        } else if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
          // A carriage return is accepted only as part of CR LF. A bare one falls through to the
          // refusal below as byte 0x0D.
          continue;
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
          static const char kHex[] = "0123456789ABCDEF";
          throw Failure{"line " + Count(line_number) + ": not a text table (byte 0x" +
                        kHex[byte >> 4] + kHex[byte & 0xF] + ")"};
        }
      }
    }
    // The lines one at a time, read in place: LF or CR LF ends a line, and
    // the last line needs no end.
    std::size_t next = start;
    int line_number = 0;
    std::string line;
    auto read_line = [&]() {
      // A line feed at the very end leaves nothing behind it, so it does not produce an extra
      // empty line.
      if (next >= text.size()) return false;
      const std::size_t end = text.find('\n', next);
      std::size_t stop = end == std::string::npos ? text.size() : end;
      // The first test keeps an empty line from looking at the byte before its own start.
      if (stop > next && text[stop - 1] == '\r') --stop;
      line.assign(text, next, stop - next);
      next = end == std::string::npos ? text.size() : end + 1;
      // Counts skipped lines too, so that the numbers in messages match what an editor shows.
      ++line_number;
      return true;
    };
    auto blank = [](const std::string& text_line, char separator) {
      const char blanks[] = {' ', separator, '\0'};
      return text_line.find_first_not_of(blanks) == std::string::npos;
    };
    // The separator is not known yet, so blank is asked about tabs. A first line of only commas
    // therefore counts as the header and fails on its empty column name.
    bool have_header = false;
    while (!have_header && read_line()) have_header = !blank(line, '\t');
    if (!have_header) throw Failure{"empty table: no header line"};
    // A single tab in the header makes it a tab-separated table, in which commas are part of the
    // cells.
    const std::string header_line = line;
    const char separator =
        header_line.find('\t') != std::string::npos ? '\t' : ',';
    const int header_number = line_number;
    std::vector<Column> columns;
    for (const std::string& cell : SplitCells(header_line, separator, header_number)) {
      // The column is not stored yet, so the current count is its index.
      Column column = ReadHeader(cell, header_number, columns.size());
      for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].m_Key == column.m_Key) {
          throw Failure{Where(header_number, columns.size(), std::string()) +
                        Quoted(cell) + " repeats column " + Count(k + 1) +
                        " (" + columns[k].m_Header + ")"};
        }
      }
      columns.push_back(column);
    }
    bool have_time = false;
    bool have_share = false;
    for (const Column& column : columns) {
      have_time = have_time || column.m_Kind == Kind::kTime;
      have_share = have_share || column.m_Kind == Kind::kShare;
    }
    if (!have_time) {
      throw Failure{"line " + Count(header_number) +
                    ": no time column (t or time, in min or s)"};
    }
    if (!have_share) {
      throw Failure{"line " + Count(header_number) +
                    ": no share column (A, B, C or D)"};
    }

    // A column holds a value once a cell of it does; until then a cell
    // without one may belong to a column that is absent in every row. Such
    // a cell is remembered, not refused: when a value comes below it, it
    // was an empty cell after all (with nothing above it to fill it from),
    // and the table is refused there; when none comes, the column is
    // absent. One pass, so a large table is read once.
    std::vector<bool> has_value(columns.size(), false);
    // Line numbers start at 1, so 0 means that no cell of the column is waiting.
    std::vector<int> waiting_line(columns.size(), 0);
    std::vector<std::string> waiting_cell(columns.size());
    std::size_t time_column = 0;
    // One past the last index stands for a table without an A column; it has to be tested before
    // it is used to index has_value.
    std::size_t a_column = columns.size();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].m_Kind == Kind::kTime) time_column = c;
      if (columns[c].m_Kind == Kind::kShare && columns[c].m_Index == 0) a_column = c;
    }
    // Each time's first line; a map keeps -0.0 and 0.0 together, as the
    // table's search does.
    std::map<float, int> first_line_of_time;
    const char* const time_unit =
        columns[time_column].m_PerStoredUnit == 1 ? " min" : " s";
    std::vector<std::string> above;  // the last row's cells, for filling
    // Reused from row to row and not cleared; an element counts only where changed is set, and
    // that is reset for each row.
    std::vector<Change> row_changes;
    std::vector<bool> changed;
    while (read_line()) {
      if (blank(line, separator)) continue;
      std::vector<std::string> cells = SplitCells(line, separator, line_number);
      // Tested before the cell count, so a separating row of dashes is skipped even when it is
      // shorter than the header. Such a row does not become the one to fill from.
      bool all_empty = true;
      for (const std::string& cell : cells) all_empty = all_empty && HoldsNoValue(cell);
      if (all_empty) continue;
      if (cells.size() != columns.size()) {
        throw Failure{"line " + Count(line_number) + ": " +
                      Plural(cells.size(), "cell", "cells") + " where the header has " +
                      Count(columns.size())};
      }
      Row row;
      row.m_Line = line_number;
      CVelMarisGradientEntry& entry = row.m_Entry;
      entry.PercentA() = 0;
      // Remains when the table has no flow column or that column holds no value in any row.
      entry.Flow() = options.m_DefaultFlow;
      std::vector<CVelMarisShareRounding::Share> shares;
      std::vector<std::size_t> share_columns;
      // Filled only for a cell the stored form cannot keep as written.
      row_changes.resize(columns.size());
      changed.assign(columns.size(), false);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& column = columns[c];
        // Made only for a failure: most cells are fine.
        auto where = [&] { return Where(line_number, c, column.m_Header); };
        std::string& cell = cells[c];
        const bool no_value = HoldsNoValue(cell);
        if (!has_value[c]) {
          if (no_value) {
            if (waiting_line[c] == 0) {
              waiting_line[c] = line_number;
              waiting_cell[c] = cell;
            }
            continue;
          }
          has_value[c] = true;
          if (waiting_line[c] != 0) {
            throw Failure{Where(waiting_line[c], c, column.m_Header) +
                          EmptyCell(waiting_cell[c]) +
                          (options.m_FillEmpty ? ", and no row above to fill it from" : "")};
          }
        }
        if (no_value) {
          const std::string empty = EmptyCell(cell);
          if (!options.m_FillEmpty) throw Failure{where() + empty};
          if (above.empty()) {
            throw Failure{where() + empty + ", and no row above to fill it from"};
          }
          // Once a column has a value, later rows hold one there too, so this is a value and not
          // another marker. It is written into cells, and above then hands it on: 10, "-", "-"
          // reads as 10, 10, 10.
          cell = above[c];
        }
        DecimalText decimal;
        if (!ReadDecimal(cell, &decimal)) throw Failure{where() + NotANumber(cell)};
        switch (column.m_Kind) {
          case Kind::kTime:
          case Kind::kFlow: {
            const bool is_time = column.m_Kind == Kind::kTime;
            if (decimal.m_Negative && !decimal.m_Zero) {
              throw Failure{where() + Quoted(cell) + " is a negative " +
                            (is_time ? "time" : "flow")};
            }
            // Also keeps the text made by Fixed within its buffer.
            if (decimal.m_Decimals > kMaxFloatDecimals) {
              throw Failure{where() + Quoted(cell) + " has more than " +
                            Count(kMaxFloatDecimals) + " decimals"};
            }
            // The nearest float to the written decimal, rounded once.
            float value = 0;
            double written = 0;
            bool beyond = !ReadDouble(decimal, &written);
            if (column.m_PerStoredUnit != 1) {
              // The entry holds minutes and ml/min: 90 in a seconds column becomes 1.5, and 250 in
              // a µl/min column becomes 0.25.
              value = static_cast<float>(written / column.m_PerStoredUnit);
            } else {
              // Parsed straight into a float. Going through the double would round twice and could
              // end on the neighbouring float.
              auto result = std::from_chars(
                  decimal.m_Text.data(), decimal.m_Text.data() + decimal.m_Text.size(),
                  value);
              // Too large and too small share this code, and the double tells them apart: 1 with
              // 39 zeros is beyond a float, 0.00...01 with 50 zeros after the point becomes 0. If
              // the double overflowed as well, written is still 0 but beyond is already set.
              if (result.ec == std::errc::result_out_of_range) {
                // Far below the smallest float a value becomes zero.
                if (std::fabs(written) < 1.0) {
                  value = decimal.m_Negative ? -0.0f : 0.0f;
                } else {
                  beyond = true;
                }
              }
            }
            if (beyond || !std::isfinite(value)) {
              throw Failure{where() + Quoted(cell) + " is beyond a 32-bit float"};
            }
            // Compared in the table's own unit, at its own decimals.
            const double stored = static_cast<double>(value) * column.m_PerStoredUnit;
            // 0.1 is stored inexactly but still prints as 0.1 at one decimal, so it is no change.
            // 0.123456789 prints as 0.123456791 at nine decimals and is recorded with deviation
            // 0.000000002.
            const std::string as_stored = Fixed(stored, decimal.m_Decimals);
            if (as_stored != decimal.m_Text) {
              Change& change = row_changes[c];
              change.m_Line = line_number;
              change.m_Column = column.m_Label;
              change.m_From = cell;
              change.m_To = as_stored;
              change.m_Deviation =
                  Fixed(std::fabs(stored - written), decimal.m_Decimals);
              change.m_Share = false;
              changed[c] = true;
            }
            (is_time ? entry.Time() : entry.Flow()) = value;
            break;
          }
          case Kind::kShare: {
            CVelMarisShareRounding::Share share;
            // ParseShare is asked only when the decimals are within its limit, so a refusal by it
            // can be reported as a range error; too many decimals get their own message below.
            if ((decimal.m_Negative && !decimal.m_Zero) ||
                (decimal.m_Decimals <= CVelMarisShareRounding::kMaxDecimals &&
                 !CVelMarisShareRounding::ParseShare(decimal.m_Unsigned, &share))) {
              throw Failure{where() + Quoted(cell) + " is outside 0 to 100"};
            }
            if (decimal.m_Decimals > CVelMarisShareRounding::kMaxDecimals) {
              throw Failure{where() + Quoted(cell) + " has more than " +
                            Count(CVelMarisShareRounding::kMaxDecimals) +
                            " decimals"};
            }
            // Grows in step with share_columns: shares[s] came from column share_columns[s], which
            // leads the rounded value back to its channel.
            shares.push_back(share);
            share_columns.push_back(c);
            break;
          }
          case Kind::kEvent: {
            // "5." has no decimals after parsing, so the point has to be looked for in the cell
            // itself.
            if (decimal.m_Decimals > 0 || cell.find('.') != std::string::npos) {
              throw Failure{where() + Quoted(cell) + " is not an integer"};
            }
            // By hand: the integer from_chars of this library version
            // carries a table that would keep the method library from ever
            // being unloaded.
            long long value = 0;
            // The limit applies to the digits without their sign, so a negative number may reach
            // 2147483648, one more than a positive one.
            const long long limit = decimal.m_Negative ? 2147483648LL : 2147483647LL;
            for (char digit : decimal.m_Unsigned) {
              value = value * 10 + (digit - '0');
              // Tested after each digit, so the value passes the limit by at most one more digit
              // and can't overflow long long, however long the cell is.
              if (value > limit) {
                throw Failure{where() + Quoted(cell) +
                              " is out of range for a 32-bit integer"};
              }
            }
            (column.m_Index == 0 ? entry.EventA() : entry.EventB()) =
                static_cast<int>(decimal.m_Negative ? -value : value);
            break;
          }
        }
      }
      // Rounded as one row and not cell by cell, because the report states that a row keeps its
      // total.
      const std::vector<int> wholes = CVelMarisShareRounding::Round(shares);
      for (std::size_t s = 0; s < shares.size(); ++s) {
        const std::size_t c = share_columns[s];
        // In the order A to D, so that a share column's m_Index picks the field to write.
        int* const percents[] = {&entry.PercentA(), &entry.PercentB(),
                                 &entry.PercentC(), &entry.PercentD()};
        *percents[columns[c].m_Index] = wholes[s];
        CVelMarisShareRounding::Share deviation =
            CVelMarisShareRounding::Deviation(shares[s], wholes[s]);
        // A share that was already whole is kept as written and makes no Change.
        if (deviation.m_Units == 0) continue;
        Change& change = row_changes[c];
        change.m_Line = line_number;
        change.m_Column = kChannels[columns[c].m_Index];
        change.m_From = cells[c];
        change.m_To = Count(wholes[s]);
        change.m_Deviation = CVelMarisShareRounding::ShareText(deviation);
        change.m_Share = true;
        changed[c] = true;
      }
      // A has no value so far: absent, unless a value comes below (and the
      // table is refused).
      const bool a_absent = a_column == columns.size() || !has_value[a_column];
      if (a_absent) {
        // As `gradient add` stores a row without A; but a negative A could
        // never be written back as a table that reads, so it is refused.
        const int mixed = entry.PercentB() + entry.PercentC() + entry.PercentD();
        if (mixed > 100) {
          // The sum is too large, not one particular cell, so the message points at the last share
          // column of the row.
          const std::size_t last = share_columns.back();
          throw Failure{Where(line_number, last, columns[last].m_Header) +
                        "the shares add up to " + Count(mixed) +
                        " %, so A, which the table leaves to the remainder, would be below 0"};
        }
        // The remainder is taken from the rounded shares: B 35 and C 15 give A 50.
        entry.PercentA() = 100 - mixed;
      }
      for (std::size_t c = 0; c < columns.size(); ++c) {
        // Appended in column order after the whole row, although shares are rounded later than
        // times and flows are read. Changes of one line thus stay together, which the row count in
        // Report needs.
        if (changed[c]) changes.push_back(row_changes[c]);
      }
      // A row without a time so far waits for the refusal above.
      auto seen = first_line_of_time.emplace(entry.Time(), line_number);
      // Equality is that of the stored floats, so "5" and "5.00000001" are the same time. The row
      // that first had this time was stored, so rows is not empty here.
      if (!seen.second && has_value[time_column]) {
        Row& previous = rows.back();
        const auto where = Where(line_number, time_column, columns[time_column].m_Header);
        // Times 0, 5, 5, 10 contain a step; 0, 5, 10, 5 is refused because the second 5 does not
        // follow the first directly.
        if (previous.m_Entry.Time() != entry.Time()) {
          throw Failure{where + "time " + cells[time_column] + " repeats line " +
                        Count(seen.first->second) +
                        ", which is not the row before; a step is two adjacent rows"};
        }
        if (!steps.empty() && steps.back().m_Second == previous.m_Line) {
          throw Failure{where + "lines " + Count(steps.back().m_First) + ", " +
                        Count(previous.m_Line) + " and " + Count(line_number) +
                        " are all at time " + cells[time_column] +
                        "; a step is two rows"};
        }
        // Keeps the time as the table wrote it, with the table's own unit, so a step in a seconds
        // column is reported in seconds.
        steps.push_back(Step{previous.m_Line, line_number,
                             cells[time_column] + time_unit});
      }
      above = cells;
      rows.push_back(row);
    }
    if (rows.empty()) {
      throw Failure{"the table holds no rows, only the header on line " +
                    Count(header_number)};
    }
    if (!has_value[time_column]) {
      throw Failure{Where(header_number, time_column, columns[time_column].m_Header) +
                    "the time column holds no value in any row"};
    }
    // The first check asked for a share column in the header; this one asks that at least one of
    // them holds a value.
    have_share = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      have_share = have_share || (columns[c].m_Kind == Kind::kShare && has_value[c]);
    }
    if (!have_share) {
      throw Failure{"line " + Count(header_number) +
                    ": no share column (A, B, C or D) holds a value in any row"};
    }
  } catch (const Failure& failure) {
    // Only Failure is caught. Another exception, such as running out of memory, passes on to the
    // caller with the members still cleared.
    m_Error = failure.m_Message;
    return false;
  }
  m_Rows = std::move(rows);
  m_Changes = std::move(changes);
  m_Steps = std::move(steps);
  for (Row& row : m_Rows) {
    CVelMarisGradientEntry& entry = row.m_Entry;
    // Taken after rounding and after A was set to the remainder. Channel A counts as used when it
    // only got the remainder, and a share rounded to 0 in all rows does not make its channel used.
    const int shares[4] = {entry.PercentA(), entry.PercentB(), entry.PercentC(),
                           entry.PercentD()};
    for (int i = 0; i < 4; ++i) m_UsesChannel[i] = m_UsesChannel[i] || shares[i] != 0;
  }
  return true;
}

// Gives one line per change, then a summary of the shares, one of the times and flows, and last
// the steps. A table stored as written and without steps gives an empty list.
std::vector<std::string> CVelMarisGradientTableReader::Report() const {
  std::vector<std::string> lines;
  std::size_t shares = 0;
  std::size_t floats = 0;
  std::vector<int> share_rows;
  const Change* largest = nullptr;
  CVelMarisShareRounding::Share largest_deviation;
  for (const Change& change : m_Changes) {
    lines.push_back("line " + Count(change.m_Line) + ", " +
                    change.m_Column + ": " + change.m_From + kArrow + change.m_To);
    if (!change.m_Share) {
      ++floats;
      continue;
    }
    ++shares;
    // Comparing with the last entry alone counts rows correctly because the changes of one line
    // are adjacent.
    if (share_rows.empty() || share_rows.back() != change.m_Line) {
      share_rows.push_back(change.m_Line);
    }
    CVelMarisShareRounding::Share deviation;
    CVelMarisShareRounding::ParseShare(change.m_Deviation, &deviation);
    // The null test comes first because largest_deviation has no meaning until a share was seen.
    // Strictly greater keeps the earliest of equal deviations.
    if (largest == nullptr ||
        CVelMarisShareRounding::Compare(deviation, largest_deviation) > 0) {
      largest = &change;
      largest_deviation = deviation;
    }
  }
  if (shares > 0) {
    // At least one share change was seen, so largest is not null here.
    lines.push_back(Plural(shares, "share", "shares") + " in " +
                    Plural(share_rows.size(), "row", "rows") +
                    " rounded to whole percent, each row keeping its total; "
                    "largest deviation " + largest->m_Deviation + " (line " +
                    Count(largest->m_Line) + ", " + largest->m_Column +
                    ")");
  }
  if (floats > 0) {
    lines.push_back(Plural(floats, "time or flow", "times or flows") +
                    " stored as the nearest 32-bit float, which prints "
                    "otherwise at the decimals written");
  }
  for (const Step& step : m_Steps) {
    lines.push_back("line " + Count(step.m_First) + " and " + Count(step.m_Second) +
                    ": a step at " + step.m_Time);
  }
  return lines;
}

namespace {

// Times as the table's search compares them: 0.0 and -0.0 as one.
float TimeKey(float time) { return time == 0.0f ? 0.0f : time; }

// The entry's accessors are not const.
float TimeOf(const CVelMarisGradientTableReader::Row& row) {
  CVelMarisGradientEntry entry = row.m_Entry;
  return entry.Time();
}

}  // namespace

// Lists the table rows whose time also occurs among the rows read. The times are hashed first, so
// the table is walked once instead of being searched for each row read.
std::vector<CVelMarisGradientTableReader::Replaced>
CVelMarisGradientTableReader::ReplacedIn(CVelMarisGradientTable& table) const {
  std::unordered_map<float, int> line_of;
  line_of.reserve(m_Rows.size());
  // emplace keeps the first line of a repeated time, so a step is reported by the first of its two
  // lines.
  for (const Row& row : m_Rows) line_of.emplace(TimeKey(TimeOf(row)), row.m_Line);
  std::vector<Replaced> replaced;
  CVelMarisGradientEntry entry;
  const int count = table.GetSize();
  for (int i = 0; i < count; ++i) {
    table.GetTableEntry(i, entry);
    const auto found = line_of.find(TimeKey(entry.Time()));
    // The index is the row's place in the table as it stands, counted from 0, and is out of date
    // once AddTo has rebuilt the table.
    if (found != line_of.end()) replaced.push_back(Replaced{found->second, i, entry.Time()});
  }
  return replaced;
}

// With replace the rows read become the whole table, so without rows it ends empty. Otherwise
// table entries stay unless a row read has the same time, in which case all entries at that time
// go.
void CVelMarisGradientTableReader::AddTo(CVelMarisGradientTable& table,
                                         bool replace) const {
  std::vector<CVelMarisGradientEntry> kept;
  if (!replace) {
    std::unordered_set<float> times;
    times.reserve(m_Rows.size());
    for (const Row& row : m_Rows) times.insert(TimeKey(TimeOf(row)));
    const int count = table.GetSize();
    kept.reserve(static_cast<std::size_t>(count));
    CVelMarisGradientEntry entry;
    for (int i = 0; i < count; ++i) {
      table.GetTableEntry(i, entry);
      if (times.count(TimeKey(entry.Time())) == 0) kept.push_back(entry);
    }
  }
  // Rebuilt whole, the rows read behind those kept: the table's stable
  // sort then gives each its place and keeps a step's two rows in order.
  table.DeleteAll();
  // Sized first and filled by index because AddTableEntry would overwrite a row of equal time and
  // so lose one half of a step.
  table.SetSize(static_cast<int>(kept.size() + m_Rows.size()));
  int index = 0;
  for (const CVelMarisGradientEntry& entry : kept) table.SetTableEntry(index++, entry);
  // Assigning an empty vector releases the storage, which clear would keep, before the rows read
  // are copied in.
  kept = std::vector<CVelMarisGradientEntry>();
  for (const Row& row : m_Rows) table.SetTableEntry(index++, row.m_Entry);
  // Kept rows at 0 and 10 with a step read at 5 stand as 0, 10, 5, 5 and are sorted to 0, 5, 5,
  // 10, the step in its written order.
  table.Sort();
}

// Works on copies of the timetable and the initial conditions, so a refused import leaves the
// method as it was.
bool CVelMarisGradientTableReader::ImportInto(CVelMarisMethod& method,
                                              const ImportOptions& options,
                                              std::vector<std::string>* said) {
  CVelMarisGradientTable timetable = method.GetGradient();
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  const CVelMarisInitialConditions before = initial;
  if (!ImportInto(timetable, initial, options, said)) return false;
  method.SetGradient(std::move(timetable));
  // Written back only when something changed, so an import that leaves the initial conditions
  // alone does not set them again.
  if (initial != before) method.SetInitialCons(initial);
  return true;
}

// Strict refusals are decided before either argument is touched. When it returns false both are
// unchanged, said is not written and m_Error holds the reason.
bool CVelMarisGradientTableReader::ImportInto(CVelMarisGradientTable& timetable,
                                              CVelMarisInitialConditions& initial,
                                              const ImportOptions& options,
                                              std::vector<std::string>* said) {
  if (options.m_Strict) {
    std::vector<std::string> refused;
    for (const Change& change : m_Changes) {
      refused.push_back("line " + Count(change.m_Line) + ", " + change.m_Column +
                        ": " + change.m_From + kArrow + change.m_To);
    }
    // Not asked when the whole timetable is replaced, since single rows taking the place of others
    // then mean nothing.
    if (!options.m_Replace) {
      for (const Replaced& row : ReplacedIn(timetable)) {
        refused.push_back("line " + Count(row.m_Line) + ": its time replaces row " +
                          Count(row.m_Index) + " of the timetable");
      }
    }
    if (!refused.empty()) {
      m_Error = Plural(refused.size(), "value", "values") +
                " would not be kept as written, the first " + refused.front();
      return false;
    }
  }
  std::vector<std::string> lines;
  if (!m_Rows.empty() && !options.m_KeepRunTime) {
    float last = TimeOf(m_Rows.front());
    // All rows are searched because they stand in the order of the text, which need not be sorted
    // by time.
    for (const Row& row : m_Rows) last = std::max(last, TimeOf(row));
    // The run time is only ever raised: a last row at 45 turns 30 into 45 and leaves 60 alone.
    if (last > initial.m_RunTime) {
      // Composed before the assignment below, because it quotes the old run time.
      lines.push_back("RunTime " + FloatText(initial.m_RunTime) + kArrow + FloatText(last));
      initial.m_RunTime = last;
    }
  }
  if (options.m_InitialFromFirstRow) {
    const Row* first = nullptr;
    for (const Row& row : m_Rows) {
      // Takes the first match in text order, so for a step at time 0 the initial conditions come
      // from its first row. A time of -0.0 matches as well.
      if (TimeOf(row) == 0.0f) {
        first = &row;
        break;
      }
    }
    if (first == nullptr) {
      lines.push_back("no row at time 0: the initial conditions are kept");
    } else {
      CVelMarisGradientEntry row = first->m_Entry;
      initial.m_PumpAComp = row.PercentA();
      initial.m_PumpBComp = row.PercentB();
      initial.m_PumpCComp = row.PercentC();
      initial.m_PumpDComp = row.PercentD();
      // A channel is in use when some row gives it a share: published
      // tables carry all four columns, zeros for the channels they leave.
      initial.m_PumpBStatus = m_UsesChannel[1] ? 1 : 0;
      // Set from the whole table and not from the first row: a channel that is at 0 % at the start
      // and gets a share later must already be switched on.
      initial.m_PumpCStatus = m_UsesChannel[2] ? 1 : 0;
      initial.m_PumpDStatus = m_UsesChannel[3] ? 1 : 0;
      initial.m_FlowRate = row.Flow();
      lines.push_back("initial conditions from line " + Count(first->m_Line) + ": A " +
                      IntText(row.PercentA()) + " %, B " + IntText(row.PercentB()) +
                      " %, C " + IntText(row.PercentC()) + " %, D " +
                      IntText(row.PercentD()) + " %, FlowRate " + FloatText(row.Flow()));
    }
  }
  AddTo(timetable, options.m_Replace);
  // Replaces what the caller's list held instead of adding to it; a null pointer means that the
  // messages are not wanted.
  if (said != nullptr) *said = std::move(lines);
  return true;
}

}  // namespace velmaris
