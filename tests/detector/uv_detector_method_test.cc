/*
 * Checks the UV detector record through its printed report, its export, its comparisons, its
 * copies and its stored form. Most tests set up a default record or the one from NonDefault, pass
 * it through a helper of the component fixture and compare the outcome with literal calls, bytes
 * or values. The recurring concern is that no two members get mixed up, above all the second
 * wavelength and the dual ratio, whose stored names differ by one trailing blank. StoredField
 * builds the expected bytes by hand, and Contains looks for them in a saved buffer.
 */
#include "detector/uv_detector_method.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistence/persistent_field.h"
#include "tests/support/component_fixture.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/stored_leaf_driver.h"

namespace {

using Record = CVelMarisUVDetectorMethod;
using component_test::ExpectEveryStoredValueSeen;
using component_test::ExpectFieldTable;
using component_test::Export;
using component_test::ExportBytes;
using component_test::ExpectSameStoredValues;
using component_test::ForEachCopy;
using component_test::LoadFromBuffer;
using component_test::Report;
using component_test::SaveAndLoad;
using component_test::SaveToBuffer;
using component_test::Store;

// The second wavelength and the dual ratio differ, so a swap shows.
Record NonDefault() {
  Record r;
  // Each value also differs from the default that the first test expects, so a member that a load
  // or copy leaves out shows up. A value added here should keep to that.
  r.m_Wavelength1 = 214;
  r.m_Wavelength2 = 280;
  r.m_SignalRange = 0.5f;
  r.m_TimeConstant = 2.5f;
  r.m_MaxOutputVoltage = 1.0f;
  r.m_DualRatio = 3;
  return r;
}


// Pins the order and wording of both outputs. The report makes nine calls, with a blank line after
// the heading and another at the end; the export makes seven, carries its blank line inside the
// heading text and has none at the end.
TEST(UVDetectorMethodTest, DefaultReportAndExport) {
  const Record r;
  EXPECT_EQ(Report(r),
            (std::vector<SinkCall>{
                SinkCall::Heading("VelMaris Detector", 0),
                SinkCall::BlankLine(1, 0),
                SinkCall::LineInt("Wavelength 1 (nm) \t%d", 254),
                SinkCall::LineFloat("Signal Range \t%.1f", 1.0f),
                SinkCall::LineInt("Wavelength 2 (nm) \t%d", 254),
                SinkCall::LineFloat("Time Constant \t%.1f", 1.0f),
                SinkCall::LineFloat("Maximum Output Voltage \t%.1f", 10.0f),
                SinkCall::LineInt("Dual Ratio \t%d", 1),
                SinkCall::BlankLine(1, 0),
            }));
  EXPECT_EQ(Export(r),
            (std::vector<SinkCall>{
                SinkCall::Text("VelMaris Detector\n\n"),
                SinkCall::FormatInt("Wavelength 1 (nm) \t%d", 254),
                SinkCall::FormatFloat("Signal Range \t%.1f", 1.0f),
                SinkCall::FormatInt("Wavelength 2 (nm) \t%d", 254),
                SinkCall::FormatFloat("Time Constant \t%.1f", 1.0f),
                SinkCall::FormatFloat("Maximum Output Voltage \t%.1f", 10.0f),
                SinkCall::FormatInt("Dual Ratio \t%d", 1),
            }));
  // The format strings carry no newline, yet each line of the exported bytes ends in one.
  EXPECT_EQ(ExportBytes(r),
            "VelMaris Detector\n\n"
            "Wavelength 1 (nm) \t254\n"
            "Signal Range \t1.0\n"
            "Wavelength 2 (nm) \t254\n"
            "Time Constant \t1.0\n"
            "Maximum Output Voltage \t10.0\n"
            "Dual Ratio \t1\n");
}

TEST(UVDetectorMethodTest, PrintsShowEachMemberInItsOwnLine) {
  const Record r = NonDefault();
  const std::vector<SinkCall> report = Report(r);
  // The checks below index up to 7, so a shorter report must stop the test here. Calls 0 and 1 are
  // the heading and its blank line, which puts the first member at 2.
  ASSERT_GT(report.size(), 7u) << DescribeCalls(report);
  EXPECT_EQ(report[2], SinkCall::LineInt("Wavelength 1 (nm) \t%d", 214));
  EXPECT_EQ(report[3], SinkCall::LineFloat("Signal Range \t%.1f", 0.5f));
  EXPECT_EQ(report[4], SinkCall::LineInt("Wavelength 2 (nm) \t%d", 280));
  EXPECT_EQ(report[5], SinkCall::LineFloat("Time Constant \t%.1f", 2.5f));
  EXPECT_EQ(report[6],
            SinkCall::LineFloat("Maximum Output Voltage \t%.1f", 1.0f));
  EXPECT_EQ(report[7], SinkCall::LineInt("Dual Ratio \t%d", 3));
  const std::vector<SinkCall> exported = Export(r);
  // Only the heading comes before the members here, so each sits one place earlier than in the
  // report: the second wavelength at 3, the dual ratio at 6.
  ASSERT_EQ(exported.size(), 7u);
  EXPECT_EQ(exported[3], SinkCall::FormatInt("Wavelength 2 (nm) \t%d", 280));
  EXPECT_EQ(exported[6], SinkCall::FormatInt("Dual Ratio \t%d", 3));
}

TEST(UVDetectorMethodTest, NullSinksPrintNothingAndReadNoConfiguration) {
  EXPECT_EQ(component_test::NullSinkReads(Record()),
            std::vector<std::string>());
}

// A difference in any one stored value must show in both comparisons, and
// copies and saves keep it.
TEST(UVDetectorMethodTest, EveryMemberTakesPartInBothComparisons) {
  const Record base;
  ExpectEveryStoredValueSeen(base);
  ExpectEveryStoredValueSeen(NonDefault());
  EXPECT_EQ(base == Record(), 1);
  EXPECT_EQ(base != Record(), 0);

  // The two walk the members in different orders; the answers stay opposite
  // at the float edges.
  Record nan = base;
  // NaN is unequal even to itself, so a comparison that took a shortcut for the same object, or
  // compared raw bytes, would fail here.
  nan.m_TimeConstant = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(nan == nan, 0);
  EXPECT_EQ(nan != nan, 1);
  Record negative_zero = base;
  Record zero = base;
  // The two zeros are equal as floats although their sign bits differ, so a bytewise comparison
  // would fail.
  negative_zero.m_SignalRange = -0.0f;
  zero.m_SignalRange = 0.0f;
  EXPECT_EQ(negative_zero == zero, 1);
  EXPECT_EQ(negative_zero != zero, 0);
}

TEST(UVDetectorMethodTest, CopiesMakeEqualRecords) {
  Record source;
  source.m_MaxOutputVoltage = 1.0f;
  source.m_DualRatio = 4;
  // The source must first differ from a default record; otherwise a copy that did nothing could
  // still pass as equal.
  EXPECT_EQ(Record() == source, 0);
  EXPECT_EQ(Record() != source, 1);

  // Taken before the copies are made, to show afterwards that copying left the source as it was.
  const Record unchanged = source;
  ForEachCopy(source, [&](const Record& copy) {
    ExpectSameStoredValues(copy, source);
    EXPECT_EQ(copy == source, 1);
    EXPECT_EQ(copy != source, 0);
  });
  EXPECT_EQ(source == unchanged, 1);
}

TEST(UVDetectorMethodTest, CopiesLeaveTheBaseState) {
  component_test::ExpectCopiesLeaveTheBaseState<Record>();
}

// The trailing blank is part of the stored name: with it the entry points to m_Wavelength2,
// without it to m_DualRatio. Trimming the names would make the two entries indistinguishable.
TEST(UVDetectorMethodTest, FieldsTellWavelength2AndDualRatioApartByABlank) {
  Record r;
  // The list starts with nine slots and an entry in the last one, while six are expected, so a
  // table that merely overwrote the first six would leave the old entry behind.
  PersistentFieldList stale(9);
  stale[8]("Stale", nullptr, 99);
  ExpectFieldTable(r, stale,
                   {
                       {"Wavelength 1", &r.m_Wavelength1, 4},
                       {"Signal Range", &r.m_SignalRange, 4},
                       {"Wavelength 2 ", &r.m_Wavelength2, 4},
                       {"Maximum Output Voltage", &r.m_MaxOutputVoltage, 4},
                       {"Time Constant", &r.m_TimeConstant, 4},
                       {"Wavelength 2", &r.m_DualRatio, 4},
                   });
}

// The stored field: u16 name length, name, i32 type code, u32 payload
// length, payload (all little-endian).
std::vector<unsigned char> StoredField(const std::string& name, int value) {
  std::vector<unsigned char> bytes;
  // Low byte first: 280 is 0x118 and goes out as 18 01 00 00.
  auto put32 = [&bytes](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xFF);
  };
  bytes.push_back(name.size() & 0xFF);
  bytes.push_back((name.size() >> 8) & 0xFF);
  bytes.insert(bytes.end(), name.begin(), name.end());
  // Type code first, then payload length; both happen to be 4. The name "Wavelength 2" with value
  // 3 makes 2 + 12 + 4 + 4 + 4 = 26 bytes.
  put32(4);
  put32(4);
  put32(static_cast<std::uint32_t>(value));
  return bytes;
}

