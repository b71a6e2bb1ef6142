/*
 * Pins down the arithmetic and the verdicts of moving a chromatographic method from one column
 * geometry to another. A typical test builds a method from timetable rows, parses two column
 * strings into settings, runs the transfer and then reads both the written method and the report
 * of factors and checks. The expected numbers come from the geometry: flow goes with diameter
 * squared over particle size, volumes with diameter squared times length, times with volume over
 * flow. Verdicts only inform, as a transfer judged outside the limits still writes its output,
 * whereas refused input throws and leaves the output as it was.
 */
#include "transfer/method_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/persistence/stored_values.h"
#include "pump/gradient_course.h"
#include "tests/transfer/transfer_fixture.h"
#include "transfer/transfer_error.h"

namespace velmaris {
namespace {

using transfer_test::MethodWith;
using transfer_test::Row;

// The base SetUp puts an in-memory registry with the whole line configured in place before a test
// body runs, so methods are built inside the bodies and not as globals.
class MethodTransferTest : public transfer_test::TransferTest {};

// Leaves the other settings at their defaults, so a test that needs a manual flow, dwell volumes
// or plate numbers sets them on the returned object.
TransferSettings Between(const std::string& from, const std::string& to) {
  TransferSettings settings;
  settings.m_From = Column::Parse(from, "--from");
  settings.m_To = Column::Parse(to, "--to");
  return settings;
}

// The reference points into the report, which must therefore outlive it. A missing name records a
// failure without stopping the test and falls back to a static empty check, so the reference stays
// valid.
const TransferCheck& CheckNamed(const TransferReport& report, const std::string& name) {
  for (const TransferCheck& check : report.m_Checks) {
    if (check.m_Name == name) return check;
  }
  ADD_FAILURE() << "no check " << name;
  static const TransferCheck none;
  return none;
}

// The 0 after a missing name also fails the caller's comparison, since the factors looked up here
// are expected well above 0.
double FactorNamed(const TransferReport& report, const std::string& name) {
  for (const TransferFactor& factor : report.m_Factors) {
    if (factor.m_Name == name) return factor.m_Value;
  }
  ADD_FAILURE() << "no factor " << name;
  return 0;
}

// Works on the table that GetGradient hands out. A bad index fails the expectation but does not
// abort, and the caller then compares a default entry.
CVelMarisGradientEntry RowOf(const CVelMarisMethod& method, int index) {
  CVelMarisGradientTable table = method.GetGradient();
  CVelMarisGradientEntry entry;
  EXPECT_EQ(table.GetTableEntry(index, entry), 1);
  return entry;
}

// The tolerance is relative, a thousandth of the expected value, because the expected factors are
// written with five digits. An expected 0 would leave no tolerance at all, so zeros are compared
// with EXPECT_EQ instead.
#define EXPECT_WITHIN_PERMILLE(actual, expected) \
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-3)

// Flow: (2.1/4.6)^2 * 5/3.5 = 0.29773. Volume: (2.1/4.6)^2 * 100/150 = 0.13894. Time is volume
// over flow, 0.13894/0.29773 = 0.46667, so the row at 15 min moves to 7 min and the stop time from
// 20 to 9.333 min. The percentages of B stay.
TEST_F(MethodTransferTest, HplcToUhplcColumnGivesTheWorkedExampleFactors) {
  const CVelMarisMethod method =
      MethodWith(1.0f, 20.0f, {{0.0f, 5, 1.0f}, {15.0f, 95, 1.0f}});
  CVelMarisMethod out;
  const TransferReport report =
      TransferMethod(method, Between("150x4.6/5", "100x2.1/3.5"), &out);
  EXPECT_WITHIN_PERMILLE(FactorNamed(report, "flow"), 0.29773);
  EXPECT_WITHIN_PERMILLE(FactorNamed(report, "time"), 0.46667);
  EXPECT_WITHIN_PERMILLE(FactorNamed(report, "injection volume"), 0.13894);
  CVelMarisInitialConditions initial;
  out.GetInitialCons(initial);
  EXPECT_WITHIN_PERMILLE(initial.m_FlowRate, 0.29773);
  EXPECT_WITHIN_PERMILLE(initial.m_RunTime, 20.0 * 0.46667);
  EXPECT_WITHIN_PERMILLE(RowOf(out, 1).Time(), 15.0 * 0.46667);
  EXPECT_WITHIN_PERMILLE(RowOf(out, 1).Flow(), 0.29773);
  EXPECT_EQ(RowOf(out, 1).PercentB(), 95);
  CTavikAutoSamplerInitialCons sampler;
  out.GetSamplerInitialCons(sampler);
  EXPECT_WITHIN_PERMILLE(sampler.m_InjectionVolume, 10.0 * 0.13894);

  // 150 mm over 5 um is 30000 and 100 mm over 3.5 um is 28571, a change of -4.76 %. m_Change is a
  // fraction, hence the factor 100, and it is optional, so its presence is asserted before it is
  // read.
  const TransferCheck& length = CheckNamed(report, "L/dp");
  ASSERT_TRUE(length.m_Change.has_value());
  EXPECT_WITHIN_PERMILLE(*length.m_Change * 100.0, -4.76);
  EXPECT_EQ(length.m_Verdict, TransferVerdict::kAllowed);
  EXPECT_EQ(CheckNamed(report, "flow").m_Verdict, TransferVerdict::kAllowed);
  EXPECT_TRUE(report.Allowed());
  EXPECT_NE(report.Text().find("L/dp: 30000 \xE2\x86\x92 28571 (-4.76 %), limit -25 % to "
                               "+50 % of the original: allowed"),
            std::string::npos)
      << report.Text();
}

// The volume factor is (2.1/4.6)^2 * 50/250 = 0.04168. With the flow set to 0.2 of the original,
// times scale by 0.04168/0.2 = 0.2084, which takes 10 min to 2.084 min. Geometry alone would give
// 0.2084 ml/min, and a gradient method does not get the latitude an isocratic one has.
TEST_F(MethodTransferTest, AFlowByHandScalesTimesWithItAndIsOutsideForAGradient) {
  const CVelMarisMethod method =
      MethodWith(1.0f, 12.0f, {{0.0f, 5, 1.0f}, {10.0f, 95, 1.0f}});
  TransferSettings settings = Between("250x4.6/5", "50x2.1/5");
  settings.m_Flow = 0.2;
  CVelMarisMethod out;
  const TransferReport report = TransferMethod(method, settings, &out);
  EXPECT_WITHIN_PERMILLE(RowOf(out, 1).Time(), 2.084);
  EXPECT_FLOAT_EQ(RowOf(out, 1).Flow(), 0.2f);
  const TransferCheck& flow = CheckNamed(report, "flow");
  EXPECT_EQ(flow.m_Verdict, TransferVerdict::kOutside);
  EXPECT_EQ(flow.m_Reason, "the flow is outside the allowed adjustment for a gradient method");
  EXPECT_FALSE(report.Allowed());
}

// The limits themselves count as allowed. 74.99 mm gives -25.01 % and 150.01 mm gives +50.01 %,
// both outside, while a particle of 4.0001 um shifts the ratio by only -0.0025 %.
TEST_F(MethodTransferTest, LengthOverParticleEdgesAreAllowedAndJustBeyondAreNot) {
  // 100 mm / 4 um is 25 000; 75 and 150 mm are exactly -25 % and +50 %.
  const struct {
    const char* m_To;
    TransferVerdict m_Verdict;
  } cases[] = {
      {"75x4.6/4", TransferVerdict::kAllowed},
      {"150x4.6/4", TransferVerdict::kAllowed},
      {"74.99x4.6/4", TransferVerdict::kOutside},
      {"150.01x4.6/4", TransferVerdict::kOutside},
      {"100x4.6/4.0001", TransferVerdict::kAllowed},
  };
  const CVelMarisMethod method = MethodWith(1.0f, 10.0f, {{0.0f, 5, 1.0f}, {8.0f, 95, 1.0f}});
  for (const auto& c : cases) {
    CVelMarisMethod out;
    const TransferReport report = TransferMethod(method, Between("100x4.6/4", c.m_To), &out);
    EXPECT_EQ(CheckNamed(report, "L/dp").m_Verdict, c.m_Verdict) << c.m_To;
  }
}

// Every stored value of `method` with its path, as bytes.
std::vector<std::pair<std::string, std::string>> StoredValues(const CVelMarisMethod& method) {
  struct Collector : StoredValueVisitor {
    std::vector<std::pair<std::string, std::string>> m_Values;
    void Value(const StoredPath& path, const StoredValue& value) override {
      std::string bytes;
      // A value that is neither four bytes wide nor text is kept with empty bytes, so for such a
      // value only the path takes part in a comparison.
      if (value.Bytes4() != nullptr) {
        bytes.assign(static_cast<const char*>(value.Bytes4()), 4);
      } else if (value.Text() != nullptr) {
        bytes = *value.Text();
      }
      m_Values.emplace_back(path.Text(), bytes);
    }
  } collector;
  EXPECT_TRUE(WalkStoredValues(method, collector));
  return collector.m_Values;
}

// The two rows at 20 min form a step and must both survive, in order. Values that do not scale
// must come back bit for bit.
TEST_F(MethodTransferTest, ThereAndBackGivesTheOriginalWithinFloatRounding) {
  CVelMarisMethod method = MethodWith(
      1.5f, 31.0f, {{0.0f, 5, 1.5f}, {2.0f, 5, 1.5f}, {20.0f, 60, 1.2f}, {20.0f, 95, 1.5f},
                    {25.0f, 95, 1.5f}, {26.0f, 5, 1.5f}},
      20.0f);
  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);
  // Gives the detector a value of its own, so that a transfer which dropped or reset the detector
  // part would show up in the byte comparison.
  detector.m_Wavelength1 = 214;
  method.SetUVDetector(detector);
  CVelMarisMethod there;
  CVelMarisMethod back;
  TransferMethod(method, Between("150x4.6/5", "100x2.1/2.7spp"), &there);
  TransferMethod(there, Between("100x2.1/2.7spp", "150x4.6/5"), &back);

