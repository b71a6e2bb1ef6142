// Method validation: every rule fires on a method that breaks it and stays
// quiet on one just inside its bounds; whole methods as labs keep them give
// no finding; findings come in stored order; the limits and the gradient
// type come from the configuration, which validation never writes.
#include "method/method_validator.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/file_registry.h"
#include "host/persistence/field_unit.h"
#include "host/persistence/stored_values.h"
#include "method/validation_rule.h"
#include "tests/method/method_fixture.h"
#include "tests/pump/gradient_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::ScratchFolder;
using test_support::WriteBytes;

using velmaris::Finding;
using velmaris::FindStoredValue;
using velmaris::MethodValidator;
using velmaris::Severity;
using velmaris::StoredPath;
using velmaris::UnitText;
using velmaris::ValidationLimits;
using Limit = ValidationLimits::Limit;

// The prefixes end in a slash so that a stored field name can be appended as it is. Those names
// are matched to the character, oddities included: "Wavelength 2 " ends in a space and
// "Gradient\tB" holds a tab.
const std::string kPump = "VelMarisPumpInitialConditions/";
const std::string kEvents = "VelMarisPumpInitialEvents/";
const std::string kSampler = "TavikSamplerInitialCons/";
const std::string kDetector = "VelMarisUVDetectorMethod/";
const std::string kConfig = "TavikSamplerMethodConfig/";

// Rows count from 0, as in a finding's m_Row: RowPath(1, "Gradient Time") gives
// "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient Time".
std::string RowPath(int row, const std::string& field) {
  return "VelMarisPumpGradient/Gradient Table/Gradient Array/" +
         std::to_string(row) + "/" + field;
}

// NaN compares false with every number, so a check written only as "value <= 0" would let it
// through. The flow and time cases use it to pin that down.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Edits of one component of a method, as a host makes them.
void EditPump(CVelMarisMethod& m, const std::function<void(CVelMarisInitialConditions&)>& edit) {
  // The component is read out, edited and set back. Because it starts from what the method holds,
  // fields the edit leaves alone survive, and several edits of one method add up.
  CVelMarisInitialConditions c;
  m.GetInitialCons(c);
  edit(c);
  // The edit has only touched the local object so far; this call brings it into the method.
  m.SetInitialCons(c);
}
void EditEvents(CVelMarisMethod& m, const std::function<void(CVelMarisInitialEvents&)>& edit) {
  CVelMarisInitialEvents c;
  m.GetInitialEvents(c);
  edit(c);
  m.SetInitialEvents(c);
}
void EditSampler(CVelMarisMethod& m,
                 const std::function<void(CTavikAutoSamplerInitialCons&)>& edit) {
  CTavikAutoSamplerInitialCons c;
  m.GetSamplerInitialCons(c);
  edit(c);
  m.SetSamplerInitialCons(c);
}
void EditDetector(CVelMarisMethod& m,
                  const std::function<void(CVelMarisUVDetectorMethod&)>& edit) {
  CVelMarisUVDetectorMethod c;
  m.GetUVDetector(c);
  edit(c);
  m.SetUVDetector(c);
}
void EditConfig(CVelMarisMethod& m,
                const std::function<void(CTavikAutoSamplerMethodConfig&)>& edit) {
  CTavikAutoSamplerMethodConfig c;
  m.GetSamplerMethodConfig(c);
  edit(c);
  m.SetSamplerMethodConfig(c);
}

// A row that breaks nothing: time, B share (A the rest), flow.
CVelMarisGradientEntry Row(float time, int b = 0, float flow = 0.5f) {
  // Only A and B are made to add up, so b is not held to 0..100: Row(kNaN, 150) gets A = -50 and
  // breaks both the rule on B and the one on A. C, D and the events stay as the entry's
  // constructor leaves them.
  CVelMarisGradientEntry e;
  e.Time() = time;
  e.PercentB() = b;
  e.PercentA() = 100 - b;
  e.Flow() = flow;
  return e;
}

// Rows exactly in the order given, as a stored file may hold them; a run
// time long enough for all of them.
void SetRows(CVelMarisMethod& m, std::vector<CVelMarisGradientEntry> rows) {
  // The rows go in through the stored form and a load, which keeps faulty orders such as times 0,
  // 2, 1 as they are. The whole table is replaced, not added to.
  CVelMarisGradient gradient;
  // ASSERT_EQ returns from this helper only. After a failed load the caller goes on with the
  // method's earlier gradient and run time, so later failures in the same test may just follow
  // from this one.
  ASSERT_EQ(component_test::LoadFromBuffer(gradient_test::StoredGradient(std::move(rows)),
                                           gradient),
            1);
  m.SetGradient(gradient);
  // This overwrites whatever run time the method had. A test that wants another one must edit the
  // pump after SetRows, as the case "row after the stop time" does with its 1.0.
  EditPump(m, [](CVelMarisInitialConditions& c) { c.m_RunTime = 60.0f; });
}

// One row edited from a plain one at time 0.
void SetRow(CVelMarisMethod& m, const std::function<void(CVelMarisGradientEntry&)>& edit) {
  // Time 0 keeps the rule on a late first row quiet, so that a finding comes from the edit alone.
  CVelMarisGradientEntry e = Row(0.0f);
  edit(e);
  SetRows(m, {e});
}

// What one finding must carry, apart from its message. m_Row is -1 for a value outside the
// gradient table, and m_Value is the text of the stored value, so a float zero reads "0.0" and an
// integer zero "0".
struct Expected {
  std::string m_Code;
  Severity m_Severity;
  std::string m_Path;
  int m_Row;
  std::string m_Value;
};

// One rule, broken once and then just kept. The trigger may break other rules too, but must give
// exactly one finding of the expected code; the inside edit must give none of any code.
struct RuleCase {
  // Shown as the trace when a check fails. The test of configured limits also picks out the case
  // "output zero" by this text, so a new name there has to be changed in both places.
  const char* m_Name;
  std::function<void(CVelMarisMethod&)> m_Trigger;
  Expected m_Expected;
  // Just inside the rule's bounds: no finding at all.
  std::function<void(CVelMarisMethod&)> m_Inside;
  // Stands last so that a case can leave it out and get 4; the cases about a channel a binary pump
  // lacks end with a 2.
  int m_GradientType = 4;
};

