/*
 * Checks how CVelMarisInitialConditions behaves: its defaults, the effective channel shares,
 * comparison and copying, the stored field layout, and its printed report and export. The fixture
 * supplies an in-memory registry, and its two setters write the gradient type and CRP value that a
 * print looks up. Prints go either to recording sinks, where the sequence of calls is compared, or
 * to the real text printer and export record, where the finished text is compared. Changed() feeds
 * the copy, comparison and storage tests with values that differ from a fresh object, so a member
 * that is dropped on the way shows up.
 */
#include "pump/initial_conditions.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/configuration/memory_registry.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "tests/support/component_fixture.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/stored_leaf_driver.h"

namespace {

using Calls = std::vector<SinkCall>;
using component_test::Export;
using component_test::ExpectEveryStoredValueSeen;
using component_test::ExpectFieldTable;
using component_test::ForEachCopy;
using component_test::Report;
using component_test::SaveAndLoad;
using component_test::Store;

// Every test starts from an empty configuration of its own.
class InitialConditionsTest : public component_test::MemoryRegistryTest {
 protected:
  // The type is a DWORD directly under the configuration key, whereas the CRP value sits one level
  // down in Column. Prints look it up again, so a test may call this between two prints of the
  // same object.
  void SetGradientType(int type) {
    m_Registry->Set(
        velmaris::kConfigurationKey, "Gradient",
        velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(type)));
  }
  // CRP is stored as text rather than as a number, which lets a test store something unparsable or
  // a magnitude that no float can hold.
  void SetCrp(const std::string& text) {
    m_Registry->Set(std::string(velmaris::kConfigurationKey) + "\\Column",
                    "CRP", velmaris::RegistryValue::String(text));
  }
};

// Every member away from its default, names with bytes a formatter would
// otherwise interpret.
CVelMarisInitialConditions Changed() {
  CVelMarisInitialConditions c;
  c.m_FlowRate = 1.25f;
  c.m_RunTime = 42.5f;
  c.m_PumpDComp = 4;
  c.m_PumpCComp = 3;
  c.m_PumpBComp = 2;
  // Negative shares here and the 250 percent further down are outside any sensible range on
  // purpose: copying and storing must carry raw values without clamping them.
  c.m_PumpAComp = -7;
  c.m_SolventA = "50% MeOH\t%s %d";
  c.m_SolventB = "Water";
  // Empty is a real value here. Loading into a fresh object has to replace "Solvent C" with it, so
  // a load that skipped empty texts would be noticed.
  c.m_SolventC = "";
  // A lone byte above 0x7F is not valid UTF-8, so names have to travel as raw bytes.
  c.m_SolventD = "ACN \xB5";
  c.m_PumpBStatus = 1;
  c.m_PumpCStatus = -1;
  c.m_PumpDStatus = 7;
  c.m_HighPressure = 6000;
  c.m_LowPressure = 12;
  c.m_HoldGradientActive = 1;
  c.m_FlowReducePercent = 250;
  c.m_FlowReduce = 2;
  return c;
}

