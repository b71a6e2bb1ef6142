/*
 * Pins the calls a pump gradient makes on a report sink and on an export sink, and also its
 * copying, comparison and stored form. Most tests build a gradient from rows, set the gradient
 * type in an in-memory registry, then run Report or Export and compare the recorded calls in
 * order. Two side effects make the order of steps matter: printing sorts the timetable inside the
 * object, and it can store a gradient type in the registry when none is there. A test that needs
 * unsorted rows or an untouched registry has to look before it prints.
 */
#include "pump/gradient.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/configuration/memory_registry.h"
#include "host/persistence/persistent_field.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/report/text_export_record.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "tests/pump/gradient_test_support.h"
#include "tests/support/component_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/scratch_folder.h"

namespace {

using Calls = std::vector<SinkCall>;
using component_test::Export;
using component_test::LoadFromBuffer;
using component_test::LoadFromFile;
using test_support::ReadBytes;
using component_test::Report;
using component_test::SaveToBuffer;
using component_test::SaveToFile;
using test_support::ScratchFolder;
using gradient_test::StoredGradient;

const char kTitle[] = "VelMaris HPLC Pump Gradient Timetable";
const char kNoEntries[] = "No Entries in the gradient Timetable.";
// The %d stays in these strings because the recorded call holds the format and the number
// separately, as in LineInt(kMany, 3). Only the real text record shows them joined.
const char kOne[] = "The gradient Timetable contains %d entry which is :";
const char kMany[] = "The gradient Timetable contains %d entries which are :";
const char kHeader[] = "Time\t\tA%\tB%\tC%\tD%\tFlow\tCurve";

// The A given here is stored, but the printed A is worked out from the other shares, so the two
// may differ.
CVelMarisGradientEntry Row(float time, int a, int b, int c, int d, float flow,
                           int event_a, int event_b) {
  CVelMarisGradientEntry e;
  e.Time() = time;
  e.PercentA() = a;
  e.PercentB() = b;
  e.PercentC() = c;
  e.PercentD() = d;
  e.Flow() = flow;
  e.EventA() = event_a;
  e.EventB() = event_b;
  // Stored but never printed.
  e.LoadingFlow() = 5.5f;
  e.Event3() = 33;
  e.Event6() = 66;
  e.Event7() = 77;
  e.Event8() = 88;
  return e;
}

// Three rows: the first with every column in use, the second with a stored
// A that the print ignores and a time below 10, the third past 10.
std::vector<CVelMarisGradientEntry> ThreeRows() {
  return {Row(0.0f, 100, 20, 10, 5, 0.3f, 0, 1),
          Row(9.99f, 50, 20, 0, 0, 12.0f, 10, 3),
          Row(12.5f, 0, 30, 25, 15, 0.5f, 0, 0)};
}

// Rows are added in the order given. Callers that need a table out of time order load it from a
// stored buffer instead.
CVelMarisGradient GradientOf(const std::vector<CVelMarisGradientEntry>& rows) {
  CVelMarisGradientTable table;
  for (const auto& row : rows) table.AddTableEntry(row);
  CVelMarisGradient gradient;
  gradient.SetGradientTable(table);
  return gradient;
}

class GradientTest : public component_test::MemoryRegistryTest {
 protected:
  // Writes the value that the print looks up. A test that does not call this starts with no
  // gradient type in the registry.
  void SetGradientType(int type) {
    m_Registry->Set(
        velmaris::kConfigurationKey, "Gradient",
        velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(type)));
  }
};