// Builds the table anew on each call. Three tests walk it, so a case added here is checked for
// firing, for the coverage of its code and, where its rule has limits, against loosened ones.
std::vector<RuleCase> Cases() {
  using M = CVelMarisMethod;
  using P = CVelMarisInitialConditions;
  using E = CVelMarisGradientEntry;
  using S = CTavikAutoSamplerInitialCons;
  using D = CVelMarisUVDetectorMethod;
  using C = CTavikAutoSamplerMethodConfig;
  const Severity kE = Severity::kError;
  const Severity kW = Severity::kWarning;
  const Severity kN = Severity::kNote;
  // These helpers turn an edit of one component into an edit of a whole method. They capture f by
  // value because the returned closure lives on in the table after the helper's own parameter is
  // gone.
  auto pump = [](std::function<void(P&)> f) { return [f](M& m) { EditPump(m, f); }; };
  auto row = [](std::function<void(E&)> f) { return [f](M& m) { SetRow(m, f); }; };
  // SetRows takes its vector by value, so the captured rows stay intact and a case can be applied
  // to several methods.
  auto rows = [](std::vector<E> r) { return [r](M& m) { SetRows(m, r); }; };
  auto sampler = [](std::function<void(S&)> f) { return [f](M& m) { EditSampler(m, f); }; };
  auto detector = [](std::function<void(D&)> f) { return [f](M& m) { EditDetector(m, f); }; };
  auto config = [](std::function<void(C&)> f) { return [f](M& m) { EditConfig(m, f); }; };
  auto events = [](std::function<void(CVelMarisInitialEvents&)> f) {
    return [f](M& m) { EditEvents(m, f); };
  };
  // A trigger and its inside edit lie as close to the bound as the values allow. "flow step" goes
  // from 0.5 to 1.75, a step of 1.25 over the default limit of 1.0, while its inside goes from 0.5
  // to 1.5, exactly the limit. Share edits mostly move A along: with B = 60 and D = 50, A is -10
  // and the total is still 100, so the fault is the channels in use and not the sum.
  return {
      {"flow zero", pump([](P& c) { c.m_FlowRate = 0.0f; }),
       {"P101", kE, kPump + "FlowRate", -1, "0.0"},
       pump([](P& c) { c.m_FlowRate = 0.001f; })},
      {"flow NaN", pump([](P& c) { c.m_FlowRate = kNaN; }),
       {"P101", kE, kPump + "FlowRate", -1, "NaN"},
       pump([](P& c) { c.m_FlowRate = 0.3f; })},
      {"flow above rating", pump([](P& c) { c.m_FlowRate = 10.5f; }),
       {"P102", kE, kPump + "FlowRate", -1, "10.5"},
       pump([](P& c) { c.m_FlowRate = 10.0f; })},
      {"run time zero", pump([](P& c) { c.m_RunTime = 0.0f; }),
       {"P103", kE, kPump + "RunTime", -1, "0.0"},
       pump([](P& c) { c.m_RunTime = 0.01f; })},
      {"share above 100", pump([](P& c) { c.m_PumpBStatus = 1; c.m_PumpBComp = 101; c.m_PumpAComp = -1; }),
       {"P104", kE, kPump + "PumpBComp", -1, "101"},
       pump([](P& c) { c.m_PumpBStatus = 1; c.m_PumpBComp = 100; c.m_PumpAComp = 0; })},
      {"share below 0", pump([](P& c) { c.m_PumpDStatus = 1; c.m_PumpDComp = -1; c.m_PumpAComp = 101; }),
       {"P104", kE, kPump + "PumpDComp", -1, "-1"},
       pump([](P& c) { c.m_PumpDStatus = 1; c.m_PumpDComp = 0; })},
      {"shares add up to 90", pump([](P& c) { c.m_PumpAComp = 90; }),
       {"P105", kE, kPump + "PumpAComp", -1, "90"},
       pump([](P& c) { c.m_PumpBStatus = 1; c.m_PumpBComp = 10; c.m_PumpAComp = 90; })},
      {"channels in use above 100",
       pump([](P& c) { c.m_PumpBStatus = c.m_PumpDStatus = 1; c.m_PumpBComp = 60; c.m_PumpDComp = 50; c.m_PumpAComp = -10; }),
       {"P106", kE, kPump + "PumpAComp", -1, "-10"},
       pump([](P& c) { c.m_PumpBStatus = c.m_PumpDStatus = 1; c.m_PumpBComp = 60; c.m_PumpDComp = 40; c.m_PumpAComp = 0; })},
      {"channel beyond a binary pump", pump([](P& c) { c.m_PumpCStatus = 1; }),
       {"P107", kW, kPump + "PumpCStatus", -1, "1"},
       pump([](P& c) { c.m_PumpBStatus = 1; }), 2},
      {"share of a channel not in use", pump([](P& c) { c.m_PumpBComp = 40; c.m_PumpAComp = 60; }),
       {"P108", kW, kPump + "PumpBComp", -1, "40"},
       pump([](P& c) { c.m_PumpBStatus = 1; c.m_PumpBComp = 40; c.m_PumpAComp = 60; })},
      {"negative low pressure", pump([](P& c) { c.m_LowPressure = -1; }),
       {"P109", kE, kPump + "LowPressure", -1, "-1"},
       pump([](P& c) { c.m_LowPressure = 0; })},
      {"low pressure at the high one", pump([](P& c) { c.m_LowPressure = 4000; }),
       {"P110", kE, kPump + "LowPressure", -1, "4000"},
       pump([](P& c) { c.m_LowPressure = 3999; })},
      {"high pressure above rating", pump([](P& c) { c.m_HighPressure = 6001; }),
       {"P111", kE, kPump + "HighPressure", -1, "6001"},
       pump([](P& c) { c.m_HighPressure = 6000; })},
      {"flow reduce above 100", pump([](P& c) { c.m_FlowReducePercent = 101; }),
       {"P112", kE, kPump + "Hold Gradient Flow Reduce %", -1, "101"},
       pump([](P& c) { c.m_FlowReducePercent = 100; })},
      {"flow reduce below 0", pump([](P& c) { c.m_FlowReducePercent = -1; }),
       {"P112", kE, kPump + "Hold Gradient Flow Reduce %", -1, "-1"},
       pump([](P& c) { c.m_FlowReducePercent = 0; })},

      {"time NaN", row([](E& e) { e.Time() = kNaN; }),
       {"G101", kE, RowPath(0, "Gradient Time"), 0, "NaN"},
       row([](E& e) { e.Time() = 0.0f; })},
      {"time infinite", rows({Row(0.0f), Row(std::numeric_limits<float>::infinity())}),
       {"G101", kE, RowPath(1, "Gradient Time"), 1, "Infinity"},
       rows({Row(0.0f), Row(59.0f)})},
      {"time negative", rows({Row(-0.5f), Row(0.0f)}),
       {"G102", kE, RowPath(0, "Gradient Time"), 0, "-0.5"},
       rows({Row(-0.0f), Row(1.0f)})},
      {"times not ascending", rows({Row(0.0f), Row(2.0f), Row(1.0f)}),
       {"G103", kW, RowPath(2, "Gradient Time"), 2, "1.0"},
       rows({Row(0.0f), Row(1.0f), Row(2.0f)})},
      // Two rows at one time are a step; a third never runs.
      {"time three times", rows({Row(0.0f), Row(1.0f), Row(1.0f, 0, 0.6f), Row(1.0f)}),
       {"G104", kE, RowPath(3, "Gradient Time"), 3, "1.0"},
       rows({Row(0.0f), Row(1.0f), Row(1.0f, 0, 0.6f), Row(std::nextafter(1.0f, 2.0f))})},
      {"time three times out of order",
       rows({Row(0.0f), Row(3.0f), Row(2.0f), Row(0.0f), Row(-0.0f)}),
       {"G104", kE, RowPath(4, "Gradient Time"), 4, "-0.0"},
       rows({Row(0.0f), Row(-0.0f), Row(2.0f), Row(3.0f)})},
      {"first row after 0", rows({Row(0.5f), Row(1.0f)}),
       {"G105", kN, RowPath(0, "Gradient Time"), 0, "0.5"},
       rows({Row(0.0f), Row(1.0f)})},
      {"row after the stop time",
       [](M& m) { SetRows(m, {Row(0.0f), Row(1.5f)}); EditPump(m, [](P& c) { c.m_RunTime = 1.0f; }); },
       {"G106", kW, RowPath(1, "Gradient Time"), 1, "1.5"},
       [](M& m) { SetRows(m, {Row(0.0f), Row(1.0f)}); EditPump(m, [](P& c) { c.m_RunTime = 1.0f; }); }},
      {"B above 100", row([](E& e) { e.PercentB() = 101; e.PercentA() = -1; }),
       {"G107", kE, RowPath(0, "Gradient\tB"), 0, "101"},
       row([](E& e) { e.PercentB() = 100; e.PercentA() = 0; })},
      {"D below 0", row([](E& e) { e.PercentD() = -5; e.PercentA() = 105; }),
       {"G107", kE, RowPath(0, "Gradient\tD"), 0, "-5"},
       row([](E& e) { e.PercentD() = 5; e.PercentA() = 95; })},
      {"C on a binary pump", row([](E& e) { e.PercentC() = 5; }),
       {"G108", kW, RowPath(0, "Gradient\tC"), 0, "5"},
       row([](E& e) { e.PercentB() = 5; e.PercentA() = 95; }), 2},
      {"shares add up to 40",
       row([](E& e) { e.PercentA() = e.PercentB() = e.PercentC() = e.PercentD() = 10; }),
       {"G109", kE, RowPath(0, "Gradient\tA"), 0, "10"},
       row([](E& e) { e.PercentB() = e.PercentC() = e.PercentD() = 10; e.PercentA() = 70; })},
      {"A' below 0", row([](E& e) { e.PercentB() = 60; e.PercentC() = 50; e.PercentA() = -10; }),
       {"G110", kE, RowPath(0, "Gradient\tA"), 0, "-10"},
       row([](E& e) { e.PercentB() = 60; e.PercentC() = 40; e.PercentA() = 0; })},
      {"row flow negative", row([](E& e) { e.Flow() = -0.5f; }),
       {"G111", kE, RowPath(0, "Gradient Flow"), 0, "-0.5"},
       row([](E& e) { e.Flow() = 0.0f; })},
      {"row flow NaN", row([](E& e) { e.Flow() = kNaN; }),
       {"G111", kE, RowPath(0, "Gradient Flow"), 0, "NaN"},
       row([](E& e) { e.Flow() = 0.3f; })},
      {"row flow above rating", row([](E& e) { e.Flow() = 10.25f; }),
       {"G112", kE, RowPath(0, "Gradient Flow"), 0, "10.25"},
       row([](E& e) { e.Flow() = 10.0f; })},
      {"flow step", rows({Row(0.0f, 0, 0.5f), Row(1.0f, 0, 1.75f)}),
       {"G113", kN, RowPath(1, "Gradient Flow"), 1, "1.75"},
       rows({Row(0.0f, 0, 0.5f), Row(1.0f, 0, 1.5f)})},

      {"switch state 4", events([](CVelMarisInitialEvents& c) { c.m_InitSwitch7 = 4; }),
       {"E101", kN, kEvents + "Initial Switch7", -1, "4"},
       events([](CVelMarisInitialEvents& c) { c.m_InitSwitch7 = 3; })},
      {"switch state -1", events([](CVelMarisInitialEvents& c) { c.m_InitSwitch1 = -1; }),
       {"E101", kN, kEvents + "Initial Switch1", -1, "-1"},
       events([](CVelMarisInitialEvents& c) { c.m_InitSwitch1 = 0; })},
      {"row event 2", row([](E& e) { e.EventB() = 2; }),
       {"E102", kN, RowPath(0, "Gradient\tEventB"), 0, "2"},
       row([](E& e) { e.EventB() = 1; })},
      {"row event 8 -1", row([](E& e) { e.Event8() = -1; }),
       {"E102", kN, RowPath(0, "Gradient\tEvent8"), 0, "-1"},
       row([](E& e) { e.Event8() = 1; })},

      {"injection volume zero", sampler([](S& c) { c.m_InjectionVolume = 0.0f; }),
       {"S101", kE, kSampler + "InjectionVolume", -1, "0.0"},
       sampler([](S& c) { c.m_InjectionVolume = 0.1f; })},
      {"partial loop overfilled", sampler([](S& c) { c.m_InjectionVolume = 5.5f; }),
       {"S102", kE, kSampler + "InjectionVolume", -1, "5.5"},
       sampler([](S& c) { c.m_InjectionVolume = 5.0f; })},
      {"pick-up overfilled",
       sampler([](S& c) { c.m_InjectionMethod = "\xB5l Pick up"; c.m_InjectionVolume = 6.0f; }),
       {"S102", kE, kSampler + "InjectionVolume", -1, "6.0"},
       sampler([](S& c) { c.m_InjectionMethod = "\xB5l Pick up"; c.m_InjectionVolume = 5.0f; })},
      {"full loop below the loop",
       sampler([](S& c) { c.m_InjectionMethod = "Full Loop"; }),
       {"S103", kN, kSampler + "InjectionVolume", -1, "1.0"},
       sampler([](S& c) { c.m_InjectionMethod = "Full Loop"; c.m_InjectionVolume = 5.0f; })},
      {"no loop", sampler([](S& c) { c.m_LoopVolume = 0; }),
       {"S104", kE, kSampler + "Loop Vol", -1, "0"},
       sampler([](S& c) { c.m_LoopVolume = 1; })},
      {"negative flush", sampler([](S& c) { c.m_FlushVolume = -1; }),
       {"S105", kE, kSampler + "Flush Vol", -1, "-1"},
       sampler([](S& c) { c.m_FlushVolume = 0; })},
      {"negative needle height", sampler([](S& c) { c.m_NeedleHeight = -1; }),
       {"S106", kE, kSampler + "Needle Height", -1, "-1"},
       sampler([](S& c) { c.m_NeedleHeight = 0; })},
      {"vial without comma", sampler([](S& c) { c.m_VialReference = "A1"; }),
       {"S107", kW, kSampler + "VialNumber", -1, "A1"},
       sampler([](S& c) { c.m_VialReference = "Z,9999"; })},
      {"vial number 0", sampler([](S& c) { c.m_VialReference = "0"; }),
       {"S107", kW, kSampler + "VialNumber", -1, "0"},
       sampler([](S& c) { c.m_VialReference = "1"; })},
      {"vial in lower case", sampler([](S& c) { c.m_VialReference = "a,1"; }),
       {"S107", kW, kSampler + "VialNumber", -1, "a,1"},
       sampler([](S& c) { c.m_VialReference = "A,1"; })},
      {"vial number of five digits", sampler([](S& c) { c.m_VialReference = "10000"; }),
       {"S107", kW, kSampler + "VialNumber", -1, "10000"},
       sampler([](S& c) { c.m_VialReference = "9999"; })},
      {"unknown injection method", sampler([](S& c) { c.m_InjectionMethod = "partial loop"; }),
       {"S108", kW, kSampler + "Injection Method", -1, "partial loop"},
       sampler([](S& c) { c.m_InjectionMethod = "Partial Loop"; })},
      {"unknown syringe speed", sampler([](S& c) { c.m_SamplingSyringeSpeed = "Fast"; }),
       {"S109", kN, kSampler + "Sampling Syringe Speed", -1, "Fast"},
       sampler([](S& c) { c.m_SamplingSyringeSpeed = "High"; })},

      {"wavelength 1 too short", detector([](D& c) { c.m_Wavelength1 = 189; }),
       {"D101", kE, kDetector + "Wavelength 1", -1, "189"},
       detector([](D& c) { c.m_Wavelength1 = 190; })},
      {"wavelength 2 too long", detector([](D& c) { c.m_Wavelength2 = 901; }),
       {"D101", kE, kDetector + "Wavelength 2 ", -1, "901"},
       detector([](D& c) { c.m_Wavelength2 = 900; })},
      {"signal range zero", detector([](D& c) { c.m_SignalRange = 0.0f; }),
       {"D102", kE, kDetector + "Signal Range", -1, "0.0"},
       detector([](D& c) { c.m_SignalRange = 0.001f; })},
      {"time constant negative", detector([](D& c) { c.m_TimeConstant = -1.0f; }),
       {"D103", kE, kDetector + "Time Constant", -1, "-1.0"},
       detector([](D& c) { c.m_TimeConstant = 0.1f; })},
      {"output above 10 V", detector([](D& c) { c.m_MaxOutputVoltage = 10.5f; }),
       {"D104", kE, kDetector + "Maximum Output Voltage", -1, "10.5"},
       detector([](D& c) { c.m_MaxOutputVoltage = 10.0f; })},
      {"output zero", detector([](D& c) { c.m_MaxOutputVoltage = 0.0f; }),
       {"D104", kE, kDetector + "Maximum Output Voltage", -1, "0.0"},
       detector([](D& c) { c.m_MaxOutputVoltage = 0.5f; })},

      {"transport vial not a position", config([](C& c) { c.m_LastTransportVial = "H12"; }),
       {"S201", kW, kConfig + "Last Transport Vial", -1, "H12"},
       config([](C& c) { c.m_LastTransportVial = ""; })},
      {"first vial after the last", config([](C& c) { c.m_FirstTransportVial = "A,3"; }),
       {"S202", kE, kConfig + "First Transport Vial", -1, "A,3"},
       config([](C& c) { c.m_FirstTransportVial = "A,2"; })},
      {"first plate vial after the last",
       config([](C& c) { c.m_FirstTransportVial = "5"; c.m_LastTransportVial = "4"; }),
       {"S202", kE, kConfig + "First Transport Vial", -1, "5"},
       config([](C& c) { c.m_FirstTransportVial = "4"; c.m_LastTransportVial = "4"; })},
      {"tray too cold", config([](C& c) { c.m_TrayCooling = 1; c.m_TrayCoolingTemperature = 3; }),
       {"S203", kE, kConfig + "Tray Cooling Temperature", -1, "3"},
       config([](C& c) { c.m_TrayCooling = 1; c.m_TrayCoolingTemperature = 4; })},
      {"tray too warm", config([](C& c) { c.m_TrayCooling = -1; c.m_TrayCoolingTemperature = 41; }),
       {"S203", kE, kConfig + "Tray Cooling Temperature", -1, "41"},
       config([](C& c) { c.m_TrayCooling = 0; c.m_TrayCoolingTemperature = 41; })},
  };
}