// PercentB, PercentC and PercentD give the stored share while the channel's status is set and 0
// otherwise; PercentA is 100 minus those three results.
TEST_F(InitialConditionsTest, DefaultsAndEffectiveShares) {
  CVelMarisInitialConditions c;
  // The literal needs its f suffix: 0.3 as a double is a different number from 0.3f, and EXPECT_EQ
  // compares exactly.
  EXPECT_EQ(c.m_FlowRate, 0.3f);
  EXPECT_EQ(c.m_RunTime, 1.0f);
  EXPECT_EQ(c.m_PumpAComp, 100);
  EXPECT_EQ(c.m_PumpBComp, 0);
  EXPECT_EQ(c.m_PumpCComp, 0);
  EXPECT_EQ(c.m_PumpDComp, 0);
  EXPECT_EQ(c.m_SolventA, "Solvent A");
  EXPECT_EQ(c.m_SolventB, "Solvent B");
  EXPECT_EQ(c.m_SolventC, "Solvent C");
  EXPECT_EQ(c.m_SolventD, "Solvent D");
  EXPECT_EQ(c.m_PumpBStatus, 0);
  EXPECT_EQ(c.m_PumpCStatus, 0);
  EXPECT_EQ(c.m_PumpDStatus, 0);
  EXPECT_EQ(c.m_HighPressure, 4000);
  EXPECT_EQ(c.m_LowPressure, 0);
  EXPECT_EQ(c.m_HoldGradientActive, 0);
  EXPECT_EQ(c.m_FlowReducePercent, 100);
  EXPECT_EQ(c.m_FlowReduce, 0);
  EXPECT_EQ(c.PercentA(), 100);
  EXPECT_EQ(c.PercentB(), 0);
  EXPECT_EQ(c.PercentC(), 0);
  EXPECT_EQ(c.PercentD(), 0);

  // A share counts only while its channel is in use.
  c.m_PumpBComp = 40;
  EXPECT_EQ(c.PercentB(), 0);
  EXPECT_EQ(c.PercentA(), 100);

  // B and D in use with 60 and 50, C off: the remainder is not clamped.
  c.m_PumpBComp = 60;
  c.m_PumpBStatus = 1;
  c.m_PumpCComp = 30;
  c.m_PumpDComp = 50;
  c.m_PumpDStatus = 1;
  EXPECT_EQ(c.PercentB(), 60);
  EXPECT_EQ(c.PercentC(), 0);
  EXPECT_EQ(c.PercentD(), 50);
  // 100 - 60 - 50 = -10. The 30 stored for C does not count, because its status is still 0.
  EXPECT_EQ(c.PercentA(), -10);

  // A's own share is never read.
  c.m_PumpAComp = 5;
  EXPECT_EQ(c.PercentA(), -10);

  // Nonsense shares from a damaged method wrap instead of overflowing.
  c.m_PumpBComp = std::numeric_limits<int>::min();
  c.m_PumpDComp = 0;
  // 100 - (-2^31) is 2^31 + 100, which modulo 2^32 is -2^31 + 100. Plain signed subtraction would
  // be undefined behaviour here, so the arithmetic has to wrap explicitly. D is still in use but
  // was set to 0, so B alone decides the result.
  EXPECT_EQ(c.PercentA(), std::numeric_limits<int>::min() + 100);
}

TEST_F(InitialConditionsTest, CopyAndAssignmentCarryEveryMember) {
  const CVelMarisInitialConditions source = Changed();
  // Guards the checks below: if the source equalled a default object, a copy that carried nothing
  // could still compare equal.
  ASSERT_EQ(CVelMarisInitialConditions() == source, 0);
  ForEachCopy(source, [&](const CVelMarisInitialConditions& copy) {
    EXPECT_EQ(copy == source, 1);
    // Reads one member directly, so the test does not rest on operator== alone.
    EXPECT_EQ(copy.m_SolventA, source.m_SolventA);
  });
}

// Each stored value by its last bit, a text by case or a trailing blank:
// both comparisons see it, and copies and saves keep it.
TEST_F(InitialConditionsTest, EveryMemberTakesPartInComparison) {
  const CVelMarisInitialConditions base;
  EXPECT_EQ(base == CVelMarisInitialConditions(), 1);
  EXPECT_EQ(base != CVelMarisInitialConditions(), 0);
  ExpectEveryStoredValueSeen(base);
  // The second round starts from negative numbers, an empty name and non-ASCII text, so a member
  // has to be noticed whatever it currently holds.
  ExpectEveryStoredValueSeen(Changed());
}

