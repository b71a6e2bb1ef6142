/*
 * Checks the autosampler's method configuration, a record whose constructor looks up the sampler
 * type in the configuration to choose its first and last transport vials. The tests therefore set
 * or remove that type before they construct a record. From there they follow the record through
 * printing, comparison, copying, its field table and storage. Copies and loaded records must keep
 * the vials of their source, even when the configuration has changed in the meantime.
 */
#include "sampler/autosampler_method_config.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/configuration/memory_registry.h"
#include "host/persistence/persistent_field.h"
#include "host/configuration/registry.h"
#include "tests/support/component_fixture.h"
#include "tests/support/stored_leaf_driver.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/scratch_folder.h"

namespace {

using Record = CTavikAutoSamplerMethodConfig;

using component_test::ExpectEveryChangeSeen;
using component_test::ExpectFieldTable;
using component_test::Export;
using component_test::ExportBytes;
using component_test::ForEachCopy;
using component_test::LoadFromBuffer;
using component_test::LoadFromFile;
using component_test::Report;
using component_test::SaveToBuffer;
using component_test::SaveToFile;
using test_support::ScratchFolder;

// The name of the configuration value that the constructor reads; a wrong name here would leave
// the records with empty vials.
constexpr char kSamplerType[] = "Sampler Type";

using component_test::ExpectSameStoredValues;

// Every test runs against its own in-memory configuration, where the sampler
// type decides the transport vials a new record starts with.
class AutoSamplerMethodConfigTest : public component_test::MemoryRegistryTest {
 protected:
  // Returns nothing because ASSERT_TRUE can only be used in a void function. A failure leaves this
  // helper but does not by itself stop the calling test.
  void SetSamplerType(const std::string& text) {
    ASSERT_TRUE(m_Registry->Set(velmaris::kConfigurationKey, kSamplerType,
                                velmaris::RegistryValue::String(text)));
  }