// Gives each test its own configuration, filled in SetUp. Methods must be built inside the test
// body, since a default method takes values such as its transport vials from the configuration
// installed at that moment.
class MethodValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The case "first vial after the last" sets only the first vial, to "A,3", and relies on the
    // last one that a method gets under this setup. A change of the line or the sampler type can
    // therefore turn that case around.
    ConfigureWholeLine(*m_Registry);
    m_Registry->Set(velmaris::kConfigurationKey, "Sampler Type",
                    velmaris::RegistryValue::String("TAVIK Carousel"));
  }

  // Must be declared before m_Scope, whose initializer reads it: members are built in the order of
  // their declaration.
  std::shared_ptr<velmaris::MemoryRegistry> m_Registry =
      std::make_shared<velmaris::MemoryRegistry>();
  // Installed before SetUp fills the registry, and put back when the fixture goes. Tests that need
  // another configuration open a second ScopedRegistry, which ends first and so restores this one.
  ScopedRegistry m_Scope{m_Registry};
};

// Puts each finding on a line of its own. Tests compare this text, not just a count, so that a
// failure shows which findings came unasked.
std::string Describe(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) {
    text += f.m_Code + " " + velmaris::SeverityName(f.m_Severity) + " " + f.m_Path +
            " [" + std::to_string(f.m_Row) + "] = " + f.m_Value + ": " + f.m_Message + "\n";
  }
  // An empty list gets a visible text, and tests for a method without findings compare with
  // exactly "(none)\n", line break included.
  return text.empty() ? "(none)\n" : text;
}