// Matching addresses as well as names catches two members of the same type being swapped, which a
// check of names and sizes would miss. The numbers carry size 4 and the four texts carry -3. Some
// names differ from their members, for example "Hold Gradient Flow Reduce %" for
// m_FlowReducePercent, and row order counts too.
TEST_F(InitialConditionsTest, FieldTableIsTheStoredLayout) {
  CVelMarisInitialConditions c;
  // A longer table is cut to the class's.
  ExpectFieldTable(c, PersistentFieldList(25),
                   {
                       {"FlowRate", &c.m_FlowRate, 4},
                       {"RunTime", &c.m_RunTime, 4},
                       {"PumpAComp", &c.m_PumpAComp, 4},
                       {"PumpBComp", &c.m_PumpBComp, 4},
                       {"PumpCComp", &c.m_PumpCComp, 4},
                       {"PumpDComp", &c.m_PumpDComp, 4},
                       {"SolventA", &c.m_SolventA, -3},
                       {"SolventB", &c.m_SolventB, -3},
                       {"SolventC", &c.m_SolventC, -3},
                       {"SolventD", &c.m_SolventD, -3},
                       {"PumpBStatus", &c.m_PumpBStatus, 4},
                       {"PumpCStatus", &c.m_PumpCStatus, 4},
                       {"PumpDStatus", &c.m_PumpDStatus, 4},
                       {"HighPressure", &c.m_HighPressure, 4},
                       {"LowPressure", &c.m_LowPressure, 4},
                       {"Hold Gradient Active", &c.m_HoldGradientActive, 4},
                       {"Hold Gradient Flow Reduce %", &c.m_FlowReducePercent,
                        4},
                       {"Flow Reduce", &c.m_FlowReduce, 4},
                   });
}

TEST_F(InitialConditionsTest, DefaultReportCallByCall) {
  // Nothing configured: the gradient type defaults to four channels and the
  // CRP value to 1.0.
  CVelMarisInitialConditions c;
  // Numeric lines are recorded as format and value separately, so the format string itself is
  // compared here, not its result. Channel lines arrive as finished text, with the share padded to
  // three places.
  EXPECT_EQ(Report(c),
            (Calls{
                SinkCall::Heading("VelMaris HPLC Pump Initial Conditions"),
                SinkCall::BlankLine(1),
                SinkCall::Line("Solvents"),
                SinkCall::Line("   A%\t100  Solvent A"),
                SinkCall::Line("   B%\t  0  Solvent B"),
                SinkCall::Line("   C%\t  0  Solvent C"),
                SinkCall::Line("   D%\t  0  Solvent D"),
                SinkCall::BlankLine(1),
                SinkCall::LineFloat("Flow (ml/min)\t%.03f", 0.3f),
                SinkCall::LineFloat("Stop Time (mins)\t%.01f", 1.0f),
                SinkCall::LineFloat("CRP value\t%.03f", 1.0f),
                SinkCall::LineInt("High Pressure (psi)\t%d", 4000),
                SinkCall::LineInt("Low Pressure (psi)\t%d", 0),
                SinkCall::BlankLine(1),
            }));
}