  // Also leaves the sampler type set to the carousel, so a test that needs another type has to set
  // it after this call. The vials differ from both pairs of defaults, and tray cooling is -1 so
  // that a store reducing it to 0 or 1 would be noticed.
  Record NonDefault() {
    SetSamplerType("TAVIK Carousel");
    Record r;
    r.m_TrayCoolingTemperature = 8;
    r.m_LDFactor = 1.25f;
    r.m_LDInjectionControl = 1;
    r.m_TrayCooling = -1;
    r.m_FirstTransportVial = "C,3";
    r.m_LastTransportVial = "D,9";
    r.m_WellProcessOrder = 2;
    r.m_WashMethod = 3;
    r.m_WashVolume = 75;
    return r;
  }
};

TEST_F(AutoSamplerMethodConfigTest, TransportVialsFollowTheSamplerType) {
  struct Case {
    std::optional<std::string> sampler_type;
    const char* first;
    const char* last;
  };
  // The type has to match exactly: other case, a trailing space or a shortened name gives empty
  // vials, just as an empty or absent value does.
  const std::vector<Case> cases = {
      {"TAVIK Well Plate", "1", "4"},
      {"TAVIK Carousel", "A,1", "A,2"},
      {"tavik carousel", "", ""},
      {"TAVIK Carousel ", "", ""},
      {"TAVIK", "", ""},
      {"", "", ""},
      {std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampler_type.value_or("<no value>"));
    // Clears the type left by the case before; otherwise the case without a value would still see
    // an empty string from its predecessor.
    m_Registry->Remove(velmaris::kConfigurationKey, kSamplerType);
    if (c.sampler_type) SetSamplerType(*c.sampler_type);
    const Record r;
    EXPECT_EQ(r.m_FirstTransportVial, c.first);
    EXPECT_EQ(r.m_LastTransportVial, c.last);
    // The remaining defaults are the same whatever the sampler type is.
    EXPECT_EQ(r.m_TrayCoolingTemperature, 4);
    EXPECT_EQ(r.m_LDFactor, 0.7f);
    EXPECT_EQ(r.m_LDInjectionControl, 0);
    EXPECT_EQ(r.m_TrayCooling, 0);
    EXPECT_EQ(r.m_WellProcessOrder, 0);
    EXPECT_EQ(r.m_WashMethod, 0);
    EXPECT_EQ(r.m_WashVolume, 50);
  }
}

// A number under the same name is treated like an unknown type and does not stop the construction.
TEST_F(AutoSamplerMethodConfigTest, SamplerTypeOfAnotherKindGivesEmptyVials) {
  ASSERT_TRUE(m_Registry->Set(velmaris::kConfigurationKey, kSamplerType,
                              velmaris::RegistryValue::Dword(1)));
  const Record r;
  EXPECT_EQ(r.m_FirstTransportVial, "");
  EXPECT_EQ(r.m_LastTransportVial, "");
}

// The type is not remembered between records: two of them made around a change of the
// configuration get different vials and compare unequal.
TEST_F(AutoSamplerMethodConfigTest, EveryConstructionReadsTheConfigurationAnew) {
  SetSamplerType("TAVIK Carousel");
  const Record carousel;
  SetSamplerType("TAVIK Well Plate");
  const Record well_plate;
  EXPECT_EQ(carousel.m_FirstTransportVial, "A,1");
  EXPECT_EQ(well_plate.m_FirstTransportVial, "1");
  EXPECT_EQ(carousel == well_plate, 0);
  EXPECT_EQ(carousel != well_plate, 1);

  // A copy takes its source's vials, not the configuration's.
  const Record copied(carousel);
  EXPECT_EQ(copied.m_FirstTransportVial, "A,1");
  EXPECT_EQ(copied.m_LastTransportVial, "A,2");
}

TEST_F(AutoSamplerMethodConfigTest, CarouselDefaultReportAndExport) {
  SetSamplerType("TAVIK Carousel");
  const Record r;
  // The well process order and the wash method do not appear here or in the export.
  EXPECT_EQ(Report(r),
            (std::vector<SinkCall>{
                SinkCall::Heading("Tavik Autosampler Initial Conditions", 0),
                SinkCall::BlankLine(1, 0),
                SinkCall::Line("L.D Injection Control \tOff"),
                SinkCall::LineFloat("L.D Factor  \t%.1f", 0.7f),
                SinkCall::Line("Tray Cooling  \tOff"),
                SinkCall::LineInt("Tary Cooling Temperature (\xB0" "C)\t%d", 4),
                SinkCall::Line("First Transport Vial \tA,1"),
                SinkCall::Line("Last Transport Vial \tA,2"),
                SinkCall::LineInt("Wash Volumn\t%d", 50),
                SinkCall::BlankLine(1, 0),
            }));
  // The on/off lines are sent without their newline, which follows as a call of its own, while the
  // vial lines carry theirs in the text.
  EXPECT_EQ(Export(r),
            (std::vector<SinkCall>{
                SinkCall::Text("Tavik Autosampler Initial Conditions\n\n"),
                SinkCall::Text("L.D Injection Control \tOff"),
                SinkCall::Text("\n"),
                SinkCall::FormatFloat("L.D Factor  \t%.1f", 0.7f),
                SinkCall::Text("Tray Cooling  \tOff"),
                SinkCall::Text("\n"),
                SinkCall::FormatInt("Tary Cooling Temperature (\xB0" "C)\t%d",
                                    4),
                SinkCall::Text("First Transport Vial \tA,1\n"),
                SinkCall::Text("Last Transport Vial \tA,2\n"),
                SinkCall::FormatInt("Wash Volumn\t%d", 50),
            }));
  // The lines sent through a format end themselves in the bytes, so there is no empty line between
  // the settings.
  EXPECT_EQ(ExportBytes(r),
            "Tavik Autosampler Initial Conditions\n\n"
            "L.D Injection Control \tOff\n"
            "L.D Factor  \t0.7\n"
            "Tray Cooling  \tOff\n"
            "Tary Cooling Temperature (\xB0" "C)\t4\n"
            "First Transport Vial \tA,1\n"
            "Last Transport Vial \tA,2\n"
            "Wash Volumn\t50\n");
}

// With empty vials the labels are still printed, in both outputs, so the number of lines does not
// depend on the sampler type.
TEST_F(AutoSamplerMethodConfigTest, UnknownSamplerTypePrintsEmptyVials) {
  SetSamplerType("tavik carousel");
  const Record r;
  const std::vector<SinkCall> report = Report(r);
  ASSERT_GT(report.size(), 7u) << DescribeCalls(report);
  EXPECT_EQ(report[6], SinkCall::Line("First Transport Vial \t"));
  EXPECT_EQ(report[7], SinkCall::Line("Last Transport Vial \t"));
  const std::vector<SinkCall> exported = Export(r);
  ASSERT_GT(exported.size(), 8u) << DescribeCalls(exported);
  EXPECT_EQ(exported[7], SinkCall::Text("First Transport Vial \t\n"));
  EXPECT_EQ(exported[8], SinkCall::Text("Last Transport Vial \t\n"));
}

// The record is made first: making one reads the sampler type.
TEST_F(AutoSamplerMethodConfigTest,
       NullSinksPrintNothingAndReadNoConfiguration) {
  const Record r;
  EXPECT_EQ(component_test::NullSinkReads(r), std::vector<std::string>());
}

// Zero prints as Off and the other values tried, 2 and -1, print as On, so a test for exactly 1
// would fail here.
TEST_F(AutoSamplerMethodConfigTest, OnOffSettings) {
  struct Case {
    int value;
    const char* shown;
  };
  for (const Case& c : {Case{0, "Off"}, Case{2, "On"}, Case{-1, "On"}}) {
    SCOPED_TRACE(c.value);
    // One setting is changed at a time and the other is checked to stay Off, which would reveal
    // two settings that were mixed up.
    Record control;
    control.m_LDInjectionControl = c.value;
    const std::vector<SinkCall> control_report = Report(control);
    const std::vector<SinkCall> control_export = Export(control);
    // The sizes are checked first because the lines below index into the lists.
    ASSERT_GT(control_report.size(), 4u) << DescribeCalls(control_report);
    ASSERT_GT(control_export.size(), 1u) << DescribeCalls(control_export);
    EXPECT_EQ(control_report[2],
              SinkCall::Line(std::string("L.D Injection Control \t") + c.shown));
    EXPECT_EQ(control_export[1],
              SinkCall::Text(std::string("L.D Injection Control \t") + c.shown));
    EXPECT_EQ(control_report[4], SinkCall::Line("Tray Cooling  \tOff"));

    Record cooling;
    cooling.m_TrayCooling = c.value;
    const std::vector<SinkCall> cooling_report = Report(cooling);
    const std::vector<SinkCall> cooling_export = Export(cooling);
    // The export needs more than four calls here because the newline after the injection control
    // takes a place of its own, which puts tray cooling at index 4 in both lists.
    ASSERT_GT(cooling_report.size(), 4u) << DescribeCalls(cooling_report);
    ASSERT_GT(cooling_export.size(), 4u) << DescribeCalls(cooling_export);
    EXPECT_EQ(cooling_report[4],
              SinkCall::Line(std::string("Tray Cooling  \t") + c.shown));
    EXPECT_EQ(cooling_export[4],
              SinkCall::Text(std::string("Tray Cooling  \t") + c.shown));
    EXPECT_EQ(cooling_report[2],
              SinkCall::Line("L.D Injection Control \tOff"));
  }
}

TEST_F(AutoSamplerMethodConfigTest, EveryMemberTakesPartInComparison) {
  struct Change {
    const char* name;
    std::function<void(Record&)> apply;
    // One flag is enough here because the report and the export show the same members.
    bool printed;
  };
  const std::vector<Change> changes = {
      {"temperature", [](Record& r) { r.m_TrayCoolingTemperature = 5; }, true},
      {"L.D factor", [](Record& r) { r.m_LDFactor = 0.8f; }, true},
      {"injection control", [](Record& r) { r.m_LDInjectionControl = 1; },
       true},
      {"tray cooling", [](Record& r) { r.m_TrayCooling = 1; }, true},
      {"first vial", [](Record& r) { r.m_FirstTransportVial = "A,3"; }, true},
      {"last vial", [](Record& r) { r.m_LastTransportVial = "A,9"; }, true},
      {"well process order", [](Record& r) { r.m_WellProcessOrder = 1; },
       false},
      {"wash method", [](Record& r) { r.m_WashMethod = 1; }, false},
      {"wash volume", [](Record& r) { r.m_WashVolume = 51; }, true},
  };
  // Set before the base record is made, so the vials start as A,1 and A,2 and the changed ones
  // really differ. The default records made further down read the same type and therefore compare
  // equal to the base.
  SetSamplerType("TAVIK Carousel");
  const Record base;
  ExpectEveryChangeSeen(base, changes,
                        [&](const Change& change, const Record& changed) {
                          EXPECT_EQ(Report(base) != Report(changed),
                                    change.printed);
                          EXPECT_EQ(Export(base) != Export(changed),
                                    change.printed);
                        });
  EXPECT_EQ(base == Record(), 1);
  EXPECT_EQ(base != Record(), 0);
  // The table above is about what a print shows; whether a comparison,
  // a copy and a save see a value is driven over every stored value.
  component_test::ExpectEveryStoredValueSeen(base);
  // NonDefault is built last because it sets the sampler type itself.
  component_test::ExpectEveryStoredValueSeen(NonDefault());
}

// Comparison looks at the stored number and not at the word printed for it, so two records can
// differ although their printouts are identical.
TEST_F(AutoSamplerMethodConfigTest, OnValuesPrintAlikeButCompareUnequal) {
  Record one;
  one.m_TrayCooling = 1;
  Record two;
  two.m_TrayCooling = 2;
  EXPECT_EQ(one == two, 0);
  EXPECT_EQ(one != two, 1);
  EXPECT_EQ(Report(one), Report(two));
  EXPECT_EQ(ExportBytes(one), ExportBytes(two));
}

TEST_F(AutoSamplerMethodConfigTest, CopiesTakeEveryMember) {
  const Record source = NonDefault();
  // Targets made now start with other vials than the source holds.
  SetSamplerType("TAVIK Well Plate");
  // A copy that kept the vials from its own construction would hold 1 and 4 here instead of C,3
  // and D,9.
  ForEachCopy(source, [&](const Record& copy) {
    ExpectSameStoredValues(copy, source);
    EXPECT_EQ(copy == source, 1);
  });
  // The source must come through the copying and the change of type unaltered.
  EXPECT_EQ(source.m_FirstTransportVial, "C,3");
  EXPECT_EQ(source.m_WashVolume, 75);
}

TEST_F(AutoSamplerMethodConfigTest, CopiesLeaveTheBaseState) {
  component_test::ExpectCopiesLeaveTheBaseState<Record>();
}

TEST_F(AutoSamplerMethodConfigTest, FieldsReplaceWhateverTheListHeld) {
  Record r;
  // The numeric members have type 4 and the two vials -3. The names are the stored ones, so they
  // have to match character for character.
  const std::vector<component_test::ExpectedField> expected = {
      {"L.D Factor", &r.m_LDFactor, 4},
      {"First Transport Vial", &r.m_FirstTransportVial, -3},
      {"Last Transport Vial", &r.m_LastTransportVial, -3},
      {"Tray Cooling Temperature", &r.m_TrayCoolingTemperature, 4},
      {"Well Process Order", &r.m_WellProcessOrder, 4},
      {"Tray Cooling", &r.m_TrayCooling, 4},
      {"L.D Injection Control", &r.m_LDInjectionControl, 4},
      {"Wash Method", &r.m_WashMethod, 4},
      {"Wash Volumn", &r.m_WashVolume, 4},
  };
  // Three entries are too few for the nine fields, so the list has to grow; the list of 20 below
  // has to shrink.
  PersistentFieldList stale(3);
  stale[0]("Stale", nullptr, 99);
  ASSERT_NO_FATAL_FAILURE(ExpectFieldTable(r, stale, expected));
  ExpectFieldTable(r, PersistentFieldList(20), expected);
}

// Loaded values replace the constructor's defaults, whatever the
// configuration says when the stored form is read.
TEST_F(AutoSamplerMethodConfigTest, StoredValuesComeBackUnderAnyConfiguration) {
  // Both stored forms are written while the carousel is configured, and each is then read under a
  // different configuration.
  const Record source = NonDefault();
  Record saving = source;
  const std::vector<unsigned char> buffer = SaveToBuffer(saving);
  const ScratchFolder folder;
  const auto path = folder.File("method_config.vmm");
  // The file functions report success as a number above 0, while the buffer load returns exactly
  // 1.
  ASSERT_GT(SaveToFile(saving, path), 0) << saving.LastError().ToString();

  SetSamplerType("TAVIK Well Plate");
  // Constructed with the well plate's vials 1 and 4, which the load has to replace with C,3 and
  // D,9.
  Record from_archive;
  ASSERT_EQ(LoadFromBuffer(buffer, from_archive), 1)
      << from_archive.LastError().ToString();
  ExpectSameStoredValues(from_archive, source);

  // Without a sampler type the next record starts with empty vials, so what it holds after the
  // load can only come from the file.
  m_Registry->Remove(velmaris::kConfigurationKey, kSamplerType);
  Record from_file;
  ASSERT_GT(LoadFromFile(from_file, path), 0)
      << from_file.LastError().ToString();
  ExpectSameStoredValues(from_file, source);
  EXPECT_EQ(from_file == source, 1);
}

}  // namespace
