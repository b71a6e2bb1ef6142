/*
 * Checks the solvent use, gradient segments and column figures worked out for one run of a method.
 * A RunSummary does its computing in the constructor, from a method and its settings, and the
 * tests read the resulting fields and the printed text. Volumes are compared with integrals of
 * flow times channel share worked out by hand, over straight lines between rows and up to the stop
 * time. Unusable settings or times make the constructor throw an error whose kind and opening
 * words are checked.
 */
#include "transfer/run_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/transfer/transfer_fixture.h"
#include "transfer/transfer_error.h"

namespace velmaris {
namespace {

using transfer_test::MethodWith;
using transfer_test::Row;

// Takes the configured in-memory registry from the base fixture, which is in place before each
// test body builds its methods.
class RunSummaryTest : public transfer_test::TransferTest {};

// The initial conditions as the first row has them, channel B switched on,
// so that the pump at 0 runs them when no row is due then.
CVelMarisMethod WithInitialB(CVelMarisMethod method, int b, float flow) {
  // The method came in by value, so the caller's object keeps its own initial conditions. A gets
  // the remainder to keep the sum at 100 %.
  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  initial.m_PumpBComp = b;
  initial.m_PumpAComp = 100 - b;
  initial.m_PumpBStatus = 1;
  initial.m_FlowRate = flow;
  method.SetInitialCons(initial);
  return method;
}

TEST_F(RunSummaryTest, VolumesEqualTheHandComputedIntegrals) {
  const struct {
    const char* m_Name;
    CVelMarisMethod m_Method;
    double m_A;
    double m_B;
    double m_Total;
  } cases[] = {
      {"constant flow, a linear ramp",
       MethodWith(1.0f, 10.0f, {{0.0f, 0, 1.0f}, {10.0f, 100, 1.0f}}), 5.0, 5.0, 10.0},
      {"a flow step", MethodWith(1.0f, 10.0f, {{0.0f, 50, 1.0f}, {5.0f, 50, 1.0f},
                                                {5.0f, 50, 2.0f}, {10.0f, 50, 2.0f}}),
       7.5, 7.5, 15.0},
      {"a row after the stop time",
       MethodWith(1.0f, 10.0f, {{0.0f, 0, 1.0f}, {20.0f, 100, 1.0f}}), 7.5, 2.5, 10.0},
      {"a first row after 0",
       WithInitialB(MethodWith(1.0f, 4.0f, {{2.0f, 40, 1.0f}}), 0, 1.0f), 2.8, 1.2, 4.0},
      {"a step at one time",
       MethodWith(1.0f, 10.0f, {{0.0f, 0, 1.0f}, {5.0f, 0, 1.0f}, {5.0f, 100, 1.0f}}), 5.0,
       5.0, 10.0},
      // x = t/10, F = 1 + 0.2 t: B = integral of x F dt = 5 + 20/3.
      {"share and flow changing in one segment",
       MethodWith(1.0f, 10.0f, {{0.0f, 0, 1.0f}, {10.0f, 100, 3.0f}}), 20.0 - 35.0 / 3.0,
       35.0 / 3.0, 20.0},
      {"no timetable", MethodWith(0.5f, 8.0f, {}), 4.0, 0.0, 4.0},
  };
  for (const auto& c : cases) {
    SummarySettings settings;
    settings.m_Injections = 3;
    const RunSummary summary(c.m_Method, settings);
    EXPECT_NEAR(summary.m_Volume[0], c.m_A, 1e-12) << c.m_Name;
    EXPECT_NEAR(summary.m_Volume[1], c.m_B, 1e-12) << c.m_Name;
    EXPECT_NEAR(summary.m_TotalVolume, c.m_Total, 1e-12) << c.m_Name;
    // The four shares sum to 100 % at any moment, so the channel volumes must add up to the total,
    // which guards against a channel left out.
    const double channels =
        summary.m_Volume[0] + summary.m_Volume[1] + summary.m_Volume[2] + summary.m_Volume[3];
    EXPECT_NEAR(channels, summary.m_TotalVolume, summary.m_TotalVolume * 1e-9) << c.m_Name;
    // Only a 10 ml total is compared with its digits: 10.0000 for one injection and 30.000 for the
    // three set above. For other totals the label alone is looked for.
    EXPECT_NE(summary.Text().find("total " + std::string(c.m_Total == 10.0 ? "10.0000  30.000"
                                                                         : "")),
              std::string::npos)
        << c.m_Name << "\n"
        << summary.Text();
  }
}

TEST_F(RunSummaryTest, FourChannelsAddUpToTheFlowAsTheFormulaSays) {
  // Every channel changes and the flow with them, over uneven segments.
  CVelMarisMethod method = MethodWith(0.4f, 9.5f, {});
  CVelMarisGradientTable table;
  const struct {
    float m_Time;
    int m_A, m_B, m_C, m_D;
    float m_Flow;
  } rows[] = {{0.0f, 70, 10, 15, 5, 0.4f},
              {1.3f, 40, 30, 5, 25, 0.55f},
              {4.7f, 10, 60, 20, 10, 0.25f},
              {7.1f, 25, 25, 25, 25, 0.8f}};
  // The shared Row type carries only B, so these four-channel rows are entered one by one. Each
  // adds up to 100 %, and so does each mix interpolated between them.
  for (const auto& row : rows) {
    CVelMarisGradientEntry entry;
    entry.Time() = row.m_Time;
    entry.PercentA() = row.m_A;
    entry.PercentB() = row.m_B;
    entry.PercentC() = row.m_C;
    entry.PercentD() = row.m_D;
    entry.Flow() = row.m_Flow;
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);
  double expected[4] = {};
  double flow = 0.0;
  auto add = [&](double dt, double f0, double f1, const int (&x0)[4], const int (&x1)[4]) {
    for (int c = 0; c < 4; ++c) {
      // The integral of a product of two straight lines, term by term.
      const double a = f0 * x0[c] / 100.0;
      // With s running from 0 to 1, flow times share is a + (slope - cross) s + cross s^2, which
      // integrates to the sum below. B in the first segment: a 0.04, slope 0.125, cross 0.03 give
      // 0.0975 ml/min, over 1.3 min 0.12675 ml.
      const double slope = (f1 * x1[c] - f0 * x0[c]) / 100.0;
      const double cross = (f1 - f0) * (x1[c] - x0[c]) / 100.0;
      expected[c] += dt * (a + slope / 2.0 - cross / 2.0 + cross / 3.0);
    }
    flow += dt * (f0 + f1) / 2.0;
  };
  for (std::size_t i = 1; i < 4; ++i) {
    const int x0[4] = {rows[i - 1].m_A, rows[i - 1].m_B, rows[i - 1].m_C, rows[i - 1].m_D};
    const int x1[4] = {rows[i].m_A, rows[i].m_B, rows[i].m_C, rows[i].m_D};
    // The subtraction is done in double from the stored float times. Decimal literals such as 1.3
    // would differ from those floats by more than the 1e-12 tolerance.
    add(static_cast<double>(rows[i].m_Time) - rows[i - 1].m_Time, rows[i - 1].m_Flow,
        rows[i].m_Flow, x0, x1);
  }
  const int last[4] = {25, 25, 25, 25};
  // The last row's mix and flow hold until the stop time: 2.4 min at 0.8 ml/min is 1.92 ml, 0.48
  // ml for each channel.
  add(9.5 - static_cast<double>(rows[3].m_Time), rows[3].m_Flow, rows[3].m_Flow, last, last);
  const RunSummary summary(method, SummarySettings());
  double channels = 0.0;
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(summary.m_Volume[c], expected[c], 1e-12) << c;
    channels += summary.m_Volume[c];
  }
  EXPECT_NEAR(summary.m_TotalVolume, flow, 1e-12);
  EXPECT_NEAR(channels, summary.m_TotalVolume, summary.m_TotalVolume * 1e-9);
}

TEST_F(RunSummaryTest, SegmentsColumnDwellAndReEquilibration) {
  const CVelMarisMethod method =
      MethodWith(1.0f, 15.0f, {{0.0f, 5, 1.0f}, {1.0f, 5, 1.0f}, {11.0f, 95, 1.0f}});
  SummarySettings settings;
  settings.m_Column = Column::Parse("150x4.6/5", "--column");
  settings.m_Dwell = 1.0;
  const RunSummary summary(method, settings);
  // The rows give 0 to 1 and 1 to 11 min, and the hold up to the stop at 15 min is a third
  // segment. B rises 90 % in 10 min, so its slope is 9 % per min and A falls at the same rate; the
  // flat ends do not count as gradient.
  ASSERT_EQ(summary.m_Segments.size(), 3u);
  EXPECT_EQ(summary.m_Segments[0].m_Slope[1], 0.0);
  EXPECT_DOUBLE_EQ(summary.m_Segments[1].m_Slope[1], 9.0);
  EXPECT_DOUBLE_EQ(summary.m_Segments[1].m_Slope[0], -9.0);
  EXPECT_EQ(summary.m_GradientStart, 1.0);
  EXPECT_EQ(summary.m_GradientEnd, 11.0);
  EXPECT_DOUBLE_EQ(summary.m_GradientVolume, 10.0);
  // 0.68 pi 2.3^2 150 mm^3.
  const double void_volume = 0.68 * std::acos(-1.0) * 2.3 * 2.3 * 150.0 / 1000.0;
  EXPECT_NEAR(summary.m_VoidVolume, void_volume, 1e-12);
  EXPECT_NEAR(*summary.m_DwellTime, 1.0, 1e-12);
  // Ten void volumes of 1.6951 ml at 1 ml/min plus 1 min to flush the dwell volume, 17.951 min.
  // These values are optional, filled here because a column and a dwell volume were set.
  EXPECT_NEAR(*summary.m_EquilibrationTime, 10.0 * void_volume + 1.0, 1e-12);
  const std::string text = summary.Text();
  EXPECT_NE(text.find("  1.000 - 11.000 min A -9, B +9\n"), std::string::npos) << text;
  EXPECT_NE(text.find("gradient 1.000 - 11.000 min, 10.0000 ml, 5.90 column volumes\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("column 150x4.6/5: void volume 1.6951 ml (void fraction 0.68)\n"),
            std::string::npos)
      << text;
}

TEST_F(RunSummaryTest, BadSettingsAndUnsummableMethodsAreRefusedByName) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CVelMarisMethod good = MethodWith(1.0f, 10.0f, {{0.0f, 5, 1.0f}});
  SummarySettings no_injections;
  no_injections.m_Injections = 0;
  SummarySettings bad_fraction;
  // A fraction of exactly 1 is already refused, since the range excludes both ends.
  bad_fraction.m_VoidFraction = 1.0;
  SummarySettings dwell;
  // Valid by itself, but a dwell time divides by the flow at 0. The case using it has an initial
  // flow of 1 and a row at 0 with flow 0, and the row decides.
  dwell.m_Dwell = 0.5;
  const struct {
    const char* m_Name;
    CVelMarisMethod m_Method;
    SummarySettings m_Settings;
    TransferError::Kind m_Kind;
    const char* m_Message;
  } cases[] = {
      {"no injections", good, no_injections, TransferError::Kind::kArgument,
       "--injections: 0 is outside 1 to 1000000"},
      {"void fraction 1", good, bad_fraction, TransferError::Kind::kArgument,
       "--void-fraction: 1 is not a fraction above 0 and below 1"},
      {"NaN time", MethodWith(1.0f, 10.0f, {{0.0f, 5, 1.0f}, {nan, 50, 1.0f}}), {},
       TransferError::Kind::kMethod, "row 1: Gradient Time NaN cannot be placed in the run"},
      {"NaN stop time", MethodWith(1.0f, nan, {{0.0f, 5, 1.0f}}), {},
       TransferError::Kind::kMethod, "VelMarisPumpInitialConditions/RunTime NaN"},
      {"dwell at flow 0", MethodWith(1.0f, 10.0f, {{0.0f, 5, 0.0f}}), dwell,
       TransferError::Kind::kMethod, "the flow at 0 is 0 ml/min"},
  };
  for (const auto& c : cases) {
    try {
      // The temporary is enough, as the constructor itself must throw; getting past this line is
      // the failure.
      RunSummary(c.m_Method, c.m_Settings);
      ADD_FAILURE() << c.m_Name << ": taken";
    } catch (const TransferError& error) {
      EXPECT_EQ(error.GetKind(), c.m_Kind) << c.m_Name;
      EXPECT_EQ(std::string(error.what()).rfind(c.m_Message, 0), 0u)
          << c.m_Name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace velmaris