  const auto before = StoredValues(method);
  const auto after = StoredValues(back);
  ASSERT_EQ(before.size(), after.size());
  int scaled = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Values are paired by position, so a differing path has to stop the test before unrelated
    // values are compared.
    ASSERT_EQ(before[i].first, after[i].first);
    const std::string& path = before[i].first;
    auto ends = [&](const std::string& name) {
      return path.size() >= name.size() &&
             path.compare(path.size() - name.size(), name.size(), name) == 0;
    };
    // The leading slash matters: the row's loading flow also ends in "Flow" but must stay
    // unchanged, and a looser suffix would put it among the scaled values.
    const bool is_scaled = ends("/Gradient Time") || ends("/Gradient Flow") ||
                           ends("/FlowRate") || ends("/RunTime") || ends("/InjectionVolume");
    if (!is_scaled) {
      EXPECT_EQ(before[i].second, after[i].second) << path;
      continue;
    }
    ++scaled;
    float old_value, new_value;
    // The bytes sit in a string, so they are copied into a float rather than read through a cast
    // pointer, which would break the aliasing rules.
    std::memcpy(&old_value, before[i].second.data(), 4);
    std::memcpy(&new_value, after[i].second.data(), 4);
    // Two roundings to float, each half an ulp.
    EXPECT_NEAR(new_value, old_value, std::fabs(old_value) * 2.5e-7) << path;
  }
  // Flow rate, run time and injection volume, plus time and flow for each of the six rows. The
  // count catches a suffix that no longer matches a stored path.
  EXPECT_EQ(scaled, 3 + 2 * 6);
}

