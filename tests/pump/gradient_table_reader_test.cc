/*
 * Feeds text tables held in memory to the reader and checks what comes out: gradient rows on
 * success, a report of values that changed in storage, or one error message. Read comes first in
 * each test, because Rows, Report, Changes, Error, ReplacedIn and AddTo all speak of the table
 * last read. Most checks run from case tables whose names are added to the failure output. Rows
 * and finished timetables are flattened to Step, so that both can be compared with the same short
 * literals. The last test carries the rows on into a timetable and checks merging, replacing and
 * steps.
 */
#include "pump/gradient_table_reader.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"

using velmaris::CVelMarisGradientTableReader;

namespace {

using Options = CVelMarisGradientTableReader::Options;

// The values of an entry that a table can carry.
struct Step {
  float m_Time;
  int m_A, m_B, m_C, m_D;
  float m_Flow;
  // The two events default to 0 so that the case tables can leave them out: {0, 95, 5, 0, 0, 0.3f}
  // is a complete step without events.
  int m_EventA = 0;
  int m_EventB = 0;

  // Floats are compared exactly, with no tolerance, so an expected value has to be rounded the
  // same way as the reader's. That is why the cases write static_cast<float>(5 / 1e3): the
  // division is done in double and rounded to float once.
  bool operator==(const Step& o) const {
    return m_Time == o.m_Time && m_A == o.m_A && m_B == o.m_B && m_C == o.m_C &&
           m_D == o.m_D && m_Flow == o.m_Flow && m_EventA == o.m_EventA &&
           m_EventB == o.m_EventB;
  }
};

// Found by GoogleTest through the namespace it shares with Step. Without it a failed comparison of
// step vectors would print raw bytes instead of readable values.
std::ostream& operator<<(std::ostream& out, const Step& s) {
  return out << "{" << s.m_Time << ": " << s.m_A << "/" << s.m_B << "/" << s.m_C
             << "/" << s.m_D << " flow " << s.m_Flow << " events " << s.m_EventA
             << "," << s.m_EventB << "}";
}

// Works on a copy, since the accessors used here are also the ones the tests assign through; the
// caller's entry stays as it was. The loading flow and the remaining events are not carried over,
// so comparing steps says nothing about them.
Step StepOf(CVelMarisGradientEntry e) {
  return Step{e.Time(), e.PercentA(), e.PercentB(), e.PercentC(), e.PercentD(),
              e.Flow(), e.EventA(), e.EventB()};
}

// Keeps the order of Rows(), so a comparison checks the order of the rows as well as their values.
// This matters for a step, where two rows share one time and only their order tells them apart.
std::vector<Step> Steps(const CVelMarisGradientTableReader& reader) {
  std::vector<Step> steps;
  for (const auto& row : reader.Rows()) steps.push_back(StepOf(row.m_Entry));
  return steps;
}

// The counterpart for a finished timetable, walked by index from 0 to GetSize() - 1, so the result
// shows the order in which the table keeps its entries.
std::vector<Step> Steps(CVelMarisGradientTable table) {
  std::vector<Step> steps;
  for (int i = 0; i < table.GetSize(); ++i) {
    // A fresh entry for each index keeps values of the previous row from showing up in this one.
    CVelMarisGradientEntry e;
    table.GetTableEntry(i, e);
    steps.push_back(StepOf(e));
  }
  return steps;
}

// m_Steps lists every row expected from m_Text, in order; a surplus or missing row fails the case
// just as a wrong value does.
struct HeaderCase {
  const char* m_Name;
  std::string m_Text;
  std::vector<Step> m_Steps;
};

// Columns are found by header name, whatever their order, and units in the header scale the
// values: 90 s becomes 90 / 60 = 1.5 min, 300 µl/min becomes 300 / 1e3 = 0.3 ml/min and 250 nl/min
// becomes 250 / 1e6 ml/min. A column holding only blanks or marks such as NA, n/a or - counts as
// absent, so its default applies; a gap in a column that has values elsewhere is an error, covered
// by the refusal test below.
TEST(GradientTableReaderTest, FindsColumnsByHeaderInEveryPublishedForm) {
  // Differs from the 0.3 that plain Options() gives, and no case writes 0.25 as a flow. A row with
  // 0.25 therefore proves that the option was used, not a built-in default or a parsed cell.
  const float kDefault = 0.25f;  // the method's initial flow
  // Shares come out as whole percent with the row total kept. When two halves compete, these cases
  // expect the smaller share to go up: 99.5/0.5 gives 99/1 and .5/99.5 gives 1/99. Without an A
  // column, A is taken from the shares after rounding: B 5 and C 2.5 become 5 and 3, so A is 100 -
  // 8 = 92.
  const HeaderCase kCases[] = {
      {"four channels, flow last (TSV)",
       "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\n"
       "0\t95\t5\t0\t0\t0.3\n"
       "10\t5\t90\t3\t2\t0.35\n",
       {{0, 95, 5, 0, 0, 0.3f}, {10, 5, 90, 3, 2, 0.35f}}},
      {"flow second, two channels (TSV)",
       "t [min]\tflow rate [ml/min]\tA [%]\tB [%]\n"
       "0\t0.4\t95\t5\n"
       "12.5\t0.4\t5\t95\n",
       {{0, 95, 5, 0, 0, 0.4f}, {12.5f, 5, 95, 0, 0, 0.4f}}},
      {"quoted cells, blanks inside and around the quotes",
       "\"t [min]\",\"A [%]\",\"B [%]\"\n\"0\" , \" 99.5 \",\"0.5\"\n",
       {{0, 99, 1, 0, 0, kDefault}}},
      {"four channels (CSV, CR LF)",
       "t [min],A [%],B [%],C [%],D [%],flow rate [ml/min]\r\n"
       "0,80,20,0,0,1\r\n"
       "2.5,60,40,0,0,1\r\n",
       {{0, 80, 20, 0, 0, 1}, {2.5f, 60, 40, 0, 0, 1}}},
      {"flow second (CSV, quoted headers)",
       "\"t [min]\",\"flow rate [ml/min]\",\"A [%]\",\"B [%]\"\n"
       "0,0.2,100,0\n",
       {{0, 100, 0, 0, 0, 0.2f}}},
      {"seconds in brackets",
       "time [s],A,B\n0,100,0\n90,50,50\n",
       {{0, 100, 0, 0, 0, kDefault}, {1.5f, 50, 50, 0, 0, kDefault}}},
      {"seconds written out as sec",
       "time [sec],A,B\n0,100,0\n90,50,50\n",
       {{0, 100, 0, 0, 0, kDefault}, {1.5f, 50, 50, 0, 0, kDefault}}},
      {"seconds in parentheses, percent before the letter",
       "Time (s)\t%A\t%B\n30\t70\t30\n",
       {{0.5f, 70, 30, 0, 0, kDefault}}},
      {"reordered, units in parentheses",
       "B (%),Flow Rate (mL/min),Time (min),A (%)\n"
       "40,0.5,3,60\n",
       {{3, 60, 40, 0, 0, 0.5f}}},
      {"missing channels are 0, missing A the remainder, missing flow the initial flow",
       "t,B\n0,5\n",
       {{0, 95, 5, 0, 0, kDefault}}},
      {"no A column: A is the remainder of the rounded shares, as add stores it",
       "Time (s),%B,%C\n0,5,2.5\n90,95,5\n",
       {{0, 92, 5, 3, 0, kDefault}, {1.5f, 0, 95, 5, 0, kDefault}}},
      {"columns without a single value are absent",
       "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\n"
       "0\t95\t5\t\t-\t\n10\t5\t95\t\tn/a\t\n",
       {{0, 95, 5, 0, 0, kDefault}, {10, 5, 95, 0, 0, kDefault}}},
      {"a flow of NA in every row is absent, case-blind",
       "t,B,flow\n0,5,NA\n8,95,na\n",
       {{0, 95, 5, 0, 0, kDefault}, {8, 5, 95, 0, 0, kDefault}}},
      {"an A without a value anywhere is the remainder",
       "t,A,B\n0,NA,40\n",
       {{0, 60, 40, 0, 0, kDefault}}},
      {"a line of NA alone is no row",
       "t,A,B\n0,60,40\nNA,NA,-\n",
       {{0, 60, 40, 0, 0, kDefault}}},
      {"a step: two adjacent rows at one time, in the order written",
       "t [min]\tA [%]\tB [%]\n0\t95\t5\n8.2\t0\t100\n8.2\t95\t5\n10\t95\t5\n",
       {{0, 95, 5, 0, 0, kDefault}, {8.2f, 0, 100, 0, 0, kDefault},
        {8.2f, 95, 5, 0, 0, kDefault}, {10, 95, 5, 0, 0, kDefault}}},
      {"only D, letter before percent, bare unit header",
       "TIME [MIN]\tD%\tml/min\n1\t100\t0.7\n",
       {{1, 0, 0, 0, 100, 0.7f}}},
      {"event columns",
       "t,A,B,event A,Event B\n0,50,50,1,0\n4,50,50,0,-2\n5,50,50,2147483647,-2147483648\n",
       {{0, 50, 50, 0, 0, kDefault, 1, 0},
        {4, 50, 50, 0, 0, kDefault, 0, -2},
        {5, 50, 50, 0, 0, kDefault, 2147483647, -2147483647 - 1}}},
      {"byte order mark, blank lines, blanks around cells, a row of separators",
       "\xEF\xBB\xBF\n t , A , B \n\n 0 , 90 , 10 \n,,\n  \n+1.0,.5,99.5\n",
       {{0, 90, 10, 0, 0, kDefault}, {1, 1, 99, 0, 0, kDefault}}},
      {"flows of capillary and nano LC",
       "t [min],A,flow (\xC2\xB5l/min)\n0,100,300\n",
       {{0, 100, 0, 0, 0, 0.3f}}},
      {"micro as the Greek mu", "t,A,flow [\xCE\xBCl/min]\n0,100,5\n",
       {{0, 100, 0, 0, 0, static_cast<float>(5 / 1e3)}}},
      {"micro in the code page", "t,A,flow [\xB5l/min]\n0,100,5\n",
       {{0, 100, 0, 0, 0, static_cast<float>(5 / 1e3)}}},
      {"micro as u", "t,A,flow [uL/min]\n0,100,5\n",
       {{0, 100, 0, 0, 0, static_cast<float>(5 / 1e3)}}},
      {"nano", "t,A,flow rate (nL/min)\n0,100,250\n",
       {{0, 100, 0, 0, 0, static_cast<float>(250 / 1e6)}}},
      {"no-break spaces in a header copied from a page",
       "t\xC2\xA0[min]\tA\xC2\xA0[%]\n2\t100\n",
       {{2, 100, 0, 0, 0, kDefault}}},
  };
  for (const HeaderCase& c : kCases) {
    // A new reader for each case, so that nothing left from the previous table can make this one
    // pass.
    CVelMarisGradientTableReader reader;
    Options options;
    options.m_DefaultFlow = kDefault;
    // ASSERT ends the whole test at the first table that is refused, as its rows would mean
    // nothing; the cases after it do not run then. The name and the reader's message identify the
    // case, since all cases fail on the same source line.
    ASSERT_TRUE(reader.Read(c.m_Text, options)) << c.m_Name << ": " << reader.Error();
    EXPECT_EQ(Steps(reader), c.m_Steps) << c.m_Name;
  }
}

// Compares whole entries, because a Step leaves out the loading flow and the events that a table
// cannot carry. Only the time has to be set on the expected entry: the text's 100 for A and the
// 0.3 flow from Options() are what a fresh entry already holds.
TEST(GradientTableReaderTest, TheLoadingFlowAndOtherEventsKeepAnEntrysDefaults) {
  CVelMarisGradientTableReader reader;
  ASSERT_TRUE(reader.Read("t,A\n3,100\n", Options()));
  // Has to stop the test on a wrong size, since indexing an empty vector below would be undefined
  // behaviour.
  ASSERT_EQ(reader.Rows().size(), 1u);
  CVelMarisGradientEntry entry = reader.Rows()[0].m_Entry;
  CVelMarisGradientEntry expected;
  expected.Time() = 3;
  EXPECT_EQ(entry == expected, 1);
  EXPECT_EQ(reader.Rows()[0].m_Line, 2);
}

struct ReportCase {
  const char* m_Name;
  std::string m_Text;
  // The full report in order: one line for each changed value, then the summary with counts and
  // the largest deviation, then any steps. An empty list means that the table is stored just as
  // written.
  std::vector<std::string> m_Report;
};

// A value counts as changed when the stored form, printed in the column's own unit at the decimals
// written, differs from the text. 16777217 is 2^24 + 1, which a 32-bit float cannot hold, so
// 16777216 is reported, while 10 s is kept although it is stored as a fraction of a minute. Of
// equal deviations the first is named, as with A and B both off by 0.5. A step quotes the time as
// its second row writes it: 2 followed by 2.0 reads "2.0 min".
TEST(GradientTableReaderTest, ListsEveryValueTheStoredFormCannotKeep) {
  const ReportCase kCases[] = {
      {"99.5/0.5", "t,A,B\n0,99.5,0.5\n",
       {"line 2, A: 99.5 \xE2\x86\x92 99", "line 2, B: 0.5 \xE2\x86\x92 1",
        "2 shares in 1 row rounded to whole percent, each row keeping its "
        "total; largest deviation 0.5 (line 2, A)"}},
      {"99.9/0.1", "t,A,B\n0,99.9,0.1\n",
       {"line 2, A: 99.9 \xE2\x86\x92 100", "line 2, B: 0.1 \xE2\x86\x92 0",
        "2 shares in 1 row rounded to whole percent, each row keeping its "
        "total; largest deviation 0.1 (line 2, A)"}},
      {"87.5/12.5", "t\tA\tB\n0\t87.5\t12.5\n",
       {"line 2, A: 87.5 \xE2\x86\x92 87", "line 2, B: 12.5 \xE2\x86\x92 13",
        "2 shares in 1 row rounded to whole percent, each row keeping its "
        "total; largest deviation 0.5 (line 2, A)"}},
      {"33.3/33.3/33.4", "t,A,B,C\n5,33.3,33.3,33.4\n",
       {"line 2, A: 33.3 \xE2\x86\x92 33", "line 2, B: 33.3 \xE2\x86\x92 33",
        "line 2, C: 33.4 \xE2\x86\x92 34",
        "3 shares in 1 row rounded to whole percent, each row keeping its "
        "total; largest deviation 0.6 (line 2, C)"}},
      {"in table column order, over several rows",
       "t [min]\tflow rate [ml/min]\tA [%]\tB [%]\n"
       "0\t0.3\t99.5\t0.5\n1\t0.3\t95\t5\n20\t0.3\t4.75\t95.25\n",
       {"line 2, A: 99.5 \xE2\x86\x92 99", "line 2, B: 0.5 \xE2\x86\x92 1",
        "line 4, A: 4.75 \xE2\x86\x92 5", "line 4, B: 95.25 \xE2\x86\x92 95",
        "4 shares in 2 rows rounded to whole percent, each row keeping its "
        "total; largest deviation 0.5 (line 2, A)"}},
      {"whole shares written with decimals are kept", "t,A,B\n0,95.00,5.0\n", {}},
      {"a time the float cannot hold at its decimals",
       "t,A\n0.123456789,100\n",
       {"line 2, time: 0.123456789 \xE2\x86\x92 0.123456791",
        "1 time or flow stored as the nearest 32-bit float, which prints "
        "otherwise at the decimals written"}},
      {"a flow beyond the float's integers",
       "t,A,flow\n1,100,16777217\n",
       {"line 2, flow: 16777217 \xE2\x86\x92 16777216",
        "1 time or flow stored as the nearest 32-bit float, which prints "
        "otherwise at the decimals written"}},
      {"seconds compare in seconds", "t [s],A\n10,100\n0.1,100\n", {}},
      {"nl/min compare in nl/min", "t,A,flow (nl/min)\n0,100,300\n1,100,123456789\n",
       {"line 3, flow [nl/min]: 123456789 \xE2\x86\x92 123456787",
        "1 time or flow stored as the nearest 32-bit float, which prints "
        "otherwise at the decimals written"}},
      {"ordinary times and flows are kept",
       "t,A,flow\n0.1,100,0.3\n2.35,100,0.275\n120.05,100,1.20\n", {}},
      {"a step", "t,A\n1,100\n2,100\n2.0,50\n",
       {"line 3 and 4: a step at 2.0 min"}},
      {"times equal as floats make a step too", "t [s],A\n0,100\n-0,100\n",
       {"line 2 and 3: a step at -0 s"}},
      {"a rounded share in a step", "t,A,B\n0,99.5,0.5\n0,100,0\n",
       {"line 2, A: 99.5 \xE2\x86\x92 99", "line 2, B: 0.5 \xE2\x86\x92 1",
        "2 shares in 1 row rounded to whole percent, each row keeping its "
        "total; largest deviation 0.5 (line 2, A)",
        "line 2 and 3: a step at 0 min"}},
  };
  for (const ReportCase& c : kCases) {
    CVelMarisGradientTableReader reader;
    ASSERT_TRUE(reader.Read(c.m_Text, Options())) << c.m_Name << ": " << reader.Error();
    // Compares the whole list, so an additional line or a different order fails too.
    EXPECT_EQ(reader.Report(), c.m_Report) << c.m_Name;
  }
}

TEST(GradientTableReaderTest, RoundedSharesAreStored) {
  CVelMarisGradientTableReader reader;
  ASSERT_TRUE(reader.Read("t,A,B,C\n0,99.5,0.5,0\n1,33.3,33.3,33.4\n", Options()));
  EXPECT_EQ(Steps(reader), (std::vector<Step>{{0, 99, 1, 0, 0, 0.3f},
                                              {1, 33, 33, 34, 0, 0.3f}}));
  // Two changes from the first row, whose C of 0 is already whole, and three from the second make
  // 5. The check also guards the indexing below.
  ASSERT_EQ(reader.Changes().size(), 5u);
  EXPECT_TRUE(reader.Changes()[0].m_Share);
  // The last change is C of the second row, 33.4 stored as 34. The deviation is text in decimal,
  // so 0.6 is compared without any binary rounding error.
  EXPECT_EQ(reader.Changes()[4].m_Deviation, "0.6");
}

struct BadCase {
  const char* m_Name;
  std::string m_Text;
  std::string m_Error;
  // Off unless a case sets it, so the same gap can be tried both ways: with filling on, the
  // message adds that there is no row above to take a value from.
  bool m_FillEmpty = false;
};

TEST(GradientTableReaderTest, RefusesABadTableWithOneMessageNamingLineAndColumn) {
  // Texts with a zero byte need the explicit length, as a plain literal would end there. Two cases
  // sit just past a limit: 1 followed by 39 zeros is 1e39, above the largest 32-bit float of about
  // 3.4e38, and 16 << 20 line feeds after the 4-byte header make the text 4 bytes longer than 16
  // MiB.
  const BadCase kCases[] = {
      {"empty", "", "empty table: no header line"},
      {"blank lines only", "\n  \r\n\t\n", "empty table: no header line"},
      {"a zero byte", std::string("t\tA\0\n", 5), "line 1: not a text table (byte 0x00)"},
      {"binary", std::string("t,A\n0,100\n\x89PNG\r\n\x1A\n", 18),
       "line 4: not a text table (byte 0x1A)"},
      {"a carriage return alone", "t,A\r0,100\n", "line 1: not a text table (byte 0x0D)"},
      {"unknown header", "t\tA\tpressure [bar]\n0\t100\t20\n",
       "line 1, column 3: unknown column \"pressure [bar]\" (columns: time, A, "
       "B, C, D, flow, event A, event B)"},
      {"unknown unit", "t [h]\tA\n", "line 1, column 1: unknown unit \"h\" for a time (min or s)"},
      {"share in ml", "t\tA [ml]\n", "line 1, column 2: unknown unit \"ml\" for a share (%)"},
      {"flow in l/h", "t\tA\tflow [l/h]\n",
       "line 1, column 3: unknown unit \"l/h\" for a flow (ml/min, \xC2\xB5l/min or nl/min)"},
      {"unclosed unit", "t [min\tA\n",
       "line 1, column 1: unknown column \"t [min\" (columns: time, A, B, C, D, "
       "flow, event A, event B)"},
      {"repeated header", "t\tA\tB\tb (%)\n",
       "line 1, column 4: \"b (%)\" repeats column 3 (B)"},
      {"two time columns", "t [min],time [s],A\n",
       "line 1, column 2: \"time [s]\" repeats column 1 (t [min])"},
      {"empty header", "t\tA\t\n0\t100\t\n", "line 1, column 3: empty column name"},
      {"no time", "A\tB\n100\t0\n", "line 1: no time column (t or time, in min or s)"},
      {"no share", "t\tflow\n0\t1\n", "line 1: no share column (A, B, C or D)"},
      {"semicolons", "t;A;B\n0;100;0\n",
       "line 1, column 1: unknown column \"t;A;B\" (columns: time, A, B, C, D, "
       "flow, event A, event B); columns are separated by tabs or commas"},
      {"ragged short", "t\tA\tB\n0\t100\n", "line 2: 2 cells where the header has 3"},
      {"ragged long", "t,A\n0,100\n\n1,50,50\n", "line 4: 3 cells where the header has 2"},
      {"empty cell", "t\tA\tB\n0\t\t0\n1\t100\t0\n", "line 2, column 2 (A): empty cell"},
      {"empty cell, nothing to fill from", "t\tA\tB\n0\t\t0\n1\t100\t0\n",
       "line 2, column 2 (A): empty cell, and no row above to fill it from", true},
      {"NA in some rows only", "t [min]\tA [%]\tB [%]\n0\t100\t0\n1\tNA\t0\n",
       "line 3, column 2 (A [%]): empty cell (\"NA\")"},
      {"a flow of - in some rows only, nothing to fill from",
       "t,A,flow\n0,100,-\n1,100,0.3\n",
       "line 2, column 3 (flow): empty cell (\"-\"), and no row above to fill it from",
       true},
      {"NA above the first value of its column", "t,A,B\n0,100,NA\n1,60,\n2,60,40\n",
       "line 2, column 3 (B): empty cell (\"NA\")"},
      {"NA above the first value, filling", "t,A,B\n0,100,NA\n1,60,40\n",
       "line 2, column 3 (B): empty cell (\"NA\"), and no row above to fill it from", true},
      {"header only", "t [min]\tA [%]\n",
       "the table holds no rows, only the header on line 1"},
      {"header and empty lines only", "\nt [min]\tA [%]\n\t\n\n",
       "the table holds no rows, only the header on line 2"},
      {"a time column without a value", "t,A\n,100\nNA,50\n",
       "line 1, column 1 (t): the time column holds no value in any row"},
      {"share columns without a value", "t,A,B,flow\n0,,NA,0.3\n",
       "line 1: no share column (A, B, C or D) holds a value in any row"},
      {"no A column, and the shares leave none",
       "t,B,C\n0,60,30\n1,70,40\n",
       "line 3, column 3 (C): the shares add up to 110 %, so A, which the table leaves "
       "to the remainder, would be below 0"},
      {"three rows at one time",
       "t,A\n0,100\n8.2,0\n8.2,50\n8.2,100\n",
       "line 5, column 1 (t): lines 3, 4 and 5 are all at time 8.2; a step is two rows"},
      {"a time again after another",
       "t [min]\tA [%]\n0\t100\n8.2\t0\n9\t0\n8.20\t100\n",
       "line 5, column 1 (t [min]): time 8.20 repeats line 3, which is not the row "
       "before; a step is two adjacent rows"},
      {"decimal comma", "t\tA\tB\n0\t99,5\t0,5\n",
       "line 2, column 2 (A): \"99,5\" is not a number (decimals take a point)"},
      {"exponent", "t,A\n1e3,100\n", "line 2, column 1 (t): \"1e3\" is not a number"},
      {"infinite time", "t,A\ninf,100\n", "line 2, column 1 (t): \"inf\" is not a finite number"},
      {"not a number time", "t,A\nNaN,100\n", "line 2, column 1 (t): \"NaN\" is not a finite number"},
      {"infinite flow", "t,A,flow\n0,100,-Infinity\n",
       "line 2, column 3 (flow): \"-Infinity\" is not a finite number"},
      {"negative time", "t,A\n-1,100\n", "line 2, column 1 (t): \"-1\" is a negative time"},
      {"time beyond a float", "t,A\n1" + std::string(39, '0') + ",100\n",
       "line 2, column 1 (t): \"1" + std::string(39, '0') +
           "\" is beyond a 32-bit float"},
      {"share above 100", "t,A,B\n0,101,0\n", "line 2, column 2 (A): \"101\" is outside 0 to 100"},
      {"share just above 100", "t,A,B\n0,100.5,0\n",
       "line 2, column 2 (A): \"100.5\" is outside 0 to 100"},
      {"negative share", "t,A,B\n0,100,-5\n", "line 2, column 3 (B): \"-5\" is outside 0 to 100"},
      {"share with too many decimals", "t,A\n0,33.33333333333333333\n",
       "line 2, column 2 (A): \"33.33333333333333333\" has more than 16 decimals"},
      {"negative flow", "t,A,flow\n0,100,-0.5\n",
       "line 2, column 3 (flow): \"-0.5\" is a negative flow"},
      {"event with decimals", "t,A,event A\n0,100,1.5\n",
       "line 2, column 3 (event A): \"1.5\" is not an integer"},
      {"event beyond an int", "t,A,event B\n0,100,2147483648\n",
       "line 2, column 3 (event B): \"2147483648\" is out of range for a 32-bit integer"},
      {"event below an int", "t,A,event A\n0,100,-2147483649\n",
       "line 2, column 3 (event A): \"-2147483649\" is out of range for a 32-bit integer"},
      {"unclosed quote", "t,A\n\"0,100\n", "line 2, column 1: unclosed quote"},
      {"a quote inside quotes", "t,A\n\"1\"\"\",100\n",
       "line 2, column 1 (t): \"1\"\" is not a number"},
      {"text after a quote", "t,A\n\"0\"x,100\n", "line 2, column 1: text after a closing quote"},
      {"too large", "t,A\n" + std::string(16u << 20, '\n'), "the table is larger than 16 MiB"},
  };
  for (const BadCase& c : kCases) {
    CVelMarisGradientTableReader reader;
    // Reads a good table first, one whose 99.5 also leaves an entry in the report. Only then do
    // the checks for empty rows and an empty report below show that a failed Read clears what the
    // previous one left.
    ASSERT_TRUE(reader.Read("t,A\n0,99.5\n", Options()));
    Options options;
    options.m_FillEmpty = c.m_FillEmpty;
    // EXPECT, unlike the ASSERT above, lets the remaining cases run after a failure.
    EXPECT_FALSE(reader.Read(c.m_Text, options)) << c.m_Name;
    EXPECT_EQ(reader.Error(), c.m_Error) << c.m_Name;
    EXPECT_TRUE(reader.Rows().empty()) << c.m_Name;
    EXPECT_TRUE(reader.Report().empty()) << c.m_Name;
  }
}

TEST(GradientTableReaderTest, FillsAnEmptyCellFromTheRowAboveOnlyWhenAsked) {
  const std::string text = "t,A,B,flow\n0,95,5,0.3\n5,,,\n10,5,95,\n";
  CVelMarisGradientTableReader reader;
  EXPECT_FALSE(reader.Read(text, Options()));
  EXPECT_EQ(reader.Error(), "line 3, column 2 (A): empty cell");
  Options options;
  options.m_FillEmpty = true;
  // The same reader is used again after its refusal; a new Read starts over and needs no reset.
  ASSERT_TRUE(reader.Read(text, options)) << reader.Error();
  EXPECT_EQ(Steps(reader), (std::vector<Step>{{0, 95, 5, 0, 0, 0.3f},
                                              {5, 95, 5, 0, 0, 0.3f},
                                              {10, 5, 95, 0, 0, 0.3f}}));
}

// Such a row has nothing in any cell, not even a time, so it is skipped like an empty line before
// filling is considered. Were it treated as data, it would be refused without filling, and with
// filling could turn into a copy of the row above.
TEST(GradientTableReaderTest, ARowOfQuotedEmptyCellsIsABlankLineWithOrWithoutFilling) {
  const std::string text = "t,A,B\n0,95,5\n\"\",\"\",\"\"\n \"\" , \"\",\"\"\n1,5,95\n";
  for (bool fill : {false, true}) {
    CVelMarisGradientTableReader reader;
    Options options;
    options.m_FillEmpty = fill;
    ASSERT_TRUE(reader.Read(text, options)) << "fill " << fill << ": " << reader.Error();
    EXPECT_EQ(Steps(reader), (std::vector<Step>{{0, 95, 5, 0, 0, 0.3f},
                                                {1, 5, 95, 0, 0, 0.3f}}))
        << "fill " << fill;
    EXPECT_TRUE(reader.Report().empty()) << "fill " << fill;
  }
}

struct EdgeCase {
  const char* m_Name;
  std::string m_Text;
  std::string m_Error;  // empty: read
};

// Each limit once exactly at it, which reads, and once just past it.
TEST(GradientTableReaderTest, EveryDecimalsLimitReadsAtItAndRefusesOnePast) {
  // The decimals are all zeros, so the value is 1 on both sides of the limit and only the number
  // of digits written can decide the outcome.
  const std::string at_float = "1." + std::string(100, '0');
  const std::string past_float = at_float + "0";
  // Two shares of 50 add up to 100, so the case at the limit cannot fail because of its total.
  const std::string at_share = "50." + std::string(16, '0');
  // Used for A alone, next to a plain 50 for B, which leaves one possible cell for the message to
  // name.
  const std::string past_share = at_share + "0";
  const EdgeCase kCases[] = {
      {"time at 100 decimals", "t,A\n" + at_float + ",100\n", ""},
      {"time past 100 decimals", "t,A\n" + past_float + ",100\n",
       "line 2, column 1 (t): \"" + past_float + "\" has more than 100 decimals"},
      {"flow at 100 decimals", "t,A,flow\n0,100," + at_float + "\n", ""},
      {"flow past 100 decimals", "t,A,flow\n0,100," + past_float + "\n",
       "line 2, column 3 (flow): \"" + past_float + "\" has more than 100 decimals"},
      {"share at 16 decimals", "t,A,B\n0," + at_share + "," + at_share + "\n", ""},
      {"share past 16 decimals", "t,A,B\n0," + past_share + ",50\n",
       "line 2, column 2 (A): \"" + past_share + "\" has more than 16 decimals"},
  };
  for (const EdgeCase& c : kCases) {
    CVelMarisGradientTableReader reader;
    const bool read = reader.Read(c.m_Text, Options());
    if (c.m_Error.empty()) {
      EXPECT_TRUE(read) << c.m_Name << ": " << reader.Error();
      EXPECT_EQ(reader.Rows().size(), 1u) << c.m_Name;
    } else {
      EXPECT_FALSE(read) << c.m_Name;
      EXPECT_EQ(reader.Error(), c.m_Error) << c.m_Name;
    }
  }
}

// Covers the three ways rows reach a timetable: merged into it, put in place of all its rows, and,
// without a step, compared with adding them one at a time. Steps need the separate path because
// two rows at one time must both survive.
TEST(GradientTableReaderTest, RowsGoInAsAddPutsThemAndAStepStaysWhole) {
  // Builds a new timetable on each call, with entries at 0 and 5, so that each part below starts
  // from the same state and not from what an earlier AddTo left.
  auto existing = [] {
    CVelMarisGradientTable table;
    CVelMarisGradientEntry e;
    e.Time() = 0;
    table.AddTableEntry(e);
    e.Time() = 5;
    // Marks the entry at 5. The merged result expects event 0 there, which shows that the imported
    // row replaces the entry as a whole and does not just overwrite some of its values.
    e.EventA() = 1;
    table.AddTableEntry(e);
    return table;
  };
  CVelMarisGradientTableReader reader;
  // The rows are deliberately out of time order, 5 before 2, while the expected timetable is
  // sorted; the two rows at 2 still keep the order in which they were written.
  ASSERT_TRUE(reader.Read("t,A,B\n5,50,50\n2,80,20\n2,70,30\n", Options()));

  // The row at 5 replaces the timetable's; the step at 2 goes in whole.
  CVelMarisGradientTable merged = existing();
  // Asked before AddTo, while the old entry is still in the table. Only the row at 5 meets an
  // existing time; the step at 2 is new and is not listed.
  ASSERT_EQ(reader.ReplacedIn(merged).size(), 1u);
  EXPECT_EQ(reader.ReplacedIn(merged)[0].m_Line, 2);
  // m_Line points into the text and counts from 1, whereas m_Index points into the timetable and
  // counts from 0: the entry at 5 is the second one, index 1.
  EXPECT_EQ(reader.ReplacedIn(merged)[0].m_Index, 1);
  reader.AddTo(merged, false);
  EXPECT_EQ(Steps(merged), (std::vector<Step>{{0, 100, 0, 0, 0, 0.3f},
                                              {2, 80, 20, 0, 0, 0.3f},
                                              {2, 70, 30, 0, 0, 0.3f},
                                              {5, 50, 50, 0, 0, 0.3f}}));

  CVelMarisGradientTable replaced = existing();
  // With true the timetable's own rows go first, so the entry at 0, which the text does not
  // mention, is gone from the result; with false above it stayed.
  reader.AddTo(replaced, true);
  EXPECT_EQ(Steps(replaced), (std::vector<Step>{{2, 80, 20, 0, 0, 0.3f},
                                                {2, 70, 30, 0, 0, 0.3f},
                                                {5, 50, 50, 0, 0, 0.3f}}));

  // Without a step the table ends as adding row by row leaves it.
  ASSERT_TRUE(reader.Read("t,A,B\n5,50,50\n2,80,20\n0,90,10\n", Options()));
  CVelMarisGradientTable added = existing();
  CVelMarisGradientTable through_add = existing();
  reader.AddTo(added, false);
  for (const auto& row : reader.Rows()) through_add.AddTableEntry(row.m_Entry);
  // Compares the tables themselves, not their steps, so the check is not limited to the values a
  // Step carries.
  EXPECT_EQ(added == through_add, 1);
}

}  // namespace