TEST_F(GradientTest, EmptyTimetable) {
  CVelMarisGradient gradient;
  // The report has to run before the export here. The export stores the gradient type, so in the
  // other order the check for an empty registry would fail.
  EXPECT_EQ(Report(gradient),
            (Calls{SinkCall::Heading(kTitle, 0), SinkCall::BlankLine(1, 0),
                   SinkCall::Line(kNoEntries), SinkCall::BlankLine(1, 0)}))
      << DescribeCalls(Report(gradient));
  // The report does not read the gradient type, so nothing is stored yet.
  EXPECT_TRUE(m_Registry->List().empty());

  EXPECT_EQ(Export(gradient),
            (Calls{SinkCall::Text(std::string(kTitle) + "\n\n"),
                   SinkCall::Text(kNoEntries)}));
  // The export reads it even for an empty timetable.
  ASSERT_EQ(m_Registry->List().size(), 1u);
  // 4 is the value stored when no gradient type was configured.
  EXPECT_EQ(m_Registry->List()[0].m_Value.m_Dword, 4u);
}

// Every configured type over the same rows, report and export, tab for tab.
// The export above reads the gradient type even for an empty timetable; a
// null sink must skip the print before that read.
TEST_F(GradientTest, NullSinksPrintNothingAndReadNoConfiguration) {
  // Reading the type can also write it, as the empty export shows, so a print without a sink must
  // return before it touches the registry.
  EXPECT_EQ(component_test::NullSinkReads(CVelMarisGradient()),
            std::vector<std::string>());
}