TEST_F(MethodTransferTest, DwellVolumesBecomeAHoldOrAnInjectionDelay) {
  const CVelMarisMethod method =
      MethodWith(1.0f, 20.0f, {{0.0f, 5, 1.0f}, {15.0f, 95, 1.0f}});
  TransferSettings settings = Between("150x4.6/5", "100x2.1/3.5");
  // 1.0 ml scaled by 0.13894 is 0.139 ml; a 0.05 ml system is short of it
  // by 0.089 ml, at 0.29773 ml/min 0.299 min.
  settings.m_DwellFrom = 1.0;
  settings.m_DwellTo = 0.05;
  CVelMarisMethod out;
  TransferReport report = TransferMethod(method, settings, &out);
  // 441/3174 is the volume factor written exactly, (2.1^2 * 100)/(4.6^2 * 150). The hold is 0.2987
  // min and shifts every later time by that much: the last row to 7.299 min, the stop time to
  // 9.632 min.
  const double hold = (1.0 * 441.0 / 3174.0 - 0.05) / 0.29773;
  CVelMarisGradientTable table = out.GetGradient();
  ASSERT_EQ(table.GetSize(), 3);
  EXPECT_EQ(RowOf(out, 0).Time(), 0.0f);
  EXPECT_EQ(RowOf(out, 0).PercentB(), 5);
  EXPECT_WITHIN_PERMILLE(RowOf(out, 1).Time(), hold);
  EXPECT_EQ(RowOf(out, 1).PercentB(), 5);
  EXPECT_WITHIN_PERMILLE(RowOf(out, 2).Time(), 15.0 * 0.46667 + hold);
  CVelMarisInitialConditions initial;
  out.GetInitialCons(initial);
  EXPECT_WITHIN_PERMILLE(initial.m_RunTime, 20.0 * 0.46667 + hold);

  // Now the target system has too much dwell: 0.5 - 0.1389 = 0.3611 ml, at 0.29773 ml/min 1.213
  // min. A timetable cannot start before 0, so the rows get no hold and a note asks for a later
  // injection. The size of 2 also shows that the earlier three-row result in `out` was replaced.
  settings.m_DwellTo = 0.5;
  report = TransferMethod(method, settings, &out);
  EXPECT_EQ(out.GetGradient().GetSize(), 2);
  ASSERT_FALSE(report.m_Notes.empty());
  EXPECT_NE(report.m_Notes[0].find("delay the injection by 1.213 min"), std::string::npos)
      << report.m_Notes[0];
}

