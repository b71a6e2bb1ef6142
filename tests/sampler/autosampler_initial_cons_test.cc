/*
 * Checks the autosampler's initial conditions as a record: what it prints, how it compares and
 * copies, which fields it declares for storage, and whether a save and load brings its values
 * back. Report and Export turn printing into lists of recorded sink calls, so order, format
 * strings and raw values are compared, not just the final text. Default records serve the print
 * tests, while NonDefault feeds the copy and storage tests. Shared helpers drive the comparison,
 * copy and storage checks.
 */
#include "sampler/autosampler_initial_cons.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistence/persistent_field.h"
#include "tests/support/component_fixture.h"
#include "tests/support/stored_leaf_driver.h"
#include "tests/support/recording_sinks.h"

namespace {

using Record = CTavikAutoSamplerInitialCons;
using component_test::ExpectEveryChangeSeen;
using component_test::ExpectFieldTable;
using component_test::Export;
using component_test::ExportBytes;
using component_test::ForEachCopy;
using component_test::Report;
using component_test::SaveAndLoad;
using component_test::Store;

// The values that a default report prints are all different here, so a copy or load that skips one
// of them leaves the default behind and is noticed. The comma in the vial and the code-page byte
// in the method also have to survive storage.
Record NonDefault() {
  Record r;
  r.m_VialReference = "B,12";
  r.m_InjectionVolume = 12.5f;
  r.m_SyringeVolume = 250;
  r.m_NeedleHeight = 7;
  r.m_FlushVolume = 30;
  r.m_RinsingSyringeSpeed = 60;
  r.m_SamplingSyringeSpeed = "High";
  r.m_TubingVolume = 3.7f;
  r.m_LoopVolume = 100;
  r.m_InjectionMethod = "\xB5l Pick up";
  return r;
}

using component_test::ExpectSameStoredValues;

// The rinsing syringe speed is not in this list or in the export; a change to it shows in
// comparisons alone.
TEST(AutoSamplerInitialConsTest, DefaultReportCallByCall) {
  EXPECT_EQ(Report(Record()),
            (std::vector<SinkCall>{
                SinkCall::Heading("Tavik Autosampler Initial Conditions", 0),
                SinkCall::BlankLine(1, 0),
                SinkCall::Line("Vial Reference \tA,1"),
                SinkCall::LineFloat("Injection Volume(\xB5l)\t%.1f", 1.0f),
                SinkCall::LineInt("Needle Height (mm)\t%d", 2),
                SinkCall::LineInt("Flush Volume (\xB5l)\t%d", 5),
                SinkCall::Line("Sampling Syringe Speed \tNormal"),
                SinkCall::Line("InjectionMethod \tPartial Loop"),
                SinkCall::LineInt("Syringe Volume (\xB5l)\t%d", 0),
                SinkCall::LineFloat("Tubing Volume (\xB5l)\t%.1f", 2.4f),
                SinkCall::LineInt("Loop Volume (\xB5l)\t%d", 5),
                SinkCall::BlankLine(1, 0),
            }));
}

// The export has its own order and leaves out the injection volume, so the two lists have to be
// maintained separately.
TEST(AutoSamplerInitialConsTest, DefaultExportCallByCallAndBytes) {
  EXPECT_EQ(Export(Record()),
            (std::vector<SinkCall>{
                SinkCall::Text("Tavik Autosampler Initial Conditions\n\n"),
                SinkCall::Text("Vial Reference \tA,1\n"),
                SinkCall::FormatInt("Needle Height (mm)\t%d", 2),
                SinkCall::FormatInt("Flush Volume (\xB5l)\t%d", 5),
                SinkCall::Text("Sampling Syringe Speed \tNormal"),
                SinkCall::Text("\n"),
                SinkCall::FormatInt("Loop Volume (\xB5l)\t%d", 5),
                SinkCall::Text("\n"),
                SinkCall::Text("InjectionMethod \tPartial Loop\n"),
                SinkCall::FormatInt("Syringe Volume (\xB5l)\t%d", 0),
                SinkCall::Text("\n"),
                SinkCall::FormatFloat("Tubing Volume (\xB5l)\t%.1f", 2.4f),
            }));
  // In the bytes a formatted call ends its own line. The separate newline after the loop volume
  // therefore gives an empty line, while the one after the sampling speed, which was sent as plain
  // text, merely ends that line.
  EXPECT_EQ(ExportBytes(Record()),
            "Tavik Autosampler Initial Conditions\n\n"
            "Vial Reference \tA,1\n"
            "Needle Height (mm)\t2\n"
            "Flush Volume (\xB5l)\t5\n"
            "Sampling Syringe Speed \tNormal\n"
            "Loop Volume (\xB5l)\t5\n"
            "\n"
            "InjectionMethod \tPartial Loop\n"
            "Syringe Volume (\xB5l)\t0\n"
            "\n"
            "Tubing Volume (\xB5l)\t2.4\n");
}

// Settings that contain percent signs must reach the sinks as finished text. If one were used as a
// format, %s and %n would look for arguments that were not passed.
TEST(AutoSamplerInitialConsTest, TextValuesAreNeverFormats) {
  Record r;
  r.m_VialReference = "%s%n";
  r.m_SamplingSyringeSpeed = "100%";
  r.m_InjectionMethod = "%d%%";
  const std::vector<SinkCall> report = Report(r);
  // The indexes below need at least eight calls; stopping here avoids reading past the end of a
  // short report.
  ASSERT_GT(report.size(), 7u) << DescribeCalls(report);
  EXPECT_EQ(report[2], SinkCall::Line("Vial Reference \t%s%n"));
  EXPECT_EQ(report[6], SinkCall::Line("Sampling Syringe Speed \t100%"));
  EXPECT_EQ(report[7], SinkCall::Line("InjectionMethod \t%d%%"));
  const std::string bytes = ExportBytes(r);
  EXPECT_NE(bytes.find("Vial Reference \t%s%n\n"), std::string::npos);
  EXPECT_NE(bytes.find("Sampling Syringe Speed \t100%\n"), std::string::npos);
  EXPECT_NE(bytes.find("InjectionMethod \t%d%%\n"), std::string::npos);
}

TEST(AutoSamplerInitialConsTest, NullSinksPrintNothingAndReadNoConfiguration) {
  EXPECT_EQ(component_test::NullSinkReads(Record()),
            std::vector<std::string>());
}

// Report and export have separate flags because they print different members: the injection volume
// shows in the report but not in the export.
struct Change {
  const char* name;
  std::function<void(Record&)> apply;
  bool report_same;
  bool export_same;
};

// Each case changes one member of a default record; the two comparisons must
// see it, and the sections show it only where they print that member.
TEST(AutoSamplerInitialConsTest, EveryMemberTakesPartInComparison) {
  const std::vector<Change> changes = {
      {"vial", [](Record& r) { r.m_VialReference = "A,2"; }, false, false},
      {"injection volume", [](Record& r) { r.m_InjectionVolume = 2.0f; },
       false, true},
      {"syringe volume", [](Record& r) { r.m_SyringeVolume = 1; }, false,
       false},
      {"needle height", [](Record& r) { r.m_NeedleHeight = 3; }, false,
       false},
      {"flush volume", [](Record& r) { r.m_FlushVolume = 6; }, false, false},
      {"rinsing speed", [](Record& r) { r.m_RinsingSyringeSpeed = 36; }, true,
       true},
      {"sampling speed case",
       [](Record& r) { r.m_SamplingSyringeSpeed = "normal"; }, false, false},
      {"tubing volume next float",
       [](Record& r) {
         // The smallest possible step up from 2.4 still prints as 2.4 with one decimal, but the
         // recorded calls hold the float itself, so report and export differ as well.
         r.m_TubingVolume = std::nextafter(2.4f, 3.0f);
       },
       false, false},
      {"loop volume", [](Record& r) { r.m_LoopVolume = 20; }, false, false},
      {"injection method",
       [](Record& r) { r.m_InjectionMethod = "Full Loop"; }, false, false},
  };
  const Record base;
  ExpectEveryChangeSeen(base, changes,
                        [&](const Change& change, const Record& changed) {
                          // Checked in both directions: a printed member has to alter the calls,
                          // and an unprinted one must leave them as they were.
                          EXPECT_EQ(Report(base) == Report(changed),
                                    change.report_same);
                          EXPECT_EQ(Export(base) == Export(changed),
                                    change.export_same);
                        });
  EXPECT_EQ(base == Record(), 1);
  EXPECT_EQ(base != Record(), 0);
  // The table above is about what a print shows; whether a comparison,
  // a copy and a save see a value is driven over every stored value.
  component_test::ExpectEveryStoredValueSeen(base);
  // The second round starts from values other than the defaults, so the check does not rest on one
  // starting record.
  component_test::ExpectEveryStoredValueSeen(NonDefault());
}

TEST(AutoSamplerInitialConsTest, CopiesTakeEveryMember) {
  const Record source = NonDefault();
  ForEachCopy(source, [&](const Record& copy) {
    ExpectSameStoredValues(copy, source);
    EXPECT_EQ(copy == source, 1);
  });
  // Copying must not alter the source, so it is compared with a freshly built record.
  ExpectSameStoredValues(source, NonDefault());
}

TEST(AutoSamplerInitialConsTest, CopiesLeaveTheBaseState) {
  component_test::ExpectCopiesLeaveTheBaseState<Record>();
}

TEST(AutoSamplerInitialConsTest, FieldsReplaceWhateverTheListHeld) {
  Record r;
  // Each entry gives the stored name, the address of the member and a type number, which is 4 for
  // the int and float members and -3 for the strings. The stored names are not always the member
  // or report names: the flush volume is stored as Flush Vol.
  const std::vector<component_test::ExpectedField> expected = {
      {"VialNumber", &r.m_VialReference, -3},
      {"Sampling Syringe Speed", &r.m_SamplingSyringeSpeed, -3},
      {"InjectionVolume", &r.m_InjectionVolume, 4},
      {"Flush Vol", &r.m_FlushVolume, 4},
      {"Needle Height", &r.m_NeedleHeight, 4},
      {"Syringe Volume", &r.m_SyringeVolume, 4},
      {"Rinsing Syringe Speed", &r.m_RinsingSyringeSpeed, 4},
      {"Injection Method", &r.m_InjectionMethod, -3},
      {"Tubing Volume", &r.m_TubingVolume, 4},
      {"Loop Vol", &r.m_LoopVolume, 4},
  };
  // The list starts with 14 entries for ten fields. The stale entry at index 13 would survive if
  // the record overwrote the front and did not cut the list to size.
  PersistentFieldList stale(14);
  stale[0]("Stale", nullptr, 99);
  stale[13]("Stale too", nullptr, 99);
  // A fatal failure inside a helper leaves only the helper, so this macro is needed to end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(ExpectFieldTable(r, stale, expected));
  ExpectFieldTable(r, PersistentFieldList(), expected);
}

TEST(AutoSamplerInitialConsTest, ArchiveRoundTripKeepsEveryValue) {
  const Record source = NonDefault();
  // A separate copy is saved, so the loaded record is compared with a source that the save could
  // not touch.
  Record saving = source;
  Record loaded;
  ASSERT_TRUE(SaveAndLoad(Store::kArchive, saving, loaded));
  ExpectSameStoredValues(loaded, source);
  EXPECT_EQ(loaded == source, 1);
}

// The same round trip through a file, in case the two stores treat a value differently.
TEST(AutoSamplerInitialConsTest, FileRoundTripKeepsEveryValue) {
  const Record source = NonDefault();
  Record saving = source;
  Record loaded;
  ASSERT_TRUE(SaveAndLoad(Store::kFile, saving, loaded));
  ExpectSameStoredValues(loaded, source);
}

}  // namespace