TEST_F(GradientTest, TimetableForEachGradientType) {
  struct Case {
    int type;
    std::vector<std::string> report;
    std::vector<std::string> exported;
  };
  // Six spaces stand for an unused channel in the report; the export leaves the field empty
  // between its tabs. In the report a value below 10 is followed by two tabs and a larger one by a
  // single tab, so 9.99 takes two and 12.50 one, while the last column ends with one tab whatever
  // its value. The export puts two tabs after the time and one between the other columns.
  const std::string blank = "      ";
  // Column A is 100 less the shares of the channels in use. For the first row, with B 20, C 10 and
  // D 5, that gives 100 - 35 = 65 for type 4, 100 - 30 = 70 for type 3, 80 for type 2 and 100 for
  // type 1. Shares of unused channels stay stored but are not subtracted. The stored A of 50 in
  // the second row and 0 in the third never shows.
  const std::vector<Case> cases = {
      {4,
       {"0.00\t\t65\t20\t10\t5\t\t0.30\t\t0\t\t1\t",
        "9.99\t\t80\t20\t0\t\t0\t\t12.00\t10\t3\t",
        "12.50\t30\t30\t25\t15\t0.50\t\t0\t\t0\t"},
       {"0.00\t\t65\t20\t10\t5\t0.30\t0\t1",
        "9.99\t\t80\t20\t0\t0\t12.00\t10\t3",
        "12.50\t\t30\t30\t25\t15\t0.50\t0\t0"}},
      {3,
       {"0.00\t\t70\t20\t10\t" + blank + "\t\t0.30\t\t0\t\t1\t",
        "9.99\t\t80\t20\t0\t\t" + blank + "\t\t12.00\t10\t3\t",
        "12.50\t45\t30\t25\t" + blank + "\t\t0.50\t\t0\t\t0\t"},
       {"0.00\t\t70\t20\t10\t\t0.30\t0\t1", "9.99\t\t80\t20\t0\t\t12.00\t10\t3",
        "12.50\t\t45\t30\t25\t\t0.50\t0\t0"}},
      {2,
       {"0.00\t\t80\t20\t" + blank + "\t\t" + blank + "\t\t0.30\t\t0\t\t1\t",
        "9.99\t\t80\t20\t" + blank + "\t\t" + blank + "\t\t12.00\t10\t3\t",
        "12.50\t70\t30\t" + blank + "\t\t" + blank + "\t\t0.50\t\t0\t\t0\t"},
       {"0.00\t\t80\t20\t\t\t0.30\t0\t1", "9.99\t\t80\t20\t\t\t12.00\t10\t3",
        "12.50\t\t70\t30\t\t\t0.50\t0\t0"}},
      {1,
       {"0.00\t\t100\t" + blank + "\t\t" + blank + "\t\t" + blank +
            "\t\t0.30\t\t0\t\t1\t",
        "9.99\t\t100\t" + blank + "\t\t" + blank + "\t\t" + blank +
            "\t\t12.00\t10\t3\t",
        "12.50\t100\t" + blank + "\t\t" + blank + "\t\t" + blank +
            "\t\t0.50\t\t0\t\t0\t"},
       {"0.00\t\t100\t\t\t\t0.30\t0\t1", "9.99\t\t100\t\t\t\t12.00\t10\t3",
        "12.50\t\t100\t\t\t\t0.50\t0\t0"}},
      // Outside 1 to 4: column A only, the remainder of all three stored
      // shares; the blank columns still take their values' pads.
      {7,
       {"0.00\t\t65\t" + blank + "\t" + blank + "\t" + blank +
            "\t\t0.30\t\t0\t\t1\t",
        "9.99\t\t80\t" + blank + "\t" + blank + "\t\t" + blank +
            "\t\t12.00\t10\t3\t",
        "12.50\t30\t" + blank + "\t" + blank + "\t" + blank +
            "\t0.50\t\t0\t\t0\t"},
       {"0.00\t\t65\t\t\t\t0.30\t0\t1", "9.99\t\t80\t\t\t\t12.00\t10\t3",
        "12.50\t\t30\t\t\t\t0.50\t0\t0"}},
  };
  // The gradient is built anew for each type, so no case depends on what an earlier print did to
  // the object. The report and the export of one case share it, which is harmless as the rows are
  // already in time order.
  for (const Case& c : cases) {
    SetGradientType(c.type);
    CVelMarisGradient gradient = GradientOf(ThreeRows());
    Calls report = {SinkCall::Heading(kTitle, 0), SinkCall::BlankLine(1, 0),
                    SinkCall::LineInt(kMany, 3), SinkCall::BlankLine(1, 0),
                    SinkCall::TableLine(kHeader)};
    for (const auto& row : c.report) report.push_back(SinkCall::TableLine(row));
    report.push_back(SinkCall::BlankLine(2, 0));
    const Calls printed = Report(gradient);
    EXPECT_EQ(printed, report) << "type " << c.type << "\n"
                               << DescribeCalls(printed);

    // The export sends each line feed as a call of its own, after the count, the header and each
    // row, and has no closing blank lines. The report sends whole lines and ends with a blank line
    // call of 2.
    Calls exported = {SinkCall::Text(std::string(kTitle) + "\n\n"),
                      SinkCall::FormatInt(kMany, 3), SinkCall::Text("\n"),
                      SinkCall::Text(kHeader), SinkCall::Text("\n")};
    for (const auto& row : c.exported) {
      exported.push_back(SinkCall::Text(row));
      exported.push_back(SinkCall::Text("\n"));
    }
    const Calls written = Export(gradient);
    EXPECT_EQ(written, exported) << "type " << c.type << "\n"
                                 << DescribeCalls(written);
  }
}

TEST_F(GradientTest, OneEntryUsesTheSingularAndTheRealExportBytes) {
  SetGradientType(4);
  // A default entry is not all zeros: it prints as 100 percent A with a flow of 0.30.
  CVelMarisGradient gradient = GradientOf({CVelMarisGradientEntry()});
  const Calls report = Report(gradient);
  ASSERT_GE(report.size(), 3u);
  // Index 2 is the count line, after the heading and the first blank line.
  EXPECT_EQ(report[2], SinkCall::LineInt(kOne, 1));

  // The text record ends each formatted value's line itself, so the line
  // feed written after the count leaves a blank line.
  velmaris::TextExportRecord record;
  gradient.Print(&record);
  EXPECT_EQ(record.Text(),
            std::string(kTitle) +
                "\n\nThe gradient Timetable contains 1 entry which is :\n\n" +
                kHeader + "\n0.00\t\t100\t0\t0\t0\t0.30\t0\t0\n");
}