TEST_F(MethodTransferTest, AHoldBeforeAFirstRowAfterZeroHoldsTheInitialConditions) {
  // The pump runs from its initial conditions (5 % B) to the first row: the
  // hold keeps 5 % B, and the ramp to the first row starts after it.
  CVelMarisMethod method = MethodWith(1.0f, 20.0f, {{2.0f, 30, 1.0f}, {15.0f, 95, 1.0f}});
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  // MethodWith copies B from the first row, here 30 %. Setting 5 % makes the start differ from
  // that row, so a hold taken from the wrong place is noticed.
  initial.m_PumpBComp = 5;
  initial.m_PumpAComp = 95;
  initial.m_PumpBStatus = 1;
  method.SetInitialCons(initial);
  CVelMarisInitialEvents events;
  method.GetInitialEvents(events);
  // The fixture's rows carry EventA 1, so a 0 in the hold row can only have come from the initial
  // events.
  events.InitSwitch1() = 0;
  method.SetInitialEvents(events);
  // Equal columns make the factors 1, which leaves the dwell difference alone: 0.5 ml at 1 ml/min
  // is a hold of 0.5 min.
  TransferSettings settings = Between("150x4.6/5", "150x4.6/5");
  settings.m_DwellFrom = 1.0;
  settings.m_DwellTo = 0.5;
  CVelMarisMethod out;
  TransferMethod(method, settings, &out);
  ASSERT_EQ(out.GetGradient().GetSize(), 3);
  EXPECT_FLOAT_EQ(RowOf(out, 0).Time(), 0.5f);
  EXPECT_EQ(RowOf(out, 0).PercentB(), 5);
  EXPECT_EQ(RowOf(out, 0).EventA(), 0);
  EXPECT_FLOAT_EQ(RowOf(out, 1).Time(), 2.5f);
  EXPECT_EQ(RowOf(out, 1).PercentB(), 30);
  const GradientCourse course = GradientCourse::Of(out);
  EXPECT_DOUBLE_EQ(course.At(0.25).m_Share[1], 5.0);
  // Halfway between the end of the hold at 0.5 min (5 %) and the shifted row at 2.5 min (30 %)
  // lies 17.5 %.
  EXPECT_DOUBLE_EQ(course.At(1.5).m_Share[1], 17.5);
}

// Without rows the flow may change by up to 50 %, limit included: 1.5 passes and 1.51 does not.
// The stop time goes with the inverse of the flow, 10/1.5 = 6.667 min.
TEST_F(MethodTransferTest, AnIsocraticMethodScalesFlowAndStopTimeUnderTheIsocraticRule) {
  const CVelMarisMethod method = MethodWith(1.0f, 10.0f, {});
  TransferSettings settings = Between("150x4.6/5", "150x4.6/5");
  settings.m_Flow = 1.5;
  CVelMarisMethod out;
  TransferReport report = TransferMethod(method, settings, &out);
  EXPECT_FALSE(report.m_Gradient);
  EXPECT_EQ(CheckNamed(report, "flow").m_Verdict, TransferVerdict::kAllowed);
  CVelMarisInitialConditions initial;
  out.GetInitialCons(initial);
  EXPECT_FLOAT_EQ(initial.m_RunTime, 10.0f / 1.5f);
  settings.m_Flow = 1.51;
  report = TransferMethod(method, settings, &out);
  EXPECT_EQ(CheckNamed(report, "flow").m_Verdict, TransferVerdict::kOutside);
}

