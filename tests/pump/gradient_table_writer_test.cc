/*
 * Checks the gradient table writer against literal text and by sending its output back through the
 * reader. A round trip goes from table to text, through the reader into a new table, and out to
 * text again; both the tables and the texts have to match, so a format change on only one side
 * shows up here. Values that the reader refuses are still written, and the reader's message must
 * then name the line and column. Table comparison yields an int, hence the checks against 1.
 */
#include "pump/gradient_table_writer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/gradient_table_reader.h"
#include "tests/support/file_bytes.h"

using velmaris::CVelMarisGradientTableReader;
using velmaris::CVelMarisGradientTableWriter;

namespace {

using Separator = CVelMarisGradientTableWriter::Separator;

// Sets the six columns of the plain form only. Events and other fields keep the values the entry's
// constructor gave them, so a test that needs an event sets it afterwards.
CVelMarisGradientEntry Entry(float time, int a, int b, int c, int d, float flow) {
  CVelMarisGradientEntry e;
  e.Time() = time;
  e.PercentA() = a;
  e.PercentB() = b;
  e.PercentC() = c;
  e.PercentD() = d;
  e.Flow() = flow;
  return e;
}

// Read `text` into a fresh table, as an import with --replace does.
CVelMarisGradientTable Imported(const std::string& text, const std::string& name) {
  // A refused text is recorded as a failure but does not stop the test, so the caller still gets a
  // table and its own comparisons run on it.
  CVelMarisGradientTableReader reader;
  EXPECT_TRUE(reader.Read(text, CVelMarisGradientTableReader::Options()))
      << name << ": " << reader.Error();
  CVelMarisGradientTable table;
  reader.AddTo(table, true);
  return table;
}

TEST(GradientTableWriterTest, WritesTheFourChannelFormInStoredOrder) {
  CVelMarisGradientTable table;
  CVelMarisGradientEntry late = Entry(12.5f, 5, 90, 3, 2, 0.35f);
  late.EventB() = 1;
  table.AddTableEntry(late);
  table.SetSize(2);  // a default row at 0.0 behind it: stored order is kept
  const CVelMarisGradientTable before = table;
  // The plain form has no event columns, so event B = 1 from the first row appears only in the
  // second call, which passes true.
  EXPECT_EQ(CVelMarisGradientTableWriter::Write(table, Separator::kTab),
            "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\n"
            "12.5\t5\t90\t3\t2\t0.35\n"
            "0\t100\t0\t0\t0\t0.3\n");
  EXPECT_EQ(CVelMarisGradientTableWriter::Write(table, Separator::kComma, true),
            "t [min],A [%],B [%],C [%],D [%],flow rate [ml/min],event A,event B\n"
            "12.5,5,90,3,2,0.35,0,1\n"
            "0,100,0,0,0,0.3,0,0\n");
  EXPECT_EQ(table == before, 1);
  CVelMarisGradientTable empty;
  // An empty table still gives the header line, ended by its line feed.
  EXPECT_EQ(CVelMarisGradientTableWriter::Write(empty, Separator::kComma),
            "t [min],A [%],B [%],C [%],D [%],flow rate [ml/min]\n");
}

TEST(GradientTableWriterTest, NumbersAreTheShortestTextThatReadsBackBitForBit) {
  const float kFloats[] = {0.0f,
                           -0.0f,
                           0.3f,
                           0.1f,
                           2.35f,
                           1e-7f,
                           123456.79f,
                           16777216.0f,
                           std::nextafter(0.3f, 1.0f),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min()};
  CVelMarisGradientTable table;
  // Each row gets its own time, one float step above the last. Starting from 0, these are the
  // smallest denormal values, so the time column is tested with hard numbers too.
  float time = 0;
  for (float value : kFloats) {
    table.AddTableEntry(Entry(time, 50, 50, 0, 0, value));
    time = std::nextafter(time, 1000.0f);
  }
  table.AddTableEntry(Entry(std::numeric_limits<float>::max(), 0, 0, 0, 100, 1));
  const std::string text = CVelMarisGradientTableWriter::Write(table, Separator::kTab);
  // The search starts at the first line feed because the header itself contains an "e", in "flow
  // rate". Past it, an "e" could only come from an exponent.
  EXPECT_EQ(text.find_first_of("eE", text.find('\n')), std::string::npos) << text;
  CVelMarisGradientTable again = Imported(text, "floats");
  EXPECT_EQ(again == table, 1);
  // Floats compare 0 and -0 as equal, so table equality alone could miss a lost minus sign. The
  // sign bits are compared row by row.
  for (int i = 0; i < again.GetSize(); ++i) {
    CVelMarisGradientEntry a;
    CVelMarisGradientEntry b;
    again.GetTableEntry(i, a);
    table.GetTableEntry(i, b);
    EXPECT_EQ(std::signbit(a.Flow()), std::signbit(b.Flow())) << i;
  }
  EXPECT_EQ(CVelMarisGradientTableWriter::Write(again, Separator::kTab), text);
  EXPECT_EQ(CVelMarisGradientTableWriter::NumberText(0.3f), "0.3");
  EXPECT_EQ(CVelMarisGradientTableWriter::NumberText(-0.0f), "-0");
  EXPECT_EQ(CVelMarisGradientTableWriter::NumberText(1e-7f), "0.0000001");
  EXPECT_EQ(CVelMarisGradientTableWriter::NumberText(std::nanf("")), "nan");
}

TEST(GradientTableWriterTest, WhatTheReaderRefusesIsWrittenAndThenRefusedByName) {
  CVelMarisGradientTable table;
  table.AddTableEntry(Entry(0, 100, 0, 0, 0, 0.3f));
  table.AddTableEntry(Entry(1, 150, -50, 0, 0, 0.3f));
  CVelMarisGradientTableReader reader;
  EXPECT_FALSE(reader.Read(CVelMarisGradientTableWriter::Write(table, Separator::kTab),
                           CVelMarisGradientTableReader::Options()));
  EXPECT_EQ(reader.Error(), "line 3, column 2 (A [%]): \"150\" is outside 0 to 100");

  CVelMarisGradientTable not_a_time;
  not_a_time.AddTableEntry(Entry(std::nanf(""), 100, 0, 0, 0, 0.3f));
  const std::string written = CVelMarisGradientTableWriter::Write(not_a_time, Separator::kComma);
  EXPECT_EQ(written.substr(written.find('\n') + 1), "nan,100,0,0,0,0.3\n");
  // The same reader is used again after its earlier refusal, so its error must now describe this
  // text and not the previous one.
  EXPECT_FALSE(reader.Read(written, CVelMarisGradientTableReader::Options()));
  EXPECT_EQ(reader.Error(), "line 2, column 1 (t [min]): \"nan\" is not a finite number");
}

// Tables of the kinds labs publish, in both published layouts: imported,
// exported, imported again and exported again, byte for byte the same, in
// both separators.
TEST(GradientTableWriterTest, PublishedTablesSurviveExportAndImportByteForByte) {
  const std::filesystem::path folder =
      std::filesystem::path(VELMARIS_TEST_DATA_DIR) / "gradient_tables";
  int files = 0;
  int rounded = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    const std::string original = test_support::ReadBytes(item.path().u8string());
    CVelMarisGradientTableReader first;
    ASSERT_TRUE(first.Read(original, CVelMarisGradientTableReader::Options()))
        << name << ": " << first.Error();
    ASSERT_GE(first.Rows().size(), 5u) << name;
    if (!first.Changes().empty()) ++rounded;
    // Rounding, where a file needs it, has happened by the time this table is filled. The exports
    // below are compared with this table and with each other, not with the bytes of the file.
    CVelMarisGradientTable table;
    first.AddTo(table, true);
    for (Separator separator : {Separator::kTab, Separator::kComma}) {
      const std::string exported = CVelMarisGradientTableWriter::Write(table, separator);
      CVelMarisGradientTable again = Imported(exported, name);
      EXPECT_EQ(again == table, 1) << name;
      EXPECT_EQ(CVelMarisGradientTableWriter::Write(again, separator), exported) << name;
      CVelMarisGradientTableReader reread;
      ASSERT_TRUE(reread.Read(exported, CVelMarisGradientTableReader::Options()));
      // Reading our own export must leave nothing to report, even for a file whose first import
      // made changes. The message after << is evaluated only on failure, when the report has at
      // least one element to index.
      EXPECT_TRUE(reread.Report().empty()) << name << ": " << reread.Report()[0];
    }
    ++files;
  }
  // Without a minimum count, an empty folder would let the loop pass with nothing checked.
  EXPECT_GE(files, 20);
  EXPECT_GE(rounded, 5);  // about one in four holds fractional shares
}

}  // namespace