// An isocratic pump shows a default entry with columns B to D blank.
TEST_F(GradientTest, IsocraticDefaultEntryRows) {
  SetGradientType(1);
  CVelMarisGradient gradient = GradientOf({CVelMarisGradientEntry()});
  const std::string blank_column = std::string(6, ' ') + "\t\t";
  const Calls report = Report(gradient);
  // Seven calls are the heading, a blank line, the count, a blank line, the column header, the row
  // and the closing blank lines, so the row is at index 5.
  ASSERT_EQ(report.size(), 7u) << DescribeCalls(report);
  EXPECT_EQ(report[5], SinkCall::TableLine("0.00\t\t100\t" + blank_column +
                                           blank_column + blank_column +
                                           "0.30\t\t0\t\t0\t"));
  const Calls written = Export(gradient);
  // The export also makes seven calls, but by another path: title, count, line feed, header, line
  // feed, row, line feed. Its row is at index 5 too.
  ASSERT_EQ(written.size(), 7u) << DescribeCalls(written);
  EXPECT_EQ(written[5], SinkCall::Text("0.00\t\t100\t\t\t\t0.30\t0\t0"));
}

TEST_F(GradientTest, AbsentGradientTypeIsStoredThenRead) {
  // No type is set here on purpose. Unlike the report of an empty timetable, a report with rows
  // needs the type, so the first print stores 4 and lays the rows out for four channels.
  CVelMarisGradient gradient = GradientOf(ThreeRows());
  const Calls first = Report(gradient);
  ASSERT_EQ(m_Registry->List().size(), 1u);
  EXPECT_EQ(m_Registry->List()[0].m_Value.m_Dword, 4u);
  ASSERT_GT(first.size(), 5u) << DescribeCalls(first);
  EXPECT_EQ(first[5],
            SinkCall::TableLine("0.00\t\t65\t20\t10\t5\t\t0.30\t\t0\t\t1\t"));
  // The second report finds the stored value and must give the same calls without adding another
  // registry entry.
  EXPECT_EQ(Report(gradient), first);
  EXPECT_EQ(m_Registry->List().size(), 1u);
}

TEST_F(GradientTest, HostileStoredValuesPrintWithoutFault) {
  SetGradientType(4);
  const int big = std::numeric_limits<int>::max();
  CVelMarisGradient gradient =
      GradientOf({Row(-1.0f, 0, big, big, big, -0.5f, -3, big),
                  Row(std::numeric_limits<float>::infinity(), 0, -big, 0, 0,
                      std::numeric_limits<float>::quiet_NaN(), 0, 0)});
  const Calls report = Report(gradient);
  // Eight calls are the usual seven plus one for the second row. For the first row, 100 -
  // 6442450941 is -6442450841, and adding 2^32 once gives -2147483545. That A is followed by two
  // tabs although it is eleven characters wide, because the padding goes by the value being below
  // 10, not by the length of the text. The 30 characters compared end with column B.
  ASSERT_EQ(report.size(), 8u);
  // 100 - 3 * INT_MAX in 32-bit arithmetic.
  EXPECT_EQ(report[5].text.substr(0, 30), "-1.00\t\t-2147483545\t\t2147483647");
  // The calls are not compared; the export only has to get through the same rows, infinity and NaN
  // included.
  Export(gradient);
}

