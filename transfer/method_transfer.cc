/*
 * Scales a method's flow, times and injection volume from one column to another and judges the
 * changes against the allowed adjustments. TransferMethod works in stages on local objects: it
 * checks settings and stored values, derives the factors, computes the new values and the hold for
 * the dwell volumes, and only then writes into the table and adds a row. RowCollector supplies
 * pointers into that table, so old values are recorded before they are overwritten. Refusals are
 * thrown as TransferError before *out is assigned, whereas an exceeded limit becomes a verdict in
 * the report.
 */
#include "transfer/method_transfer.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "host/persistence/stored_values.h"
#include "host/text/value_text.h"
#include "pump/gradient_course.h"
#include "transfer/number_text.h"
#include "transfer/transfer_error.h"

namespace velmaris {

namespace {

constexpr char kArrow[] = " \xE2\x86\x92 ";
constexpr char kMicrolitres[] = "\xC2\xB5l";

// Refusals come in three kinds: kArgument for the settings, kMethod for stored values that cannot
// be scaled from, and kResult, thrown where it arises, for a new value that cannot be kept.
TransferError ArgumentError(const std::string& message) {
  return TransferError(TransferError::Kind::kArgument, message);
}
TransferError MethodError(const std::string& message) {
  return TransferError(TransferError::Kind::kMethod, message);
}

void CheckPositive(const std::optional<double>& value, const char* argument,
                   double high, const char* unit) {
  // An absent option passes here; whether it may be absent is decided by the caller.
  if (!value) return;
  if (!std::isfinite(*value) || *value <= 0.0 || *value > high) {
    throw ArgumentError(std::string(argument) + ": " + SignificantText(*value, 6) +
                        " is not a " + unit + " above 0 and up to " +
                        SignificantText(high, 6));
  }
}

void CheckSettings(const TransferSettings& settings) {
  // Column::Parse has already checked a typed column, but a Column filled in by code has not been
  // through it. The lower limits are above 0, so the later divisions by length, diameter and
  // particle size cannot meet a zero.
  settings.m_From.Check("--from");
  settings.m_To.Check("--to");
  // Unequal has_value results mean that exactly one of the two was given; the message names that
  // one first and then the missing one.
  if (settings.m_DwellFrom.has_value() != settings.m_DwellTo.has_value()) {
    throw ArgumentError(std::string(settings.m_DwellFrom ? "--dwell-from" : "--dwell-to") +
                        " without " + (settings.m_DwellFrom ? "--dwell-to" : "--dwell-from") +
                        ": a compensation from one dwell volume is a guess; give "
                        "both or neither");
  }
  for (const auto& [value, argument] :
       {std::make_pair(settings.m_DwellFrom, "--dwell-from"),
        std::make_pair(settings.m_DwellTo, "--dwell-to")}) {
    // Unlike CheckPositive, this accepts 0, a system without dwell volume.
    if (value && (!std::isfinite(*value) || *value < 0.0 || *value > kMaxDwellVolume)) {
      throw ArgumentError(std::string(argument) + ": " + SignificantText(*value, 6) +
                          " ml is outside 0 to " + SignificantText(kMaxDwellVolume, 6) +
                          " ml");
    }
  }
  // The flow ends up in a 32-bit float, hence FLT_MAX as the upper limit.
  CheckPositive(settings.m_Flow, "--flow", FLT_MAX, "flow in ml/min");
  if (settings.m_PlatesFrom.has_value() != settings.m_PlatesTo.has_value()) {
    throw ArgumentError(std::string(settings.m_PlatesFrom ? "--plates-from" : "--plates-to") +
                        " without " +
                        (settings.m_PlatesFrom ? "--plates-to" : "--plates-from") +
                        ": the plate number rule compares both columns");
  }
  CheckPositive(settings.m_PlatesFrom, "--plates-from", 1e9, "plate number");
  CheckPositive(settings.m_PlatesTo, "--plates-to", 1e9, "plate number");
}

// A scaled value as the stored form holds it, or a refusal naming it.
float Scaled(float old, double factor, const std::string& label, const char* unit) {
  const double value = static_cast<double>(old) * factor;
  // Written as a negated <= so that NaN is refused too; a plain > would be false for it.
  if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) {
    throw TransferError(TransferError::Kind::kResult,
                        label + ": " + FloatText(old) + kArrow + SignificantText(value, 6) +
                            " " + unit + " is beyond a 32-bit float; nothing was written");
  }
  const float stored = static_cast<float>(value);
  // A value other than 0 may not vanish in the conversion: the new flow is a divisor later, and a
  // row's time would fall onto the start of the run. A stored 0 stays 0 and passes.
  if (old != 0.0f && stored == 0.0f) {
    throw TransferError(TransferError::Kind::kResult,
                        label + ": " + FloatText(old) + kArrow + SignificantText(value, 6) +
                            " " + unit + " is too small for a 32-bit float; nothing was written");
  }
  return stored;
}

// The rows' times and flows, met by the walk over the table's stored values.
struct RowValue {
  std::size_t m_Row;
  std::string m_Name;
  std::string m_Path;
  // Points into the table that was walked, so it is usable only while that table exists and its
  // storage stays in place.
  float* m_Value;
  bool m_Time;  // else a flow
};

class RowCollector : public MutableStoredValueVisitor {
 public:
  std::vector<RowValue> m_Values;