TEST_F(MethodValidatorTest, EveryRuleFiresAndStaysQuietJustInside) {
  for (const RuleCase& c : Cases()) {
    SCOPED_TRACE(c.m_Name);
    // Built from the default limits and the case's gradient type, so the bounds in the table hold
    // whatever the fixture's registry says about limits.
    const MethodValidator validator(ValidationLimits(), c.m_GradientType);

    CVelMarisMethod triggered;
    c.m_Trigger(triggered);
    const std::vector<Finding> findings = validator.Validate(triggered);
    // Other codes are left aside here because one edit can break several rules: a share of B above
    // 100, with A as the remainder, also pushes A below 0.
    std::vector<Finding> of_rule;
    for (const Finding& f : findings) {
      if (f.m_Code == c.m_Expected.m_Code) of_rule.push_back(f);
    }
    // Has to be an ASSERT, since front() on an empty vector is undefined. It also ends the test,
    // so the cases after a failing one are not run.
    ASSERT_EQ(of_rule.size(), 1u) << Describe(findings);
    const Finding& f = of_rule.front();
    EXPECT_EQ(f.m_Severity, c.m_Expected.m_Severity);
    EXPECT_EQ(f.m_Path, c.m_Expected.m_Path);
    EXPECT_EQ(f.m_Row, c.m_Expected.m_Row);
    EXPECT_EQ(f.m_Value, c.m_Expected.m_Value);
    EXPECT_FALSE(f.m_Message.empty());
    // The severity a finding carries is its rule's.
    EXPECT_EQ(velmaris::FindValidationRule(f.m_Code.c_str())->m_Severity, f.m_Severity);

    // A fresh method, so nothing of the trigger is left over. The check covers all rules and not
    // only the case's own, which means an inside edit may not stray over any other bound.
    CVelMarisMethod inside;
    c.m_Inside(inside);
    EXPECT_EQ(Describe(validator.Validate(inside)), "(none)\n");
  }
}

