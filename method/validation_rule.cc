/*
 * Keeps the validation rules as one constant table and hands it out whole or one entry at a time
 * by code. Nothing is evaluated here: an entry describes its condition in words and names the
 * configurable limits that bound it, without their numbers. Both functions give access to the same
 * entries, which are not changed after they are built, so what they return stays valid until the
 * program ends. Entries follow the order in which a method stores its components, which is why the
 * sampler configuration rules, S201 onwards, come after the detector's.
 */
#include "method/validation_rule.h"

#include <cstring>

namespace velmaris {

namespace {

using L = ValidationLimits::Limit;
// Two error rules can share one sum. With B 30, C 20 and D 0 in use the pump mixes 50 % A, so a
// stored A of 40 falls under P105. With B 60, C 30 and D 20 the sum is 110 and A would be -10,
// which is P106. G109 and G110 split the timetable rows the same way.
constexpr Severity kError = Severity::kError;
// The same field can be an error or a warning depending on its channel: a share out of range on a
// channel that is mixed is an error (P104, G107), while a share on a channel that is not mixed is
// a warning (P108, G108).
constexpr Severity kWarning = Severity::kWarning;
// The injection volume shows the step down to a note: above the loop volume it is an error for a
// partial-loop injection (S102), but for a full loop a difference is only noted (S103), as the
// whole loop is injected anyway.
constexpr Severity kNote = Severity::kNote;

// A row of the gradient timetable is named by its fields alone here; its
// full path is VelMarisPumpGradient/Gradient Table/Gradient Array/<row>/.
const std::vector<ValidationRule> kRules = {
    {"P101", kError, "pump `FlowRate`", "not above 0, or not a number",
     "above 0 ml/min", {}, 0},
    {"P102", kError, "pump `FlowRate`", "above the pump's flow rating", "",
     {L::kPumpMaxFlow}, 1},
    {"P103", kError, "pump `RunTime`", "not above 0, or not a number",
     "above 0 min", {}, 0},
    {"P104", kError, "pump `PumpBComp`, `PumpCComp`, `PumpDComp` of a channel in use",
     "below 0 or above 100", "0 to 100 %", {}, 0},
    {"P105", kError, "pump `PumpAComp`",
     "A and the channels in use do not add up to 100: A differs from "
     "100 - B - C - D, the share the pump mixes",
     "sum 100 %", {}, 0},
    {"P106", kError, "pump `PumpAComp`",
     "the channels in use add up to more than 100, so A would be below 0",
     "B + C + D up to 100 %", {}, 0},
    {"P107", kWarning, "pump `PumpBStatus`, `PumpCStatus`, `PumpDStatus`",
     "a channel is in use that the configured gradient type does not mix",
     "type 1: A; 2: A, B; 3: A to C; 4: A to D", {}, 0},
    {"P108", kWarning, "pump `PumpBComp`, `PumpCComp`, `PumpDComp` of a channel not in use",
     "holds a share, which the pump does not mix (its status is 0)", "0 %",
     {}, 0},
    {"P109", kError, "pump `HighPressure`, `LowPressure`", "below 0",
     "0 psi or more", {}, 0},
    {"P110", kError, "pump `LowPressure`", "at or above `HighPressure`",
     "below the high limit", {}, 0},
    {"P111", kError, "pump `HighPressure`", "above the pump's pressure rating",
     "", {L::kPumpMaxPressure}, 1},
    {"P112", kError, "pump `Hold Gradient Flow Reduce %`",
     "below 0 or above 100", "0 to 100 %", {}, 0},

    {"G101", kError, "row `Gradient Time`", "not a number or infinite",
     "a finite time", {}, 0},
    {"G102", kError, "row `Gradient Time`", "below 0", "0 min or more", {},
     0},
    {"G103", kWarning, "row `Gradient Time`",
     "earlier than the time of the row stored before it", "ascending", {}, 0},
    {"G104", kError, "row `Gradient Time`",
     "the same time as two earlier rows: two rows at one time are a step, a "
     "third never runs",
     "each time at most twice", {}, 0},
    {"G105", kNote, "row `Gradient Time`",
     "the earliest row comes after time 0: until then the pump goes from its "
     "initial conditions to that row in a straight line",
     "first row at 0 min", {}, 0},
    {"G106", kWarning, "row `Gradient Time`",
     "after the stop time (pump `RunTime`), so the row never runs",
     "up to `RunTime`", {}, 0},
    {"G107", kError, "row `Gradient\\tB`, `Gradient\\tC`, `Gradient\\tD` of a channel the gradient type mixes",
     "below 0 or above 100", "0 to 100 %", {}, 0},
    {"G108", kWarning, "row `Gradient\\tB`, `Gradient\\tC`, `Gradient\\tD` of a channel the gradient type does not mix",
     "holds a share, which the pump does not mix", "0 %", {}, 0},
    {"G109", kError, "row `Gradient\\tA`",
     "A and the channels mixed do not add up to 100: A differs from "
     "A' = 100 - B - C - D, the share the pump mixes and the report prints",
     "sum 100 %", {}, 0},
    {"G110", kError, "row `Gradient\\tA`",
     "the channels mixed add up to more than 100, so A' = 100 - B - C - D "
     "is below 0",
     "B + C + D up to 100 %", {}, 0},
    {"G111", kError, "row `Gradient Flow`", "below 0, or not a number",
     "0 ml/min or more", {}, 0},
    {"G112", kError, "row `Gradient Flow`", "above the pump's flow rating",
     "", {L::kPumpMaxFlow}, 1},
    {"G113", kNote, "row `Gradient Flow`",
     "changes from the row stored before it by more than the step limit",
     "", {L::kPumpMaxFlowStep}, 1},

    {"E101", kNote, "events `Initial Switch1` ... `Initial Switch8`",
     "a state with no meaning of its own (shown as No Change)",
     "0 No Change, 1 On, 2 Off, 3 Pulse", {}, 0},
    {"E102", kNote, "row `Gradient\\tEventA`, `Gradient\\tEventB`, `Gradient\\tEvent3` ... `Gradient\\tEvent8`",
     "neither off nor on", "0 off, 1 on", {}, 0},

    {"S101", kError, "sampler `InjectionVolume`", "not above 0, or not a number",
     "above 0 \xB5l", {}, 0},
    {"S102", kError, "sampler `InjectionVolume`",
     "above `Loop Vol` for any injection method but \"Full Loop\" (a "
     "partial-loop or \xB5l pick-up injection must fit the loop)",
     "up to `Loop Vol`", {}, 0},
    {"S103", kNote, "sampler `InjectionVolume`",
     "differs from `Loop Vol` for \"Full Loop\", which injects the whole "
     "loop",
     "equal to `Loop Vol`", {}, 0},
    {"S104", kError, "sampler `Loop Vol`", "not above 0", "above 0 \xB5l",
     {}, 0},
    {"S105", kError, "sampler `Flush Vol`", "below 0", "0 \xB5l or more", {},
     0},
    {"S106", kError, "sampler `Needle Height`", "below 0", "0 mm or more",
     {}, 0},
    {"S107", kWarning, "sampler `VialNumber`", "not a position text",
     "\"A,1\" (letter A-Z, comma, number from 1) or \"4\" (number from 1)",
     {}, 0},
    {"S108", kWarning, "sampler `Injection Method`",
     "none of the injection methods the sampler knows",
     "\"Full Loop\", \"Partial Loop\", \"\xB5l Pick up\"", {}, 0},
    {"S109", kNote, "sampler `Sampling Syringe Speed`",
     "none of the speeds the sampler knows", "\"Normal\", \"Low\", \"High\"",
     {}, 0},
    {"D101", kError, "detector `Wavelength 1`, `Wavelength 2 `",
     "outside the detector's range", "",
     {L::kDetectorMinWavelength, L::kDetectorMaxWavelength}, 2},
    {"D102", kError, "detector `Signal Range`", "not above 0, or not a number",
     "above 0", {}, 0},
    {"D103", kError, "detector `Time Constant`", "not above 0, or not a number",
     "above 0", {}, 0},
    {"D104", kError, "detector `Maximum Output Voltage`",
     "not above 0, not a number, or above the output's range", "above 0 V",
     {L::kDetectorMaxOutputVoltage}, 1},

    {"S201", kWarning, "sampler configuration `First Transport Vial`, `Last Transport Vial`",
     "set, but not a position text",
     "empty, \"A,1\" or \"4\" as for `VialNumber`", {}, 0},
    {"S202", kError, "sampler configuration `First Transport Vial`",
     "after `Last Transport Vial` (both in one notation)",
     "up to the last vial", {}, 0},
    {"S203", kError, "sampler configuration `Tray Cooling Temperature`",
     "outside the cooler's range while `Tray Cooling` is on", "",
     {L::kTrayMinTemperature, L::kTrayMaxTemperature}, 2},
};

}  // namespace

// Returns the table itself, not a copy. A reader must go by m_LimitCount before looking at
// m_Limits: the empty braces of a rule without limits zero both slots, and zero is kPumpMaxFlow,
// so P101 would seem to be bound by the flow rating. Where the count is 2, as in D101 and S203,
// the minimum comes first and the maximum second. Fixed words and a limit can also stand together,
// as in D104.
const std::vector<ValidationRule>& ValidationRules() { return kRules; }

// The match is exact, case included, so "g111" finds nothing. The result points into the table, so
// the caller neither frees it nor needs to copy it.
const ValidationRule* FindValidationRule(const char* code) {
  // strcmp must not be given a null pointer, so a null code is answered like an unknown one.
  if (code == nullptr) return nullptr;
  // A scan from the front: "G101" passes the twelve pump rules and matches the thirteenth entry.
  // The first match wins, so a code used twice would hide its later entry.
  for (const ValidationRule& rule : kRules) {
    // Compares the characters, since a caller's text seldom has the same address as the table's.
    // The loop variable must stay a reference: the address of a copy would dangle after the
    // return.
    if (std::strcmp(rule.m_Code, code) == 0) return &rule;
  }
  // An unknown or empty code ends here, so callers test for null before using the result.
  return nullptr;
}

}  // namespace velmaris