  void Value(const StoredPath& path, const MutableStoredValue& value) override {
    // The last two parts of a path are the row's index and the field's name, so a shorter path
    // cannot be a row's value. The unit, not the name, then selects the field: minutes are taken
    // as a time, ml/min as a flow, and anything else is skipped.
    if (path.Size() < 3 || value.Float() == nullptr) return;
    const bool time = value.Unit() == FieldUnit::kMinutes;
    if (!time && value.Unit() != FieldUnit::kMlPerMinute) return;
    m_Values.push_back({std::stoul(path[path.Size() - 2]), path.Back(), path.Text(),
                        value.Float(), time});
  }
};

TransferCheck RelativeCheck(const std::string& name, double original, double changed) {
  TransferCheck check;
  check.m_Name = name;
  check.m_Original = original;
  check.m_New = changed;
  // From 30000 to 33333 this gives 0.111, or +11.1 %, and the allowed range is 22500 to 45000. The
  // original must not be 0, which the column limits and CheckPositive ensure for the callers here.
  check.m_Change = changed / original - 1.0;
  check.m_Limit = "-25 % to +50 % of the original";
  // Compared as products, so that an edge that is exact in binary is met
  // exactly: new >= 0.75 original and new <= 1.5 original.
  check.m_Verdict = changed >= 0.75 * original && changed <= 1.5 * original
                        ? TransferVerdict::kAllowed
                        : TransferVerdict::kOutside;
  return check;
}

}  // namespace