TEST_F(MethodValidatorTest, EveryRuleHasACaseAndEveryCodeOneRule) {
  std::set<std::string> tested;
  // A set, because several cases may share a code, as the two for P112 do.
  for (const RuleCase& c : Cases()) tested.insert(c.m_Expected.m_Code);
  std::set<std::string> codes;
  for (const velmaris::ValidationRule& rule : velmaris::ValidationRules()) {
    // The second member of insert's result is false when the code was already there, which is how
    // a code given to two rules shows.
    EXPECT_TRUE(codes.insert(rule.m_Code).second) << rule.m_Code << " twice";
    EXPECT_EQ(tested.count(rule.m_Code), 1u) << rule.m_Code << " has no case";
  }
  // The loop above finds rules without a case; this comparison also finds the reverse, a case
  // whose code no rule has.
  EXPECT_EQ(tested, codes);
  // An unknown code gives a null pointer, so callers must check the result before they read from
  // it.
  EXPECT_EQ(velmaris::FindValidationRule("X999"), nullptr);
}

// A default method, and the methods of the golden files (a default method
// under each of their configurations), under every gradient type.
TEST_F(MethodValidatorTest, DefaultMethodsHaveNoFinding) {
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE(type);
    // ValidateMethod is handed nothing but the method, so the gradient type has to reach it
    // through the installed configuration.
    m_Registry->Set(
        velmaris::kConfigurationKey, "Gradient",
        velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(type)));
    EXPECT_EQ(Describe(velmaris::ValidateMethod(CVelMarisMethod())), "(none)\n");
  }
  // Declared before the scope that uses the copied file, so the folder outlives the registry that
  // reads from it. Working on a copy keeps any write away from the test data.
  ScratchFolder folder;
  const std::string copy = folder.File("line.reg");
  std::filesystem::copy_file(
      std::string(VELMARIS_TEST_DATA_DIR) + "/method/binary_well_plate.reg", copy);
  {
    ScopedRegistry file(std::make_shared<velmaris::FileRegistry>(copy));
    // The method is built in this expression, after the file registry was installed, and so starts
    // from that file's values.
    EXPECT_EQ(Describe(velmaris::ValidateMethod(CVelMarisMethod())), "(none)\n");
  }
  // Nothing configured at all: empty transport vials, gradient type 4.
  ScopedRegistry empty(std::make_shared<velmaris::MemoryRegistry>());
  EXPECT_EQ(Describe(velmaris::ValidateMethod(CVelMarisMethod())), "(none)\n");
}

TEST_F(MethodValidatorTest, FindingsComeInStoredOrder) {
  // The components are edited in an order unlike the stored one, configuration and detector first
  // and the pump last, so that the expected list can only come from how the validator walks the
  // method.
  CVelMarisMethod method;
  EditConfig(method, [](CTavikAutoSamplerMethodConfig& c) { c.m_FirstTransportVial = "x"; });
  EditDetector(method, [](CVelMarisUVDetectorMethod& c) { c.m_Wavelength2 = 10; c.m_Wavelength1 = 10; });
  // Row 1 gets B = 150 and with it A = -50. The flow goes from -1.0 to 0.5, more than the allowed
  // step of 1.0, yet no G113 is expected: a step is not reported from a flow that is itself at
  // fault.
  SetRows(method, {Row(0.0f, 0, -1.0f), Row(kNaN, 150)});
  // Comes after SetRows but keeps its run time of 60, as the edit starts from the stored
  // component.
  EditPump(method, [](CVelMarisInitialConditions& c) { c.m_FlowReducePercent = 200; c.m_FlowRate = 0.0f; });
  std::vector<std::string> order;
  for (const Finding& f : MethodValidator().Validate(method)) {
    order.push_back(f.m_Code + " " + f.m_Path);
  }
  // The order is that of the stored fields, not of the codes: within row 1, G110 stands before
  // G107 because A is stored before B. Row 0 comes complete before row 1.
  const std::vector<std::string> expected = {
      "P101 " + kPump + "FlowRate",
      "P112 " + kPump + "Hold Gradient Flow Reduce %",
      "G111 " + RowPath(0, "Gradient Flow"),
      "G101 " + RowPath(1, "Gradient Time"),
      "G110 " + RowPath(1, "Gradient\tA"),
      "G107 " + RowPath(1, "Gradient\tB"),
      "D101 " + kDetector + "Wavelength 1",
      "D101 " + kDetector + "Wavelength 2 ",
      "S201 " + kConfig + "First Transport Vial",
  };
  EXPECT_EQ(order, expected);
}

