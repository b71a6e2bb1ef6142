#include "pump/initial_events.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/secure_archive.h"
#include "host/secure_file.h"
#include "host/text_export_record.h"
#include "pump/external_event.h"
#include "tests/support/recording_sinks.h"

namespace {

using Calls = std::vector<SinkCall>;

CVelMarisInitialEvents Changed() {
  CVelMarisInitialEvents e;
  e.InitSwitch1() = 2;
  e.InitSwitch2() = 3;
  e.InitSwitch3() = 0;
  e.InitSwitch6() = -1;
  e.InitSwitch7() = 4;
  e.InitSwitch8() = INT_MIN;
  e.m_EventsEnabled = 9;
  return e;
}

void ExpectDefaults(const CVelMarisInitialEvents& e) {
  EXPECT_EQ(e.m_EventsEnabled, 0);
  EXPECT_EQ(e.m_InitSwitch1, 1);
  EXPECT_EQ(e.m_InitSwitch2, 1);
  EXPECT_EQ(e.m_InitSwitch3, 1);
  EXPECT_EQ(e.m_InitSwitch6, 1);
  EXPECT_EQ(e.m_InitSwitch7, 1);
  EXPECT_EQ(e.m_InitSwitch8, 1);
}

TEST(InitialEventsTest, DefaultsAndCommonConstruct) {
  CVelMarisInitialEvents e;
  ExpectDefaults(e);
  e = Changed();
  e.CommonConstruct();
  ExpectDefaults(e);
}

TEST(InitialEventsTest, AccessorsReferToTheirSwitch) {
  CVelMarisInitialEvents e;
  const std::vector<std::pair<std::function<int&()>, int*>> pairs = {
      {[&]() -> int& { return e.InitSwitch1(); }, &e.m_InitSwitch1},
      {[&]() -> int& { return e.InitSwitch2(); }, &e.m_InitSwitch2},
      {[&]() -> int& { return e.InitSwitch3(); }, &e.m_InitSwitch3},
      {[&]() -> int& { return e.InitSwitch6(); }, &e.m_InitSwitch6},
      {[&]() -> int& { return e.InitSwitch7(); }, &e.m_InitSwitch7},
      {[&]() -> int& { return e.InitSwitch8(); }, &e.m_InitSwitch8},
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(&pairs[i].first(), pairs[i].second) << i;
  }
}

TEST(InitialEventsTest, CopiesKeepOutOfRangeStates) {
  const CVelMarisInitialEvents source = Changed();

  const CVelMarisInitialEvents copy(source);
  EXPECT_EQ(copy == source, 1);
  EXPECT_EQ(copy.m_InitSwitch8, INT_MIN);
  EXPECT_EQ(copy.m_EventsEnabled, 9);

  CVelMarisInitialEvents assigned;
  assigned = source;
  EXPECT_EQ(assigned == source, 1);

  CVelMarisInitialEvents viewed;
  viewed.GetViewMethod(source);
  EXPECT_EQ(viewed == source, 1);
  CVelMarisInitialEvents out;
  source.SetViewMethod(out);
  EXPECT_EQ(out == source, 1);
}

TEST(InitialEventsTest, EveryMemberTakesPartInComparison) {
  using Change = std::function<void(CVelMarisInitialEvents&)>;
  const std::vector<std::pair<const char*, Change>> changes = {
      {"EventsEnabled", [](auto& e) { e.m_EventsEnabled = 1; }},
      {"Switch1", [](auto& e) { e.InitSwitch1() = 2; }},
      {"Switch2", [](auto& e) { e.InitSwitch2() = 2; }},
      {"Switch3", [](auto& e) { e.InitSwitch3() = 2; }},
      {"Switch6", [](auto& e) { e.InitSwitch6() = 2; }},
      {"Switch7", [](auto& e) { e.InitSwitch7() = 2; }},
      {"Switch8", [](auto& e) { e.InitSwitch8() = 2; }},
      // Both show "No Change", yet they are different states.
      {"Switch1 0 vs 4", [](auto& e) { e.InitSwitch1() = 4; }},
  };
  CVelMarisInitialEvents base;
  base.InitSwitch1() = 0;
  for (const auto& [name, change] : changes) {
    CVelMarisInitialEvents other = base;
    EXPECT_EQ(base == other, 1) << name;
    EXPECT_EQ(base != other, 0) << name;
    change(other);
    EXPECT_EQ(base == other, 0) << name;
    EXPECT_EQ(base != other, 1) << name;
  }
}

TEST(InitialEventsTest, EventsEnabledIsComparedButNeverPrinted) {
  CVelMarisInitialEvents off;
  CVelMarisInitialEvents on;
  on.m_EventsEnabled = 1;
  EXPECT_EQ(off == on, 0);
  EXPECT_EQ(off != on, 1);
  RecordingReportPrinter off_report;
  RecordingReportPrinter on_report;
  off.Print(&off_report);
  on.Print(&on_report);
  EXPECT_EQ(off_report.Calls(), on_report.Calls());
  TextExportRecord off_export;
  TextExportRecord on_export;
  off.Print(&off_export);
  on.Print(&on_export);
  EXPECT_EQ(off_export.Text(), on_export.Text());
}

TEST(InitialEventsTest, SwitchStateTexts) {
  const struct {
    int state;
    const char* text;
  } cases[] = {{1, "On"},        {2, "Off"},       {3, "Pulse"},
               {0, "No Change"}, {4, "No Change"}, {-1, "No Change"},
               {INT_MIN, "No Change"}, {INT_MAX, "No Change"}};
  CVelMarisInitialEvents e;
  for (const auto& tc : cases) {
    std::string text = "left over";
    e.GetOutputSwitchString(tc.state, text);
    EXPECT_EQ(text, tc.text) << tc.state;
  }
}

TEST(InitialEventsTest, FieldTableIsTheStoredLayout) {
  CVelMarisInitialEvents e;
  PersistentFieldList fields(2);
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  e.Fields(fields, handler);
  EXPECT_EQ(handler, nullptr);
  const struct {
    const char* name;
    void* address;
  } expected[] = {
      {"Events Enabled", &e.m_EventsEnabled},
      {"Initial Switch1", &e.m_InitSwitch1},
      {"Initial Switch2", &e.m_InitSwitch2},
      {"Initial Switch3", &e.m_InitSwitch3},
      {"Initial Switch6", &e.m_InitSwitch6},
      {"Initial Switch7", &e.m_InitSwitch7},
      {"Initial Switch8", &e.m_InitSwitch8},
  };
  ASSERT_EQ(fields.size(), 7u);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Name(), expected[i].name) << i;
    EXPECT_EQ(fields[i].Address(), expected[i].address) << i;
    EXPECT_EQ(fields[i].TypeCode(), 4) << i;
  }
}