TransferReport TransferMethod(const CVelMarisMethod& method,
                              const TransferSettings& settings, CVelMarisMethod* out) {
  CheckSettings(settings);
  const Column& from = settings.m_From;
  const Column& to = settings.m_To;

  CVelMarisInitialConditions initial;
  method.GetInitialCons(initial);
  CVelMarisGradientTable table = method.GetGradient();
  CTavikAutoSamplerInitialCons sampler;
  method.GetSamplerInitialCons(sampler);
  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);

  const float old_flow = initial.m_FlowRate;
  // A flow given by hand is divided by the old flow, and the formula's flow is a multiple of it,
  // so 0 offers no starting point. Run time and injection volume may be 0, which simply scales to
  // 0.
  if (!std::isfinite(old_flow) || old_flow <= 0.0f) {
    throw MethodError("VelMarisPumpInitialConditions/FlowRate " + FloatText(old_flow) +
                      ": the initial flow must be above 0 to scale from");
  }
  if (!std::isfinite(initial.m_RunTime) || initial.m_RunTime < 0.0f) {
    throw MethodError("VelMarisPumpInitialConditions/RunTime " +
                      FloatText(initial.m_RunTime) + ": not a time to scale");
  }
  if (!std::isfinite(sampler.m_InjectionVolume) || sampler.m_InjectionVolume < 0.0f) {
    throw MethodError("TavikSamplerInitialCons/InjectionVolume " +
                      FloatText(sampler.m_InjectionVolume) + ": not a volume to scale");
  }

  RowCollector rows;
  std::string walk_error;
  if (!WalkStoredValues(table, rows, &walk_error)) throw MethodError(walk_error);
  for (const RowValue& value : rows.m_Values) {
    const float v = *value.m_Value;
    // A negative row time passes here, because it matters only if a hold has to be put before the
    // rows. A negative flow is refused at once.
    if (!std::isfinite(v) || (!value.m_Time && v < 0.0f)) {
      throw MethodError("row " + std::to_string(value.m_Row) + ": " + value.m_Name + " " +
                        FloatText(v) + " cannot be scaled");
    }
  }

  TransferReport report;
  report.m_From = from;
  report.m_To = to;
  const int row_count = table.GetSize();
  // Isocratic when the pump never changes the composition over the run, as
  // the course it runs says (no rows, or rows that hold the initial shares).
  {
    const GradientCourse course = GradientCourse::Of(method);
    const std::vector<GradientPoint>& points = course.Points();
    report.m_Gradient = false;
    for (const GradientPoint& point : points) {
      for (int c = 0; c < 4; ++c) {
        // Comparing with the first point, not the previous one, is enough: a composition that
        // changes and later returns still sets the flag. front() is reached only inside the loop,
        // so an empty list does no harm and counts as isocratic.
        if (point.m_Share[c] != points.front().m_Share[c]) report.m_Gradient = true;
      }
    }
  }
  bool in_order = true;
  float first_time = 0.0f;
  // Minus infinity lets the first row pass whatever its time. Equal times count as in order, since
  // only a smaller time clears the flag.
  float previous = -INFINITY;
  for (int i = 0; i < row_count; ++i) {
    CVelMarisGradientEntry row;
    table.GetTableEntry(i, row);
    if (i == 0) first_time = row.Time();
    if (row.Time() < previous) in_order = false;
    previous = row.Time();
  }

  // Example, 150x4.6/5 to 50x2.1/1.7: the volume factor is (50 x 4.41) / (150 x 21.16) = 0.0695
  // and the flow factor (4.41 x 5) / (21.16 x 1.7) = 0.613. A flow of 1 ml/min becomes 0.613
  // ml/min, and 20 microlitres injected become 1.39.
  const double volume_factor = to.VolumeScale() / from.VolumeScale();
  const double formula_flow_factor =
      (to.m_InnerDiameter * to.m_InnerDiameter * from.m_ParticleSize) /
      (from.m_InnerDiameter * from.m_InnerDiameter * to.m_ParticleSize);
  const double formula_flow = old_flow * formula_flow_factor;
  const double flow_factor =
      settings.m_Flow ? *settings.m_Flow / static_cast<double>(old_flow) : formula_flow_factor;
  // Flow factor times time factor must equal the volume factor, so that a gradient step still
  // delivers the same number of column volumes. In the example 0.0695 / 0.613 = 0.113, and 10 min
  // become 1.13 min. If half the old flow is given by hand, 0.0695 / 0.5 = 0.139 and the 10 min
  // become 1.39 min.
  const double time_factor = volume_factor / flow_factor;

  report.m_Factors.push_back(
      {"flow", flow_factor,
       settings.m_Flow ? "F2 / F1 = " + SignificantText(*settings.m_Flow, 6) + " / " +
                             FloatText(old_flow) + " (flow given by hand)"
                       : "(dc2\xC2\xB2 \xC3\x97 dp1) / (dc1\xC2\xB2 \xC3\x97 dp2)"});
  report.m_Factors.push_back(
      {"time", time_factor,
       "(F1 / F2) \xC3\x97 (L2 \xC3\x97 dc2\xC2\xB2) / (L1 \xC3\x97 dc1\xC2\xB2)"});
  report.m_Factors.push_back(
      {"injection volume", volume_factor, "(L2 \xC3\x97 dc2\xC2\xB2) / (L1 \xC3\x97 dc1\xC2\xB2)"});

  auto record = [&](const std::string& label, const std::string& path, const char* unit,
                    float old_value, float new_value) {
    report.m_Changes.push_back({label, path, unit, old_value, new_value});
  };

  const float new_flow = Scaled(old_flow, flow_factor, "FlowRate", "ml/min");
  const float old_run_time = initial.m_RunTime;
  float new_run_time = Scaled(old_run_time, time_factor, "RunTime", "min");
  const float old_injection = sampler.m_InjectionVolume;
  const float new_injection =
      Scaled(old_injection, volume_factor, "InjectionVolume", kMicrolitres);
  // The report prints one decimal: a volume that shows as 0.0 would be a
  // method that seems to inject nothing.
  if (old_injection > 0.0f && new_injection < 0.05f) {
    // An old volume of 0 does not come here, as nothing was injected before either. With the
    // example's factor, 0.5 microlitres would become 0.035 and are refused.
    throw TransferError(TransferError::Kind::kResult,
                        "InjectionVolume: " + FloatText(old_injection) + kArrow +
                            SignificantText(new_injection, 4) + " " + kMicrolitres +
                            " rounds to 0.0 in the method's report; nothing was written");
  }

  // The new values are kept apart from the table for now, because *m_Value must still hold the old
  // ones when the changes are recorded.
  std::vector<float> scaled(rows.m_Values.size());
  for (std::size_t i = 0; i < rows.m_Values.size(); ++i) {
    const RowValue& value = rows.m_Values[i];
    scaled[i] = Scaled(*value.m_Value, value.m_Time ? time_factor : flow_factor,
                       "row " + std::to_string(value.m_Row) + " " + value.m_Name,
                       value.m_Time ? "min" : "ml/min");
  }

  double hold = 0.0;
  if (settings.m_DwellFrom) {
    // The original's dwell volume, scaled to the new column, is compared with the new system's,
    // and the difference in ml divided by the new flow gives minutes. With the example's factors
    // and 1 ml/min, 2.0 ml against 0.1 ml gives (0.139 - 0.1) / 0.613 = 0.064 min of hold, while
    // 1.0 ml against 0.1 ml gives -0.050 min, a later injection. new_flow is not 0, since Scaled
    // refuses that.
    const double shift =
        (*settings.m_DwellFrom * volume_factor - *settings.m_DwellTo) / new_flow;
    if (!report.m_Gradient) {
      report.m_Notes.push_back(
          "an isocratic method: the dwell volumes delay no change of composition, "
          "nothing to make up");
    } else if (shift > 0.0) {
      // Only a hold moves the rows, so their order and a negative first time are tested on this
      // branch alone; the others just leave a note.
      if (!in_order) {
        throw MethodError(
            "the timetable's rows are not in time order: a hold cannot be put "
            "before them (sort them first)");
      }
      if (row_count > 0 && first_time < 0.0f) {
        throw MethodError("row 0: Gradient Time " + FloatText(first_time) +
                          " is before the run starts: a hold cannot be put before it");
      }
      // This is the one place that sets hold, so a value above 0 implies a gradient, rows in time
      // order and a first row not before 0.
      hold = shift;
    } else if (shift < 0.0) {
      report.m_Notes.push_back(
          "the new system's dwell volume (" + SignificantText(*settings.m_DwellTo, 5) +
          " ml) is larger than the original's scaled to the new column (" +
          SignificantText(*settings.m_DwellFrom * volume_factor, 5) +
          " ml): delay the injection by " + FixedText(-shift, 3) +
          " min after the gradient starts (the method stores no injection delay)");
    } else {
      report.m_Notes.push_back("the dwell volumes match: nothing to make up");
    }
  }

  // The hold is already in minutes of the new method, so it is added after scaling and not scaled
  // itself. Unless it was set above it is exactly 0.0, and the value is then returned unchanged.
  auto shifted = [&](float value, const std::string& label) {
    if (hold == 0.0) return value;
    const double moved = static_cast<double>(value) + hold;
    if (!(moved <= static_cast<double>(FLT_MAX))) {
      throw TransferError(TransferError::Kind::kResult,
                          label + ": beyond a 32-bit float after the hold");
    }
    return static_cast<float>(moved);
  };

  new_run_time = shifted(new_run_time, "RunTime");
  record("FlowRate", "VelMarisPumpInitialConditions/FlowRate", "ml/min", old_flow, new_flow);
  record("RunTime", "VelMarisPumpInitialConditions/RunTime", "min", old_run_time,
         new_run_time);
  // The old values are read through m_Value here, so this loop has to run before the one that
  // overwrites them. Labels and paths use the row numbers of the original, which a row added for
  // the hold does not alter.
  for (std::size_t i = 0; i < rows.m_Values.size(); ++i) {
    const RowValue& value = rows.m_Values[i];
    const std::string label = "row " + std::to_string(value.m_Row) + " " + value.m_Name;
    if (value.m_Time) scaled[i] = shifted(scaled[i], label);
    record(label, "VelMarisPumpGradient/Gradient Table/" + value.m_Path,
           value.m_Time ? "min" : "ml/min", *value.m_Value, scaled[i]);
  }
  record("InjectionVolume", "TavikSamplerInitialCons/InjectionVolume", kMicrolitres,
         old_injection, new_injection);

  // The pointers are used up before a row is added to the table, since adding one may move the
  // storage they point into.
  for (std::size_t i = 0; i < rows.m_Values.size(); ++i) *rows.m_Values[i].m_Value = scaled[i];
  initial.m_FlowRate = new_flow;
  initial.m_RunTime = new_run_time;
  sampler.m_InjectionVolume = new_injection;

  if (hold > 0.0) {
    CVelMarisGradientEntry first;
    // first_time is still the time before scaling, whereas row 0 in the table already stands at
    // the end of the hold, 0.064 min in the example.
    if (row_count > 0 && first_time == 0.0f && table.GetTableEntry(0, first)) {
      // The first row moves to the end of the hold; a copy of it at 0 holds
      // its composition, flow and events until then.
      first.Time() = 0.0f;
      table.AddTableEntry(first);
      report.m_Notes.push_back("an isocratic hold of " + FixedText(hold, 3) +
                               " min makes up the dwell volumes: a copy of row 0 at 0.0 "
                               "min, every other row and the stop time later by the "
                               "hold (rows are numbered as in the original)");
    } else if (row_count > 0) {
      // The pump runs from its initial conditions straight to the first
      // row: a row at the end of the hold with those conditions keeps them
      // until then, and the run to the first row starts there. Its events
      // are the initial event states, so that no output changes.
      table.GetTableEntry(0, first);
      // initial and table carry the new values by now, so the flow read at 0 is the scaled one and
      // needs no further factor.
      const GradientPoint start =
          GradientCourse(initial, table, GradientCourse::ConfiguredGradientType()).At(0.0);
      CVelMarisInitialEvents events;
      method.GetInitialEvents(events);
      CVelMarisGradientEntry held;
      held.Time() = static_cast<float>(hold);
      // The shares the pump mixes at 0 (channels switched off deliver
      // nothing), whole percent as the initial conditions hold them.
      held.PercentA() = static_cast<int>(std::lround(start.m_Share[0]));
      held.PercentB() = static_cast<int>(std::lround(start.m_Share[1]));
      held.PercentC() = static_cast<int>(std::lround(start.m_Share[2]));
      held.PercentD() = static_cast<int>(std::lround(start.m_Share[3]));
      held.Flow() = static_cast<float>(start.m_Flow);
      // Taking the loading flow from the first row keeps it from changing between the held row and
      // that one.
      held.LoadingFlow() = first.LoadingFlow();
      held.EventA() = events.InitSwitch1();
      held.EventB() = events.InitSwitch2();
      held.Event3() = events.InitSwitch3();
      held.Event6() = events.InitSwitch6();
      held.Event7() = events.InitSwitch7();
      held.Event8() = events.InitSwitch8();
      table.AddTableEntry(held);
      report.m_Notes.push_back("an isocratic hold of " + FixedText(hold, 3) +
                               " min makes up the dwell volumes: a row at " +
                               FixedText(hold, 3) +
                               " min holds the initial conditions and initial event "
                               "states, every other row and the stop time later by the "
                               "hold (rows are numbered as in the original)");
    }
  }

  // Checks.
  if (from.m_Kind == to.m_Kind) {
    report.m_Checks.push_back(
        RelativeCheck("L/dp", from.LengthOverParticle(), to.LengthOverParticle()));
  } else {
    // With different particle kinds the L/dp figures are shown for information: limit and verdict
    // keep the defaults of TransferCheck, and the reason points to the plate numbers.
    TransferCheck check;
    check.m_Name = "L/dp";
    check.m_Original = from.LengthOverParticle();
    check.m_New = to.LengthOverParticle();
    check.m_Change = *check.m_New / *check.m_Original - 1.0;
    check.m_Reason = "the particle kind changes: the plate number rule applies instead";
    report.m_Checks.push_back(check);
  }
  // Given plate numbers are checked for columns of the same kind too, in addition to L/dp. Testing
  // one option is enough, because CheckSettings refuses one without the other.
  if (settings.m_PlatesFrom) {
    report.m_Checks.push_back(
        RelativeCheck("plate number", *settings.m_PlatesFrom, *settings.m_PlatesTo));
  } else if (from.m_Kind != to.m_Kind) {
    // There is nothing to compare, so the original, new and change values are not set; the reason
    // names the options that would supply them.
    TransferCheck check;
    check.m_Name = "plate number";
    check.m_Limit = "-25 % to +50 % of the original";
    check.m_Reason =
        "the particle kind changes and the plate numbers of both columns are not "
        "given (--plates-from, --plates-to)";
    report.m_Checks.push_back(check);
  }
  {
    TransferCheck check;
    check.m_Name = "flow";
    check.m_Original = old_flow;
    check.m_New = new_flow;
    // A flow taken from the formula meets the rule by construction, so it is allowed without a
    // percentage.
    if (!settings.m_Flow) {
      check.m_Limit = "by the formula";
      check.m_Verdict = TransferVerdict::kAllowed;
    } else {
      // A flow given by hand is measured against the formula's flow, not the original's: 0.5
      // ml/min against 0.613 is -18.4 %. new_flow has been rounded to a float, so exact equality
      // would be too strict for a gradient method and a tolerance is used.
      const double change = static_cast<double>(new_flow) / formula_flow - 1.0;
      check.m_Change = change;
      if (report.m_Gradient) {
        check.m_Limit = "the formula's " + SignificantText(formula_flow, 5) +
                        " ml/min (a gradient method allows no further change)";
        check.m_Verdict = std::fabs(change) <= kTypedFlowTolerance ? TransferVerdict::kAllowed
                                                                   : TransferVerdict::kOutside;
        if (check.m_Verdict == TransferVerdict::kOutside) {
          check.m_Reason = "the flow is outside the allowed adjustment for a gradient method";
        }
      } else {
        check.m_Limit = "-50 % to +50 % of the formula's " + SignificantText(formula_flow, 5) +
                        " ml/min (isocratic)";
        // Both edges are allowed. For a formula flow of 0.613 ml/min the range is about 0.306 to
        // 0.919, so 0.5 passes.
        check.m_Verdict = change >= -0.5 && change <= 0.5 ? TransferVerdict::kAllowed
                                                          : TransferVerdict::kOutside;
        if (check.m_Verdict == TransferVerdict::kOutside) {
          check.m_Reason = "the flow is outside the allowed adjustment for an isocratic method";
        }
      }
    }
    report.m_Checks.push_back(check);
  }
  {
    TransferCheck check;
    check.m_Name = "injection volume";
    check.m_Original = old_injection;
    check.m_New = new_injection;
    check.m_Limit = "scaled by (L2 \xC3\x97 dc2\xC2\xB2) / (L1 \xC3\x97 dc1\xC2\xB2)";
    // The injection volume follows the column dimensions alone, even when the flow is given by
    // hand, so there is no deviation to judge.
    check.m_Verdict = TransferVerdict::kAllowed;
    report.m_Checks.push_back(check);
  }
  // The detector settings were read for these two checks only and are not written back.
  for (const auto& [name, value] : {std::make_pair("wavelength 1", detector.m_Wavelength1),
                                    std::make_pair("wavelength 2", detector.m_Wavelength2)}) {
    TransferCheck check;
    check.m_Name = name;
    check.m_Original = value;
    check.m_New = value;
    check.m_Limit = "unchanged";
    check.m_Verdict = TransferVerdict::kAllowed;
    report.m_Checks.push_back(check);
  }
  report.m_Notes.push_back(
      "shares, events, wavelengths, the loading flow and every other value are kept");

  // Starting from a copy of the original carries over whatever is not set below. The caller's
  // method is only read, and *out receives the copy once it is complete.
  CVelMarisMethod result(method);
  result.SetInitialCons(initial);
  result.SetGradient(table);
  result.SetSamplerInitialCons(sampler);
  *out = result;
  return report;
}

}  // namespace velmaris