// What only the whole table tells (the earliest row, a time repeated out of
// order) falls on rows in the middle: it comes with its row, between the
// findings of the rows around it, in the list and to a visitor alike.
TEST_F(MethodValidatorTest, WholeTableFindingsComeWithTheirRow) {
  CVelMarisMethod method;
  // The times are 5, 3, 5, 5, 3, 3, 7. Rows 1 and 4 go back in time (G103), and row 1 is also the
  // first with the earliest time, 3.0, which lies after 0 (G105). Time 5 has its step in rows 0
  // and 2, so row 3 is one too many (G104); time 3 has its step in rows 1 and 4, so row 5 is.
  SetRows(method, {Row(5.0f), Row(3.0f, 0, -1.0f), Row(5.0f), Row(5.0f), Row(3.0f, 150),
                   Row(3.0f), Row(7.0f)});
  // A finding behind the table shows that those about the whole table are not held back to the end
  // of the list.
  EditDetector(method, [](CVelMarisUVDetectorMethod& c) { c.m_Wavelength1 = 10; });
  const std::vector<std::string> expected = {
      "G103 " + RowPath(1, "Gradient Time"),
      "G105 " + RowPath(1, "Gradient Time"),
      "G111 " + RowPath(1, "Gradient Flow"),
      "G104 " + RowPath(3, "Gradient Time"),
      "G103 " + RowPath(4, "Gradient Time"),
      "G110 " + RowPath(4, "Gradient\tA"),
      "G107 " + RowPath(4, "Gradient\tB"),
      "G104 " + RowPath(5, "Gradient Time"),
      "D101 " + kDetector + "Wavelength 1",
  };
  const MethodValidator validator;
  std::vector<std::string> listed;
  for (const Finding& f : validator.Validate(method)) listed.push_back(f.m_Code + " " + f.m_Path);
  EXPECT_EQ(listed, expected);

  std::vector<Finding> visited;
  // The visitor gets each finding by reference and stores a copy. The list it collects must equal
  // the returned one, order and messages included.
  validator.Validate(method, [&visited](Finding& f) { visited.push_back(f); });
  EXPECT_EQ(visited, validator.Validate(method));
  // Guards the fixed indexes below, which count on the expected list: 1 is G105, 3 and 7 are the
  // two G104.
  ASSERT_EQ(visited.size(), expected.size());
  // The repeats name the two rows of the step they come after.
  EXPECT_EQ(visited[3].m_Message.substr(0, 15), "rows 0 and 2 ha");
  // The first 15 characters reach just past the second row number, so the numbers are checked
  // without tying the test to the rest of the sentence.
  EXPECT_EQ(visited[7].m_Message.substr(0, 15), "rows 1 and 4 ha");
  EXPECT_EQ(visited[1].m_Value, "3.0");

  // The timetable alone hands on the same, row by row.
  CVelMarisGradient gradient;
  method.GetGradient(gradient);
  std::vector<Finding> alone;
  validator.Validate(gradient, 60.0f, [&alone](Finding& f) { alone.push_back(f); });
  // Everything but the last finding, which is the detector's. The 60.0f passed above is the run
  // time SetRows stored; the gradient does not carry it and has to be told.
  EXPECT_EQ(alone, std::vector<Finding>(visited.begin(), visited.end() - 1));
}

// A row B=150 as a careless edit stores it, with A the remainder: every
// finding names a real fault, with a message that gives the remedy.
TEST_F(MethodValidatorTest, MessagesSayWhatIsWrongAndWhatWouldBeRight) {
  CVelMarisMethod method;
  // A and B still add up to 100, so the rule on the sum (G109) stays quiet and exactly two
  // findings remain, the one on A first.
  SetRow(method, [](CVelMarisGradientEntry& e) { e.PercentB() = 150; e.PercentA() = -50; });
  const std::vector<Finding> findings = MethodValidator().Validate(method);
  ASSERT_EQ(findings.size(), 2u) << Describe(findings);
  EXPECT_EQ(findings[0].m_Code, "G110");
  EXPECT_EQ(findings[0].m_Message,
            "the channels mixed add up to 150 %, so A' = 100 - B - C - D is -50 %; "
            "lower B, C and D to 100 % together or less");
  EXPECT_EQ(findings[1].m_Code, "G107");
  EXPECT_EQ(findings[1].m_Message,
            "channel B has a share above 100; set a share from 0 to 100 %");
}

TEST_F(MethodValidatorTest, ValidationChangesNothing) {
  CVelMarisMethod method = sample_methods::Edited(50);
  // The stored bytes before validation are compared with those after it, so a change to any stored
  // field would show, not only to the fields a rule looks at.
  const std::vector<unsigned char> before = sample_methods::StoredBytes(method);

  // No gradient type stored: the prints would store 4, validation must not.
  auto bare = std::make_shared<velmaris::MemoryRegistry>();
  {
    ScopedRegistry bare_scope(bare);
    // Must run inside the scope, since it reads the configuration that is installed when it is
    // called.
    const MethodValidator validator = MethodValidator::FromConfiguration();
    EXPECT_EQ(validator.GradientType(), 4);
    // The reason tells a fallback to 4 from a configured 4; for a configured type it is an empty
    // string.
    EXPECT_EQ(validator.GradientTypeReason(), "not configured");
    // Makes sure the rules had something to report, so that the empty registry below is checked
    // after real findings were made.
    EXPECT_FALSE(validator.Validate(method).empty());
    EXPECT_TRUE(bare->List().empty()) << "validation wrote to the configuration";
  }
  EXPECT_TRUE(sample_methods::StoredBytes(method) == before);
}

// A gradient validated on its own knows no stop time.
TEST_F(MethodValidatorTest, AGradientAloneSkipsTheStopTime) {
  CVelMarisMethod method;
  // SetRows leaves the method with a run time of 60, so the row at 90 is late within the method.
  // The gradient taken out of it has no such bound until 60.0f is passed in.
  SetRows(method, {Row(0.0f), Row(90.0f)});
  CVelMarisGradient gradient;
  method.GetGradient(gradient);
  const MethodValidator validator;
  EXPECT_EQ(Describe(validator.Validate(gradient)), "(none)\n");
  ASSERT_EQ(validator.Validate(gradient, 60.0f).size(), 1u);
  EXPECT_EQ(validator.Validate(gradient, 60.0f)[0].m_Code, "G106");
}

// Each component alone gives the findings it gives within a method.
TEST_F(MethodValidatorTest, ComponentsValidateAlone) {
  CVelMarisMethod method;
  EditPump(method, [](CVelMarisInitialConditions& c) { c.m_RunTime = -1.0f; });
  EditEvents(method, [](CVelMarisInitialEvents& c) { c.m_InitSwitch3 = 9; });
  EditSampler(method, [](CTavikAutoSamplerInitialCons& c) { c.m_NeedleHeight = -2; });
  EditDetector(method, [](CVelMarisUVDetectorMethod& c) { c.m_SignalRange = -1.0f; });
  // A text that is no vial position gives S201 alone, not S202 as well: the order of first and
  // last is judged only when both can be read. The total of five at the end depends on this.
  EditConfig(method, [](CTavikAutoSamplerMethodConfig& c) { c.m_LastTransportVial = "?"; });
  const MethodValidator validator;
  std::vector<Finding> alone;
  auto append = [&alone](const std::vector<Finding>& more) {
    alone.insert(alone.end(), more.begin(), more.end());
  };
  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  // The components are appended in their stored order, because the comparison below is of ordered
  // lists. The gradient is left out, as it has no finding in this method; a fault put there would
  // have to be appended in its place too.
  append(validator.Validate(pump));
  CVelMarisInitialEvents events;
  method.GetInitialEvents(events);
  append(validator.Validate(events));
  CTavikAutoSamplerInitialCons sampler;
  method.GetSamplerInitialCons(sampler);
  append(validator.Validate(sampler));
  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);
  append(validator.Validate(detector));
  CTavikAutoSamplerMethodConfig config;
  method.GetSamplerMethodConfig(config);
  append(validator.Validate(config));
  EXPECT_EQ(alone, validator.Validate(method));
  EXPECT_EQ(alone.size(), 5u) << Describe(alone);
}