TEST(InitialEventsTest, DefaultPrints) {
  CVelMarisInitialEvents e;
  RecordingReportPrinter printer;
  e.Print(&printer);
  EXPECT_EQ(printer.Calls(), (Calls{
                                 SinkCall::Heading("Initial Events"),
                                 SinkCall::BlankLine(1),
                                 SinkCall::Line("Switch 1\tOn"),
                                 SinkCall::Line("Switch 2\tOn"),
                                 SinkCall::Line("Switch 3\tOn"),
                                 SinkCall::Line("Switch 6\tOn"),
                                 SinkCall::Line("Switch 7\tOn"),
                                 SinkCall::Line("Switch 8\tOn"),
                                 SinkCall::BlankLine(1),
                             }))
      << DescribeCalls(printer.Calls());

  RecordingExportRecord calls;
  e.Print(&calls);
  Calls want = {SinkCall::Text("Initial Events"), SinkCall::Text("\n\n")};
  for (const char* digit : {"1", "2", "3", "6", "7", "8"}) {
    want.push_back(SinkCall::Text(std::string("Switch ") + digit + "\tOn"));
    want.push_back(SinkCall::Text("\n"));
  }
  EXPECT_EQ(calls.Calls(), want) << DescribeCalls(calls.Calls());
}

TEST(InitialEventsTest, PrintsShowEachSwitchState) {
  // Events disabled or not, all six switches are listed.
  CVelMarisInitialEvents e = Changed();
  TextExportRecord record;
  e.Print(&record);
  EXPECT_EQ(record.Text(),
            "Initial Events\n\n"
            "Switch 1\tOff\n"
            "Switch 2\tPulse\n"
            "Switch 3\tNo Change\n"
            "Switch 6\tNo Change\n"
            "Switch 7\tNo Change\n"
            "Switch 8\tNo Change\n");

  e.InitSwitch6() = 1;
  RecordingReportPrinter printer;
  e.Print(&printer);
  ASSERT_EQ(printer.Calls().size(), 9u);
  EXPECT_EQ(printer.Calls()[5], SinkCall::Line("Switch 6\tOn"));
}