TEST_F(InitialConditionsTest, DefaultExportBytes) {
  CVelMarisInitialConditions c;
  velmaris::TextExportRecord record;
  c.Print(&record);
  EXPECT_EQ(record.Text(),
            "VelMaris HPLC Pump Initial Conditions\n\n"
            "A%\t\t\t\t\t\t100\t(Solvent A)\n"
            "B%\t\t\t\t\t\t0\t(Solvent B)\n"
            "C%\t\t\t\t\t\t0\t(Solvent C)\n"
            "D%\t\t\t\t\t\t0\t(Solvent D)\n"
            "Flow (ml/min)\t0.300\n"
            "Stop Time (mins)\t1.0\n"
            "CRP value\t1.000\n"
            "High Pressure (psi)\t4000\n"
            "Low Pressure (psi)\t0\n");

  // The text alone cannot show how it was put together. The formatted calls carry no newline
  // although the text above has one after each number, so the record adds it; plain text writes
  // get none, which is why the channel lines are followed by a separate "\n".
  RecordingExportRecord calls;
  c.Print(&calls);
  EXPECT_EQ(calls.Calls(),
            (Calls{
                SinkCall::Text("VelMaris HPLC Pump Initial Conditions\n\n"),
                SinkCall::Text("A%\t\t\t\t\t\t100\t(Solvent A)"),
                SinkCall::Text("\n"),
                SinkCall::Text("B%\t\t\t\t\t\t0\t(Solvent B)"),
                SinkCall::Text("\n"),
                SinkCall::Text("C%\t\t\t\t\t\t0\t(Solvent C)"),
                SinkCall::Text("\n"),
                SinkCall::Text("D%\t\t\t\t\t\t0\t(Solvent D)"),
                SinkCall::Text("\n"),
                SinkCall::FormatFloat("Flow (ml/min)\t%.03f", 0.3f),
                SinkCall::FormatFloat("Stop Time (mins)\t%.01f", 1.0f),
                SinkCall::FormatFloat("CRP value\t%.03f", 1.0f),
                SinkCall::FormatInt("High Pressure (psi)\t%d", 4000),
                SinkCall::FormatInt("Low Pressure (psi)\t%d", 0),
            }))
      << DescribeCalls(calls.Calls());
}

// What a user sees: the section through the text printer, aligned at the
// tabs, with a solvent name that a formatter would misread and the
// hold-gradient lines of flow reduce.
TEST_F(InitialConditionsTest, ReportAsText) {
  SetGradientType(2);
  SetCrp("1.25");
  CVelMarisInitialConditions c;
  // Used as a format string, this would read arguments that were never passed, and %n would even
  // write through one of them.
  c.m_SolventB = "%s%n%x";
  c.m_FlowReduce = 1;
  c.m_FlowReducePercent = 60;
  std::ostringstream out;
  {
    // The inner scope destroys the printer before the stream is read, so anything it writes out at
    // its end is included.
    velmaris::TextReportPrinter printer(out);
    c.Print(&printer);
  }
  // Gradient type 2 leaves only the A and B lines. Values start at column 21, which is the 19
  // characters of "High Pressure (psi)" plus two spaces. The reduce line contains no tab, so it
  // keeps its own run of spaces and does not widen the column.
  EXPECT_EQ(out.str(),
            "VelMaris HPLC Pump Initial Conditions\n"
            "=====================================\n"
            "\n"
            "Solvents\n"
            "   A%                100  Solvent A\n"
            "   B%                  0  %s%n%x\n"
            "\n"
            "Flow (ml/min)        0.300\n"
            "Stop Time (mins)     1.0\n"
            "CRP value            1.250\n"
            "High Pressure (psi)  4000\n"
            "Low Pressure (psi)   0\n"
            "Hold Gradient Active on\n"
            " Reduce flow rate at (%)                        60\n"
            "\n");
}

// The channel lines of a print: the calls between the heading and the flow
// line that name a channel.
Calls ChannelCalls(const Calls& calls) {
  Calls out;
  for (const SinkCall& call : calls) {
    // Numeric lines also contain '%' in their formats, but they are recorded under other
    // operations and fall out here. The flow reduce line is plain text with "(%)" in it, so it has
    // to be excluded by name.
    if ((call.op == "PrintLine" || call.op == "WriteText") &&
        call.text.find('%') != std::string::npos &&
        call.text.find("Reduce") == std::string::npos) {
      out.push_back(call);
    }
  }
  return out;
}