bool Contains(const std::vector<unsigned char>& haystack,
              const std::vector<unsigned char>& needle) {
  // An empty needle would be found in any haystack that has bytes, but StoredField yields at least
  // 14 bytes.
  return std::search(haystack.begin(), haystack.end(), needle.begin(),
                     needle.end()) != haystack.end();
}

TEST(UVDetectorMethodTest, ArchiveKeepsWavelength2AndDualRatioApart) {
  Record saving = NonDefault();
  const std::vector<unsigned char> buffer = SaveToBuffer(saving);
  // Looks at the bytes because a round trip alone would still succeed if the two names were
  // exchanged for saving and loading alike. The length in front, 13 against 12, keeps one field
  // from matching inside the other.
  EXPECT_TRUE(Contains(buffer, StoredField("Wavelength 2 ", 280)));
  EXPECT_TRUE(Contains(buffer, StoredField("Wavelength 2", 3)));

  Record loaded;
  ASSERT_EQ(LoadFromBuffer(buffer, loaded), 1)
      << loaded.LastError().ToString();
  ExpectSameStoredValues(loaded, NonDefault());
}

TEST(UVDetectorMethodTest, FileRoundTripKeepsEveryValue) {
  Record saving = NonDefault();
  // Starts from the defaults, so a value that the file fails to bring back stays visibly
  // different.
  Record loaded;
  ASSERT_TRUE(SaveAndLoad(Store::kFile, saving, loaded));
  ExpectSameStoredValues(loaded, NonDefault());
}

}  // namespace