TEST_F(MethodTransferTest, AChangeOfParticleKindTakesThePlateNumberRule) {
  const CVelMarisMethod method = MethodWith(1.0f, 10.0f, {{0.0f, 5, 1.0f}, {8.0f, 95, 1.0f}});
  TransferSettings settings = Between("150x4.6/5", "100x4.6/2.7spp");
  CVelMarisMethod out;
  TransferReport report = TransferMethod(method, settings, &out);
  // L/dp does not apply across particle kinds, and the plate numbers that would replace it are not
  // given yet. A check that was not made does not count against Allowed().
  EXPECT_EQ(CheckNamed(report, "L/dp").m_Verdict, TransferVerdict::kNotChecked);
  EXPECT_EQ(CheckNamed(report, "plate number").m_Verdict, TransferVerdict::kNotChecked);
  EXPECT_TRUE(report.Allowed());
  // 19000 over 12000 is +58.3 % and lies outside; 18000 is exactly +50 % and still allowed.
  settings.m_PlatesFrom = 12000;
  settings.m_PlatesTo = 19000;
  report = TransferMethod(method, settings, &out);
  EXPECT_EQ(CheckNamed(report, "plate number").m_Verdict, TransferVerdict::kOutside);
  settings.m_PlatesTo = 18000;
  report = TransferMethod(method, settings, &out);
  EXPECT_EQ(CheckNamed(report, "plate number").m_Verdict, TransferVerdict::kAllowed);
}

TEST_F(MethodTransferTest, BadInputIsRefusedByNameAndChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CVelMarisMethod good = MethodWith(1.0f, 10.0f, {{0.0f, 5, 1.0f}, {8.0f, 95, 1.0f}});
  const struct {
    const char* m_Name;
    CVelMarisMethod m_Method;
    TransferSettings m_Settings;
    TransferError::Kind m_Kind;
    const char* m_Message;
  } cases[] = {
      {"dwell from one side", good,
       [] {
         TransferSettings s = Between("150x4.6/5", "100x2.1/3.5");
         s.m_DwellTo = 0.2;
         return s;
       }(),
       TransferError::Kind::kArgument,
       "--dwell-to without --dwell-from: a compensation from one dwell volume is a guess; "
       "give both or neither"},
      {"zero flow by hand", good,
       [] {
         TransferSettings s = Between("150x4.6/5", "100x2.1/3.5");
         s.m_Flow = 0.0;
         return s;
       }(),
       TransferError::Kind::kArgument, "--flow: 0 is not a flow in ml/min above 0"},
      {"initial flow 0", MethodWith(0.0f, 10.0f, {{0.0f, 5, 1.0f}}),
       Between("150x4.6/5", "100x2.1/3.5"), TransferError::Kind::kMethod,
       "VelMarisPumpInitialConditions/FlowRate 0.0: the initial flow must be above 0"},
      {"NaN time", MethodWith(1.0f, 10.0f, {{0.0f, 5, 1.0f}, {nan, 95, 1.0f}}),
       Between("150x4.6/5", "100x2.1/3.5"), TransferError::Kind::kMethod,
       "row 1: Gradient Time NaN cannot be scaled"},
      {"time beyond a float", MethodWith(1.0f, 3e38f, {{0.0f, 5, 1.0f}}),
       Between("10x4.6/20", "1000x4.6/0.5"), TransferError::Kind::kResult,
       "RunTime: 3e+38"},
      {"injection rounds to 0", MethodWith(1.0f, 10.0f, {{0.0f, 5, 1.0f}}, 1.0f),
       Between("250x4.6/5", "50x2.1/5"), TransferError::Kind::kResult,
       "InjectionVolume: 1.0 \xE2\x86\x92 0.04168 \xC2\xB5l rounds to 0.0"},
  };
  for (const auto& c : cases) {
    // `out` starts as a valid method, so a transfer that wrote some fields before throwing would
    // differ from the copy.
    CVelMarisMethod out = good;
    CVelMarisMethod untouched = out;
    try {
      TransferMethod(c.m_Method, c.m_Settings, &out);
      ADD_FAILURE() << c.m_Name << ": taken";
    } catch (const TransferError& error) {
      EXPECT_EQ(error.GetKind(), c.m_Kind) << c.m_Name;
      // rfind from position 0 matches only at the start, so the message may go on after the
      // expected prefix.
      EXPECT_EQ(std::string(error.what()).rfind(c.m_Message, 0), 0u)
          << c.m_Name << ": " << error.what();
    }
    EXPECT_EQ(out == untouched, 1) << c.m_Name;
  }
}

}  // namespace
}  // namespace velmaris