TEST_F(InitialConditionsTest, GradientTypeChoosesChannelLines) {
  // Stored shares are printed, whatever the channel status says; names are
  // printed as they stand.
  CVelMarisInitialConditions c;
  // With no channel in use PercentA() would give 100, so a printed 7 proves that the stored share
  // is shown.
  c.m_PumpAComp = 7;
  c.m_PumpBComp = 40;
  c.m_PumpCComp = 123;
  c.m_PumpDComp = -5;
  c.m_SolventA = "50%\tMeOH %s %d %%";
  c.m_SolventB = "Water";
  c.m_SolventC = "THF";
  c.m_SolventD = "ACN";

  // The report pads shares to three places, so -5 becomes " -5"; the export writes them unpadded
  // and puts the name in brackets. The "%%" must stay two signs, since a name is never a format.
  const std::vector<std::string> report_lines = {
      "   A%\t  7  50%\tMeOH %s %d %%",
      "   B%\t 40  Water",
      "   C%\t123  THF",
      "   D%\t -5  ACN",
  };
  const std::vector<std::string> export_lines = {
      "A%\t\t\t\t\t\t7\t(50%\tMeOH %s %d %%)",
      "B%\t\t\t\t\t\t40\t(Water)",
      "C%\t\t\t\t\t\t123\t(THF)",
      "D%\t\t\t\t\t\t-5\t(ACN)",
  };
  // Types 1 to 4 are the number of channels shown, starting with A. A stored value outside that
  // range gives one channel, unlike a missing value, which gives four.
  const struct {
    int type;
    std::size_t channels;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 1}, {7, 1}};
  for (const auto& tc : cases) {
    SetGradientType(tc.type);
    Calls want_report;
    Calls want_export;
    for (std::size_t i = 0; i < tc.channels; ++i) {
      want_report.push_back(SinkCall::Line(report_lines[i]));
      want_export.push_back(SinkCall::Text(export_lines[i]));
    }
    EXPECT_EQ(ChannelCalls(Report(c)), want_report) << "type " << tc.type;
    EXPECT_EQ(ChannelCalls(Export(c)), want_export) << "type " << tc.type;
  }
}

TEST_F(InitialConditionsTest, HoldGradientLines) {
  // The lead text is 25 characters and 23 spaces follow, so the percentage starts at column 48
  // without the help of a tab.
  const std::string reduce =
      " Reduce flow rate at (%) " + std::string(23, ' ') + "75";
  // Any nonzero value counts as set, negative ones included. Flow reduce prints both lines even
  // when hold is off, while hold alone prints only the first. In the export the first line carries
  // a newline only when the second follows it.
  const struct {
    int flow_reduce;
    int hold_active;
    Calls report;
    Calls record;
  } cases[] = {
      {0, 0, {}, {}},
      {0, 1,
       {SinkCall::Line("Hold Gradient Active on")},
       {SinkCall::Text("Hold Gradient Active on")}},
      {1, 0,
       {SinkCall::Line("Hold Gradient Active on"), SinkCall::Line(reduce)},
       {SinkCall::Text("Hold Gradient Active on\n"), SinkCall::Text(reduce)}},
      {-3, 5,
       {SinkCall::Line("Hold Gradient Active on"), SinkCall::Line(reduce)},
       {SinkCall::Text("Hold Gradient Active on\n"), SinkCall::Text(reduce)}},
  };
  for (const auto& tc : cases) {
    CVelMarisInitialConditions c;
    c.m_FlowReduce = tc.flow_reduce;
    c.m_HoldGradientActive = tc.hold_active;
    c.m_FlowReducePercent = 75;

    // The block follows the low-pressure line; the report closes with a
    // blank line after it, the export ends with it.
    Calls report = Report(c);
    ASSERT_GE(report.size(), 14u);
    EXPECT_EQ(report.back(), SinkCall::BlankLine(1));
    // The 13 calls before the block are the heading, a blank, "Solvents", four channels, a blank
    // and five value lines. The four channels depend on no gradient type being configured, so
    // setting one here would shift the index.
    Calls report_block(report.begin() + 13, report.end() - 1);
    EXPECT_EQ(report_block, tc.report)
        << tc.flow_reduce << "/" << tc.hold_active << "\n"
        << DescribeCalls(report);

    Calls record = Export(c);
    ASSERT_GE(record.size(), 14u);
    // The 14 calls before the block are the title, four channels with a newline call each, and
    // five value lines. The size assertion above keeps this iterator inside the list.
    Calls record_block(record.begin() + 14, record.end());
    EXPECT_EQ(record_block, tc.record)
        << tc.flow_reduce << "/" << tc.hold_active << "\n"
        << DescribeCalls(record);
  }
}