// A 15 000 psi pump: the configured rating changes the verdict.
TEST_F(MethodValidatorTest, ConfiguredLimitsChangeTheVerdict) {
  ScratchFolder folder;
  const std::string path = folder.File("line.reg");
  // Mixes the two forms a limit may be stored in, a number (0x3a98 is 15000) and a text ("5.5"),
  // with one text that is no number and one number out of range. A temperature may be negative,
  // while an output voltage must be above 0.
  WriteBytes(path,
             "REGEDIT4\n\n"
             "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\VelMarisControl\\Configuration]\n"
             "\"Gradient\"=dword:00000002\n"
             "\"Pump Max Pressure\"=dword:00003a98\n"
             "\"Pump Max Flow\"=\"5.5\"\n"
             "\"Detector Max Wavelength\"=\"fast\"\n"
             "\"Tray Min Temperature\"=\"-10\"\n"
             "\"Detector Max Output Voltage\"=\"0\"\n");
  // The file has to be written before this and the scope installed before FromConfiguration, which
  // otherwise would read the fixture's registry.
  ScopedRegistry scope(std::make_shared<velmaris::FileRegistry>(path));
  const MethodValidator validator = MethodValidator::FromConfiguration();
  const ValidationLimits& limits = validator.Limits();
  EXPECT_EQ(validator.GradientType(), 2);
  EXPECT_EQ(validator.GradientTypeReason(), "");

  // A configured limit has an empty reason. A limit that fell back to its default says why, so
  // Reason and IsConfigured must agree.
  EXPECT_EQ(limits.Value(Limit::kPumpMaxPressure), 15000.0);
  EXPECT_TRUE(limits.IsConfigured(Limit::kPumpMaxPressure));
  EXPECT_EQ(limits.Reason(Limit::kPumpMaxPressure), "");
  EXPECT_EQ(limits.Value(Limit::kPumpMaxFlow), 5.5);
  EXPECT_EQ(limits.Value(Limit::kTrayMinTemperature), -10.0);
  // Malformed, and out of what the limit can be: the default, with why.
  EXPECT_EQ(limits.Value(Limit::kDetectorMaxWavelength), 900.0);
  EXPECT_FALSE(limits.IsConfigured(Limit::kDetectorMaxWavelength));
  EXPECT_NE(limits.Reason(Limit::kDetectorMaxWavelength).find("\"fast\", not a number"),
            std::string::npos)
      << limits.Reason(Limit::kDetectorMaxWavelength);
  EXPECT_EQ(limits.Value(Limit::kDetectorMaxOutputVoltage), 10.0);
  EXPECT_EQ(limits.Reason(Limit::kDetectorMaxOutputVoltage),
            "\"Detector Max Output Voltage\" is 0, not above 0");
  // Absent.
  EXPECT_EQ(limits.Value(Limit::kPumpMaxFlowStep), 1.0);
  EXPECT_EQ(limits.Reason(Limit::kPumpMaxFlowStep), "not configured");

  CVelMarisMethod method;
  // The pressure of 15000 equals the configured rating and passes, since only a value above it is
  // a fault. The flow of 6.0 is above 5.5 and gives the one finding.
  EditPump(method, [](CVelMarisInitialConditions& c) {
    c.m_HighPressure = 15000;
    c.m_FlowRate = 6.0f;
  });
  EditConfig(method, [](CTavikAutoSamplerMethodConfig& c) {
    c.m_TrayCooling = 1;
    // Lies between the configured minimum of -10 and the default maximum of 40, which this file
    // does not change.
    c.m_TrayCoolingTemperature = -5;
  });
  const std::vector<Finding> findings = validator.Validate(method);
  ASSERT_EQ(findings.size(), 1u) << Describe(findings);
  EXPECT_EQ(findings[0].m_Code, "P102");
  EXPECT_EQ(findings[0].m_Message,
            "the flow is above the pump's rating of 5.5 ml/min; set 5.5 ml/min or less");
  // The same method under the defaults.
  std::set<std::string> codes;
  // The verdicts swap: 15000 is above the default 6000 (P111) and -5 below the default 4 (S203),
  // while the flow of 6.0 is within the default 10.
  for (const Finding& f : MethodValidator().Validate(method)) codes.insert(f.m_Code);
  EXPECT_EQ(codes, (std::set<std::string>{"P111", "S203"}));
}

// Every rule that stands on a configurable limit takes the configured one:
// loosened far past the default, each limit lets its rule's trigger pass.
TEST_F(MethodValidatorTest, EveryRuleTakesItsLimitsFromTheConfiguration) {
  struct Loosened {
    Limit m_Limit;
    const char* m_Value;
  };
  // Each limit moves away from the triggers in the table, maxima up and minima down. The new
  // minima stay below the new maxima, as an inverted pair would be refused.
  const Loosened kLoosened[] = {
      {Limit::kPumpMaxFlow, "1000"},         {Limit::kPumpMaxFlowStep, "1000"},
      {Limit::kPumpMaxPressure, "100000"},   {Limit::kTrayMinTemperature, "-100"},
      {Limit::kTrayMaxTemperature, "100"},   {Limit::kDetectorMinWavelength, "0.5"},
      {Limit::kDetectorMaxWavelength, "1e6"}, {Limit::kDetectorMaxOutputVoltage, "1000"},
  };
  // A new limit makes this fail until it is listed here with a loosened value.
  ASSERT_EQ(std::size(kLoosened), ValidationLimits::kCount);
  for (const Loosened& l : kLoosened) {
    m_Registry->Set(velmaris::kConfigurationKey,
                    ValidationLimits::DefinitionOf(l.m_Limit).m_Name,
                    velmaris::RegistryValue::String(l.m_Value));
  }
  const ValidationLimits limits = ValidationLimits::FromConfiguration();
  for (const Loosened& l : kLoosened) {
    // A refused value would quietly leave the default in force, and the checks below would then
    // blame the rule. This names the limit and the reason instead.
    EXPECT_TRUE(limits.IsConfigured(l.m_Limit))
        << ValidationLimits::DefinitionOf(l.m_Limit).m_Name << ": " << limits.Reason(l.m_Limit);
  }
  std::set<Limit> exercised;
  for (const RuleCase& c : Cases()) {
    const velmaris::ValidationRule* rule = velmaris::FindValidationRule(c.m_Expected.m_Code.c_str());
    ASSERT_NE(rule, nullptr) << c.m_Name;
    // A rule's trigger that no limit could let pass.
    if (rule->m_LimitCount == 0 || std::string(c.m_Name) == "output zero") continue;
    SCOPED_TRACE(c.m_Name);
    CVelMarisMethod triggered;
    c.m_Trigger(triggered);
    // Under the defaults the trigger fires, so that the quiet below is the
    // configured limit's doing.
    bool fires = false;
    for (const Finding& f : MethodValidator(ValidationLimits(), c.m_GradientType).Validate(triggered)) {
      fires = fires || f.m_Code == c.m_Expected.m_Code;
    }
    ASSERT_TRUE(fires);
    // Only the case's own code has to vanish. The same trigger may still break a rule that no
    // limit touches.
    for (const Finding& f : MethodValidator(limits, c.m_GradientType).Validate(triggered)) {
      EXPECT_NE(f.m_Code, c.m_Expected.m_Code) << Describe({f});
    }
    for (std::size_t i = 0; i < rule->m_LimitCount; ++i) exercised.insert(rule->m_Limits[i]);
  }
  // Together the rules tried must name every limit, so a limit that is configurable but that no
  // tested rule uses makes this fail.
  EXPECT_EQ(exercised.size(), ValidationLimits::kCount);
}

