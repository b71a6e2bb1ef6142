/*
 * Checks CVelMarisInitialEvents, which holds an enable flag and the start states of switches 1, 2,
 * 3, 6, 7 and 8. States are plain integers: copying, comparing and storing keep them exactly, and
 * only printing turns them into text through a small mapping with a fallback. Changed() supplies
 * states inside and outside the named range, and the tests follow them through assignment, both
 * print sinks and both kinds of store. The flag takes part in all of this except printing. A final
 * test covers the field table of CVelMarisExternalEvent.
 */
#include "pump/initial_events.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "host/report/text_export_record.h"
#include "pump/external_event.h"
#include "tests/support/component_fixture.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/stored_leaf_driver.h"

namespace {

using Calls = std::vector<SinkCall>;
using component_test::ExpectEveryChangeSeen;
using component_test::ExpectEveryStoredValueSeen;
using component_test::ExpectFieldTable;
using component_test::ForEachCopy;
using component_test::MemberChange;
using component_test::SaveAndLoad;
using component_test::Store;

CVelMarisInitialEvents Changed() {
  // Only 2 and 3 are states with a text of their own; 0, -1, 4 and INT_MIN are not, and have to
  // survive unchanged. None of the values equals the default of its member.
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
  // Moves the seven members away from their defaults first, so CommonConstruct() has to reset them
  // itself and cannot pass on what the constructor left.
  e = Changed();
  e.CommonConstruct();
  ExpectDefaults(e);
}

TEST(InitialEventsTest, AccessorsReferToTheirSwitch) {
  CVelMarisInitialEvents e;
  // Addresses are compared because all six switches start at 1, so crossed accessors would still
  // return equal values. The explicit int& return type matters: without it a lambda would return a
  // copy, and there would be no member address to compare.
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
  ForEachCopy(source, [&](const CVelMarisInitialEvents& copy) {
    EXPECT_EQ(copy == source, 1);
    // Reads the members directly, so a clamp applied equally to source and copy cannot hide behind
    // an equal comparison.
    EXPECT_EQ(copy.m_InitSwitch8, INT_MIN);
    EXPECT_EQ(copy.m_EventsEnabled, 9);
  });
}

TEST(InitialEventsTest, EveryMemberTakesPartInComparison) {
  CVelMarisInitialEvents base;
  // Starts switch 1 at 0 so that the change to 4 below moves between two states with the same
  // text. Comparison must therefore use the integers and not the printed strings.
  base.InitSwitch1() = 0;
  ExpectEveryStoredValueSeen(base);
  ExpectEveryStoredValueSeen(Changed());
  // Both show "No Change", yet they are different states.
  const std::vector<MemberChange<CVelMarisInitialEvents>> changes = {
      {"Switch1 0 vs 4", [](auto& e) { e.InitSwitch1() = 4; }},
  };
  ExpectEveryChangeSeen(base, changes);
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
  // Repeats the check on the export side, which has its own Print overload and could differ from
  // the report.
  velmaris::TextExportRecord off_export;
  velmaris::TextExportRecord on_export;
  off.Print(&off_export);
  on.Print(&on_export);
  EXPECT_EQ(off_export.Text(), on_export.Text());
}

TEST(InitialEventsTest, SwitchStateTexts) {
  // 0 and 4 lie directly beside the named range 1 to 3, and the INT limits would expose a table
  // lookup without a range check.
  const struct {
    int state;
    const char* text;
  } cases[] = {{1, "On"},        {2, "Off"},       {3, "Pulse"},
               {0, "No Change"}, {4, "No Change"}, {-1, "No Change"},
               {INT_MIN, "No Change"}, {INT_MAX, "No Change"}};
  CVelMarisInitialEvents e;
  for (const auto& tc : cases) {
    // Filled beforehand to show that the text is replaced rather than appended to, also in the
    // fallback case.
    std::string text = "left over";
    e.GetOutputSwitchString(tc.state, text);
    EXPECT_EQ(text, tc.text) << tc.state;
  }
}

TEST(InitialEventsTest, FieldTableIsTheStoredLayout) {
  CVelMarisInitialEvents e;
  // The list passed in has two rows while seven are expected, so the table must take its size from
  // the class and not from the caller.
  ExpectFieldTable(e, PersistentFieldList(2),
                   {
                       {"Events Enabled", &e.m_EventsEnabled, 4},
                       {"Initial Switch1", &e.m_InitSwitch1, 4},
                       {"Initial Switch2", &e.m_InitSwitch2, 4},
                       {"Initial Switch3", &e.m_InitSwitch3, 4},
                       {"Initial Switch6", &e.m_InitSwitch6, 4},
                       {"Initial Switch7", &e.m_InitSwitch7, 4},
                       {"Initial Switch8", &e.m_InitSwitch8, 4},
                   });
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
  // The title and its blank line are two separate writes here, whereas the initial conditions
  // export sends them as one.
  Calls want = {SinkCall::Text("Initial Events"), SinkCall::Text("\n\n")};
  for (const char* digit : {"1", "2", "3", "6", "7", "8"}) {
    want.push_back(SinkCall::Text(std::string("Switch ") + digit + "\tOn"));
    want.push_back(SinkCall::Text("\n"));
  }
  EXPECT_EQ(calls.Calls(), want) << DescribeCalls(calls.Calls());
}

// Switch 1 holds 2 and prints Off, switch 2 holds 3 and prints Pulse; the other four hold 0, -1, 4
// and INT_MIN and share the fallback text.
TEST(InitialEventsTest, PrintsShowEachSwitchState) {
  // Events disabled or not, all six switches are listed.
  CVelMarisInitialEvents e = Changed();
  velmaris::TextExportRecord record;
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
  // Nine calls are the heading, a blank, six switches and a closing blank. The switches begin at
  // index 2 and there is no 4 or 5, so switch 6 is at index 5.
  ASSERT_EQ(printer.Calls().size(), 9u);
  EXPECT_EQ(printer.Calls()[5], SinkCall::Line("Switch 6\tOn"));
}

TEST(InitialEventsTest, NullSinksPrintNothingAndReadNoConfiguration) {
  EXPECT_EQ(component_test::NullSinkReads(CVelMarisInitialEvents()),
            std::vector<std::string>());
}

TEST(InitialEventsTest, StoredAndLoadedWithEveryState) {
  CVelMarisInitialEvents source = Changed();

  CVelMarisInitialEvents from_buffer;
  ASSERT_TRUE(SaveAndLoad(Store::kArchive, source, from_buffer));
  EXPECT_EQ(from_buffer == source, 1);

  // A fresh target keeps the file round trip from passing on values that the archive round trip
  // already loaded.
  CVelMarisInitialEvents from_file;
  ASSERT_TRUE(SaveAndLoad(Store::kFile, source, from_file));
  EXPECT_EQ(from_file == source, 1);
  EXPECT_EQ(from_file.m_EventsEnabled, 9);
  EXPECT_EQ(from_file.m_InitSwitch6, -1);
  EXPECT_EQ(from_file.m_InitSwitch8, INT_MIN);
}

TEST(InitialEventsTest, AssignmentLeavesTheBaseState) {
  component_test::ExpectCopiesLeaveTheBaseState<CVelMarisInitialEvents>();
}

TEST(ExternalEventTest, HasAnEmptyFieldTable) {
  CVelMarisExternalEvent event;
  // Three rows go in and none may come out: a class without stored fields has to empty the list,
  // not leave it as it was.
  ExpectFieldTable(event, PersistentFieldList(3), {});
}

}  // namespace