TEST_F(InitialConditionsTest, CrpComesFromTheConfigurationAtEveryPrint) {
  CVelMarisInitialConditions c;
  // Finds the value by its format text rather than by position. The 0.0f returned on a miss equals
  // none of the values expected below, so those comparisons fail as well.
  auto crp_of = [&](const Calls& calls) {
    for (const SinkCall& call : calls) {
      if (call.text == "CRP value\t%.03f") return call.float_value;
    }
    ADD_FAILURE() << "no CRP line";
    return 0.0f;
  };

  SetCrp("1.25");
  EXPECT_EQ(crp_of(Report(c)), 1.25f);
  EXPECT_EQ(crp_of(Export(c)), 1.25f);

  // Read anew: a changed value shows at the next print, converted to float.
  SetCrp("0.1");
  EXPECT_EQ(crp_of(Report(c)), 0.1f);
  EXPECT_EQ(crp_of(Export(c)), 0.1f);

  // Beyond the float range it becomes infinity rather than undefined.
  SetCrp("1e300");
  EXPECT_EQ(crp_of(Export(c)), std::numeric_limits<float>::infinity());
  SetCrp("-1e300");
  EXPECT_EQ(crp_of(Report(c)), -std::numeric_limits<float>::infinity());

  // A stored text that is no number counts as absent; the backend keeps the
  // reason for tools.
  SetCrp("one point two");
  EXPECT_EQ(crp_of(Report(c)), 1.0f);
  EXPECT_NE(m_Registry->LastError(), "");
  EXPECT_EQ(crp_of(Export(c)), 1.0f);

  m_Registry->Remove(std::string(velmaris::kConfigurationKey) + "\\Column",
                     "CRP");
  EXPECT_EQ(crp_of(Export(c)), 1.0f);
}

// An empty list of reads means the null check has to come before the lookups of gradient type and
// CRP.
TEST_F(InitialConditionsTest, NullSinksPrintNothingAndReadNoConfiguration) {
  EXPECT_EQ(component_test::NullSinkReads(CVelMarisInitialConditions()),
            std::vector<std::string>());
}

TEST_F(InitialConditionsTest, PrintsChangeNothing) {
  // Four channels, together with the flow reduce set in Changed(), take the print through its
  // channel lines and both hold gradient lines.
  SetGradientType(4);
  CVelMarisInitialConditions c = Changed();
  const CVelMarisInitialConditions before = c;
  Report(c);
  Export(c);
  EXPECT_EQ(c == before, 1);
}

TEST_F(InitialConditionsTest, StoredAndLoadedWithEveryValue) {
  for (Store store : {Store::kArchive, Store::kFile}) {
    CVelMarisInitialConditions source = Changed();
    // The length has to be given: built from the literal alone, the string would end at the
    // embedded NUL after 8 of its 12 bytes.
    source.m_SolventB = std::string("tab\there\0nul", 12);
    // The float directly above 0.3f differs only in its last bit, so a store that rounded through
    // short decimal text would lose it.
    source.m_FlowRate = std::nextafter(0.3f, 1.0f);
    CVelMarisInitialConditions target;
    ASSERT_TRUE(SaveAndLoad(store, source, target));
    EXPECT_EQ(target == source, 1) << static_cast<int>(store);
    EXPECT_EQ(target.m_SolventA, "50% MeOH\t%s %d");
    EXPECT_EQ(target.m_SolventB, source.m_SolventB);
    EXPECT_EQ(target.m_PumpAComp, -7);
    EXPECT_EQ(target.m_FlowReducePercent, 250);
  }
}

TEST_F(InitialConditionsTest, AssignmentLeavesTheBaseState) {
  component_test::ExpectCopiesLeaveTheBaseState<CVelMarisInitialConditions>();
}

}  // namespace