TEST_F(GradientTest, PrintSortsTheTimetableInPlace) {
  SetGradientType(4);
  std::vector<CVelMarisGradientEntry> rows = ThreeRows();
  CVelMarisGradient gradient;
  // Loading keeps the order of the buffer, here 12.5, 0, 9.99, which gives the print something to
  // sort.
  ASSERT_EQ(
      LoadFromBuffer(StoredGradient({rows[2], rows[0], rows[1]}), gradient), 1)
      << gradient.LastError().ToString();
  // The copy is taken before the first print and keeps the loaded order. It serves as the
  // reference for the change and as the unsorted source for the export further down.
  const CVelMarisGradient before_print(gradient);
  EXPECT_EQ(before_print == gradient, 1);

  const Calls printed = Report(gradient);
  ASSERT_GT(printed.size(), 7u) << DescribeCalls(printed);
  EXPECT_EQ(printed[5].text, "0.00\t\t65\t20\t10\t5\t\t0.30\t\t0\t\t1\t");
  EXPECT_EQ(printed[7].text.substr(0, 6), "12.50\t");
  // Comparison depends on row order, so the same three rows in a new order make the object unequal
  // to its earlier copy. Printing therefore counts as a change to the gradient.
  EXPECT_EQ(gradient == before_print, 0);
  EXPECT_EQ(gradient != before_print, 1);
  EXPECT_EQ(gradient == GradientOf(rows), 1);

  // The export is given its own unsorted copy. The gradient above was already sorted by the
  // report, so it could not show that the export sorts as well.
  CVelMarisGradient for_export(before_print);
  Export(for_export);
  EXPECT_EQ(for_export == GradientOf(rows), 1);
}

TEST_F(GradientTest, CopyCompareAndTableAccess) {
  CVelMarisGradient a = GradientOf(ThreeRows());
  CVelMarisGradient copy(a);
  EXPECT_EQ(copy == a, 1);
  EXPECT_EQ(copy != a, 0);
  CVelMarisGradient assigned;
  // A default gradient has an empty timetable and so differs from one with three rows. Both
  // operators are checked because each returns its own int.
  EXPECT_EQ(assigned == a, 0);
  EXPECT_EQ(assigned != a, 1);
  assigned = a;
  EXPECT_EQ(assigned == a, 1);

  CVelMarisGradientTable table = a.GetGradientTable();
  EXPECT_EQ(table.GetSize(), 3);
  table.DeleteTableEntry(0);
  EXPECT_EQ(a.GetGradientTable().GetSize(), 3);  // a copy was handed out
  // Changes to the table reach the gradient only through this call. The copy made earlier keeps
  // its three rows, which is why it no longer equals the original.
  a.SetGradientTable(table);
  EXPECT_EQ(a.GetGradientTable().GetSize(), 2);
  EXPECT_EQ(a == copy, 0);
  // Emptying the local table after it was set must not reach the gradient, so the setter has to
  // take a copy as well.
  table.DeleteAll();
  EXPECT_EQ(a.GetGradientTable().GetSize(), 2);
}

TEST_F(GradientTest, FieldTableAndStoredForm) {
  CVelMarisGradient gradient = GradientOf(ThreeRows());
  // The 3 is not the number of fields expected: after the call the list must hold exactly one.
  PersistentFieldList fields(3);
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  gradient.Fields(fields, handler);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].Name(), "Gradient Table");
  EXPECT_EQ(fields[0].TypeCode(), -2);
  EXPECT_EQ(handler, nullptr);

  // Three levels: the table's object inside "Gradient Table", its count and
  // entries inside "Gradient Array".
  EXPECT_EQ(SaveToBuffer(gradient), StoredGradient(ThreeRows()));

  ScratchFolder folder;
  const auto path = folder.File("gradient.vmm");
  ASSERT_GT(SaveToFile(gradient, path), 0) << gradient.LastError().ToString();
  // The target starts with a different, one-row timetable, so the equality below also proves that
  // loading replaces what was there instead of adding to it.
  CVelMarisGradient loaded = GradientOf({CVelMarisGradientEntry()});
  ASSERT_GT(LoadFromFile(loaded, path), 0) << loaded.LastError().ToString();
  EXPECT_EQ(loaded == gradient, 1);
  // Both field names must appear as plain text in the saved file, the outer one for the table
  // object and the inner one for its entries.
  const std::string bytes = ReadBytes(path);
  EXPECT_NE(bytes.find("Gradient Table"), std::string::npos);
  EXPECT_NE(bytes.find("Gradient Array"), std::string::npos);
}

}  // namespace