TEST(InitialEventsTest, NullSinksPrintNothing) {
  CVelMarisInitialEvents e;
  e.Print(static_cast<ReportPrinter*>(nullptr));
  e.Print(static_cast<ExportRecord*>(nullptr));
}

TEST(InitialEventsTest, StoredAndLoadedWithEveryState) {
  CVelMarisInitialEvents source = Changed();

  std::vector<unsigned char> buffer;
  SecureArchive out(buffer, kModeSave);
  ASSERT_EQ(source.Archive(out), 1) << source.LastError().ToString();
  CVelMarisInitialEvents from_buffer;
  SecureArchive in(buffer, kModeLoad);
  ASSERT_EQ(from_buffer.Archive(in), 1) << from_buffer.LastError().ToString();
  EXPECT_EQ(from_buffer == source, 1);

  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "initial_events_test.vmm";
  {
    SecureFile file;
    ASSERT_NE(file.Open(path.string().c_str(), SecureFile::kOpenWrite,
                        nullptr),
              0);
    ASSERT_GT(source.Archive(&file, kModeSave), 0)
        << source.LastError().ToString();
  }
  CVelMarisInitialEvents from_file;
  {
    SecureFile file;
    ASSERT_NE(
        file.Open(path.string().c_str(), SecureFile::kOpenRead, nullptr), 0)
        << file.LastError().ToString();
    ASSERT_GT(from_file.Archive(&file, kModeLoad), 0)
        << from_file.LastError().ToString();
  }
  std::filesystem::remove(path);
  EXPECT_EQ(from_file == source, 1);
  EXPECT_EQ(from_file.m_EventsEnabled, 9);
  EXPECT_EQ(from_file.m_InitSwitch6, -1);
  EXPECT_EQ(from_file.m_InitSwitch8, INT_MIN);
}

TEST(InitialEventsTest, AssignmentLeavesTheBaseState) {
  std::vector<unsigned char> garbage = {0xFF, 0xFF, 0xFF, 0x7F};
  CVelMarisInitialEvents failed;
  SecureArchive in(garbage, kModeLoad);
  failed.Archive(in);
  ASSERT_TRUE(failed.LastError().IsSet());

  CVelMarisInitialEvents fresh;
  fresh = failed;
  EXPECT_FALSE(fresh.LastError().IsSet());
  const CVelMarisInitialEvents copy(failed);
  EXPECT_FALSE(copy.LastError().IsSet());
  failed = CVelMarisInitialEvents();
  EXPECT_TRUE(failed.LastError().IsSet());
}

TEST(ExternalEventTest, HasAnEmptyFieldTable) {
  CVelMarisExternalEvent event;
  PersistentFieldList fields(3);
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  event.Fields(fields, handler);
  EXPECT_TRUE(fields.empty());
}

}  // namespace