TEST_F(MethodValidatorTest, AnInvertedRangeKeepsBothDefaults) {
  // Each value would do on its own, but 30 is not below 20, so the pair bounds nothing. Both then
  // go back to their defaults, 4 and 40, with one shared reason; one is stored as a number and one
  // as text to show that the comparison works across both forms.
  m_Registry->Set(velmaris::kConfigurationKey, "Tray Min Temperature",
                  velmaris::RegistryValue::Dword(30));
  m_Registry->Set(velmaris::kConfigurationKey, "Tray Max Temperature",
                  velmaris::RegistryValue::String("20"));
  const ValidationLimits limits = ValidationLimits::FromConfiguration();
  EXPECT_EQ(limits.Value(Limit::kTrayMinTemperature), 4.0);
  EXPECT_EQ(limits.Value(Limit::kTrayMaxTemperature), 40.0);
  EXPECT_EQ(limits.Reason(Limit::kTrayMaxTemperature),
            "\"Tray Min Temperature\" (30) is not below \"Tray Max Temperature\" (20)");
  EXPECT_EQ(limits.Reason(Limit::kTrayMinTemperature),
            limits.Reason(Limit::kTrayMaxTemperature));
}

// A limit is in the unit of the values it bounds, as their classes give it.
TEST_F(MethodValidatorTest, LimitsAreInTheUnitsOfTheirValues) {
  struct Case {
    Limit m_Limit;
    std::vector<std::string> m_Path;
  };
  // Each limit is paired with a stored field it bounds. The flow step is a difference of two flows
  // and so has the unit of a flow.
  const Case cases[] = {
      {Limit::kPumpMaxFlow, {"VelMarisPumpInitialConditions", "FlowRate"}},
      {Limit::kPumpMaxFlowStep, {"VelMarisPumpInitialConditions", "FlowRate"}},
      {Limit::kPumpMaxPressure, {"VelMarisPumpInitialConditions", "HighPressure"}},
      {Limit::kTrayMinTemperature, {"TavikSamplerMethodConfig", "Tray Cooling Temperature"}},
      {Limit::kTrayMaxTemperature, {"TavikSamplerMethodConfig", "Tray Cooling Temperature"}},
      {Limit::kDetectorMinWavelength, {"VelMarisUVDetectorMethod", "Wavelength 1"}},
      {Limit::kDetectorMaxWavelength, {"VelMarisUVDetectorMethod", "Wavelength 2 "}},
      {Limit::kDetectorMaxOutputVoltage, {"VelMarisUVDetectorMethod", "Maximum Output Voltage"}},
  };
  // Every limit is in the table.
  EXPECT_EQ(std::size(cases), ValidationLimits::kCount);
  CVelMarisMethod method;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Path.back());
    // The lookup goes by stored names, so a renamed field gives no value and is caught by the
    // ASSERT before it is read.
    const auto value = FindStoredValue(method, StoredPath(c.m_Path));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(ValidationLimits::DefinitionOf(c.m_Limit).m_Unit, value->Unit());
    // Two missing units would be equal and pass the check above, so the limit must have a unit at
    // all.
    EXPECT_NE(ValidationLimits::DefinitionOf(c.m_Limit).m_Unit, velmaris::FieldUnit::kNone);
  }
}

TEST_F(MethodValidatorTest, ValueTextsRoundTrip) {
  // The text is a short one that still reads back as the same float; printed as a double, 0.3f
  // would show its rounding error.
  EXPECT_EQ(velmaris::FloatValueText(0.3f), "0.3");
  EXPECT_EQ(velmaris::FloatValueText(-0.0f), "-0.0");
  EXPECT_EQ(velmaris::FloatValueText(1e10f), "1e+10");
  EXPECT_EQ(velmaris::FloatValueText(-std::numeric_limits<float>::infinity()), "-Infinity");
  // Written as a subtraction because 2147483648 does not fit an int, so the plain literal with a
  // minus sign would have a wider type.
  EXPECT_EQ(velmaris::IntValueText(-2147483647 - 1), "-2147483648");
  // Starts at a value other than the one parsed, so that the check shows the write. The names are
  // matched with their case: "Warning" is refused.
  Severity severity = Severity::kNote;
  EXPECT_TRUE(velmaris::ParseSeverity("warning", &severity));
  EXPECT_EQ(severity, Severity::kWarning);
  EXPECT_FALSE(velmaris::ParseSeverity("Warning", &severity));
}

// Extreme stored values give findings, never an overflow.
TEST_F(MethodValidatorTest, ExtremeSharesAreSummedWithoutOverflow) {
  CVelMarisMethod method;
  SetRow(method, [](CVelMarisGradientEntry& e) {
    // The three shares add up to 6442450941, far beyond an int, so the sum and the remainder 100 -
    // B - C - D both need a wider type.
    e.PercentB() = e.PercentC() = e.PercentD() = std::numeric_limits<int>::max();
    e.PercentA() = std::numeric_limits<int>::min();
  });
  EditPump(method, [](CVelMarisInitialConditions& c) {
    c.m_PumpBStatus = c.m_PumpCStatus = 1;
    // B + C is -4294967296, which wraps to exactly 0 in 32 bits. With A at 100 such a sum would
    // look like a proper 100 and P105 would not fire.
    c.m_PumpBComp = c.m_PumpCComp = std::numeric_limits<int>::min();
  });
  const std::vector<Finding> findings = MethodValidator().Validate(method);
  std::set<std::string> codes;
  for (const Finding& f : findings) codes.insert(f.m_Code);
  // P106 is not among them, as the pump's channels in use add up to far less than 100. G109 is
  // missing too: the row's wrong total is told by G110, about A, and not a second time.
  EXPECT_EQ(codes, (std::set<std::string>{"P104", "P105", "G107", "G110"})) << Describe(findings);
}

}  // namespace
