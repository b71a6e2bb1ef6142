/*
 * Checks the settings of a chromatography method, as a whole or one component at a time, and
 * reports what breaks a rule as findings with a code, a path and advice. A Validate call builds a
 * Collector around the caller's visitor, enters a component so that its name and position are
 * known, runs the Check overload for its type and flushes. The Checks find a value's stored name,
 * unit and position from the member's address, and the Collector hands findings on in a fixed
 * order. The list forms wrap the visitor forms. The limits and the gradient type are set when the
 * validator is made and are read, not changed, by the Checks.
 */
#include "method/method_validator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "detector/uv_detector_method.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/persistence/persist_types.h"
#include "host/persistence/persistent_field.h"
#include "method/stored_names.h"
#include "method/validation_rule.h"
#include "method/velmaris_method.h"
#include "pump/gradient.h"
#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "pump/initial_conditions.h"
#include "pump/initial_events.h"
#include "sampler/autosampler_initial_cons.h"
#include "sampler/autosampler_method_config.h"

namespace velmaris {

namespace {

using Limit = ValidationLimits::Limit;
using Kind = Finding::Kind;

// The option names of the sampler's texts, as its constant options name
// them.
const char kFullLoop[] = "Full Loop";
// The \xB5 is the micro sign as one byte (Latin-1), so a text that holds it as two UTF-8 bytes
// does not match. The escape ends at the l, which is no hex digit. The callers of IsOneOf pass the
// length 3 by hand, so a name added here or to the speeds needs that number changed too.
const char* const kInjectionMethods[] = {kFullLoop, "Partial Loop",
                                         "\xB5l Pick up"};
const char* const kSyringeSpeeds[] = {"Normal", "Low", "High"};

// The reference must stay one into the rule table itself: Collector::Add subtracts the table's
// start from its address to get the sorting position, which a copy of the rule would not give.
const ValidationRule& Rule(const char* code) {
  // Every code asked for here is in the table; a test walks them all.
  const ValidationRule* rule = FindValidationRule(code);
  return *rule;
}

// std::to_chars gives the shortest text that reads back as the same double, whatever the locale:
// 10.0 becomes "10" and 0.5 stays "0.5". It writes no terminating zero, so the string is built
// from the end pointer.
std::string LimitText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Int(int value) { return IntValueText(value); }
// For sums of channel shares, which are added in 64 bits so that extreme stored ints cannot
// overflow. The longest value, with its sign, takes 20 characters.
std::string Int64(std::int64_t value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
std::string Float(float value) { return FloatValueText(value); }

// False for NaN and both infinities as well as for 0 and below. Callers test the negation first,
// so a NaN lands in the finding instead of slipping through a plain comparison.
bool IsPositiveNumber(float value) { return std::isfinite(value) && value > 0.0f; }

// The channels a gradient type mixes besides A: 1 none, 2 B, 3 B and C,
// 4 B to D. The prints compute A from all three for any other type, so it
// counts as 4 here.
bool TypeMixes(int gradient_type, int channel /* 1 B, 2 C, 3 D */) {
  if (gradient_type < 1 || gradient_type > 4) return true;
  // Type 3 gives true for B (1 < 3) and C (2 < 3) and false for D; type 1 gives false for all
  // three.
  return channel < gradient_type;
}

// The text continues a message that ends in "the configured gradient type ", so it starts with the
// number and carries its own verb.
std::string TypeText(int gradient_type) {
  switch (gradient_type) {
    case 1: return "1 (isocratic) mixes A only";
    case 2: return "2 (binary) mixes A and B only";
    case 3: return "3 (ternary) mixes A, B and C only";
    default: return Int(gradient_type) + " mixes A to D";
  }
}

// Indexed from 0 by the channel loops, whereas TypeMixes counts B as 1; hence the channel + 1 in
// their calls to it.
const char kChannelLetters[] = "BCD";

// A vial position: "A,1" (a letter A-Z, a comma, a number from 1) for the
// carousel, "4" (a number from 1) for the well plate. Numbers have at most
// four digits and no leading zero.
struct Position {
  char m_Letter = 0;  // 0: the plain-number notation
  int m_Number = 0;
};

// Reads the half-open range [first, last). The length test comes before the loop and keeps the
// value at 9999 or less, so the int cannot overflow. "12" runs 1, then 1 * 10 + 2 = 12; "0",
// "012", "12345" and an empty range are refused, and a refusal leaves *number as it was.
bool ParseNumber(const char* first, const char* last, int* number) {
  if (first == last || last - first > 4 || *first == '0') return false;
  int value = 0;
  for (const char* p = first; p != last; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  *number = value;
  return true;
}

// The whole text must match: a blank, a lower-case letter or anything after the digits makes it
// fail. On failure the letter may already be set, so *position counts only when the result is
// true.
bool ParsePosition(const std::string& text, Position* position) {
  const char* first = text.data();
  const char* last = first + text.size();
  // Three characters are the least that leave a digit after the comma. "A," is therefore tried as
  // a plain number below and fails at the A.
  if (text.size() >= 3 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ',') {
    position->m_Letter = text[0];
    return ParseNumber(first + 2, last, &position->m_Number);
  }
  position->m_Letter = 0;
  return ParseNumber(first, last, &position->m_Number);
}

// Compares byte for byte, so "full loop" is not "Full Loop".
bool IsOneOf(const std::string& text, const char* const* names, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (text == names[i]) return true;
  }
  return false;
}

}  // namespace

// Gathers findings with the place they sort to (the component's position
// in the method, the row, the field's position in its table and the rule's
// position in the rule table) and hands them on in that order. Findings are
// held only until their order is settled: a component's, until the next
// component begins, and a timetable's, row by row (its Check flushes after
// each row, once every finding of the row is in).
class MethodValidator::Collector {
 public:
  // Keeps a reference to the visitor, not a copy, so the visitor must outlive the collector. The
  // Validate functions meet this by making the collector as a local of the call that received the
  // visitor.
  explicit Collector(const Visitor& visit) : m_Visit(visit) {}

  // The component the next findings belong to: its position among the
  // method's fields and its stored name.
  void Enter(int component, const std::string& name) {
    // The findings of the component before go out under their own position first. The order across
    // components therefore rests on entering them by ascending position, as the loop over the
    // method's field table does.
    Flush();
    m_Component = component;
    m_ComponentName = name;
  }
  int Component() const { return m_Component; }
  const std::string& ComponentName() const { return m_ComponentName; }

  void Add(const ValidationRule& rule, int component, int row, int field,
           std::string path, Kind kind, std::string value, std::string message) {
    // The key is made before the finding is stored, so m_Findings.size() is the index the finding
    // is about to get.
    m_Keys.push_back(Key{component, row, field, &rule - ValidationRules().data(),
                         m_Findings.size()});
    Finding finding;
    finding.m_Code = rule.m_Code;
    finding.m_Severity = rule.m_Severity;
    finding.m_Path = std::move(path);
    finding.m_Row = row;
    finding.m_Kind = kind;
    finding.m_Value = std::move(value);
    finding.m_Message = std::move(message);
    m_Findings.push_back(std::move(finding));
  }

  // Hands on every finding held, in order. Whatever comes after sorts
  // after them.
  void Flush() {
    if (m_Findings.empty()) return;
    // Row -1, used for values outside a timetable, and field -1, an address the field table does
    // not know, sort ahead of real positions. The arrival index comes last and breaks every tie,
    // so the result is the same each time although std::sort is not stable.
    auto before = [](const Key& a, const Key& b) {
      return std::tie(a.m_Component, a.m_Row, a.m_Field, a.m_Rule, a.m_Index) <
             std::tie(b.m_Component, b.m_Row, b.m_Field, b.m_Rule, b.m_Index);
    };
    // Checks that test the members in table order add their findings sorted already, and then one
    // pass is enough. Otherwise the small keys are sorted and the findings, with their strings,
    // stay where they are.
    if (!std::is_sorted(m_Keys.begin(), m_Keys.end(), before)) {
      std::sort(m_Keys.begin(), m_Keys.end(), before);
    }
    // The visitor gets the stored finding itself and may move out of it, as Listed does. That
    // costs nothing here, because both vectors are emptied right afterwards.
    for (const Key& key : m_Keys) m_Visit(m_Findings[key.m_Index]);
    // Kept for the next row: a timetable's rows each bring a few.
    m_Keys.clear();
    m_Findings.clear();
  }

 private:
  struct Key {
    int m_Component;
    int m_Row;
    int m_Field;
    std::ptrdiff_t m_Rule;
    std::size_t m_Index;  // in m_Findings, which keeps the order of arrival
  };
  const Visitor& m_Visit;
  int m_Component = -1;
  std::string m_ComponentName;
  std::vector<Key> m_Keys;
  std::vector<Finding> m_Findings;
};

namespace {

// The fields of one component object: each finding names its value by the
// member's address, and gets the path and position of the field table's
// entry for it.
class Place {
 public:
  // The component's static type selects the name table, so the object must be passed as its own
  // class and not through a base reference. Place keeps a reference to it and must not outlive it.
  template <class Component>
  Place(const Component& object, const std::string& component_name)
      : m_Names(StoredNames::Of<Component>()),
        m_Object(object),
        m_Prefix(component_name + "/") {}

  // The address must lie in the very object given to the constructor. The address of a local copy
  // of the value would not lead to the field.
  int Field(const void* member) const { return m_Names.IndexOf(m_Object, member); }
  // " ml/min": the unit the class gave the member, after a blank; "" for
  // none.
  std::string Unit(const void* member) const {
    const int field = Field(member);
    const char* unit = field < 0 ? "" : m_Names.UnitAt(static_cast<std::size_t>(field));
    return *unit == '\0' ? std::string() : std::string(" ") + unit;
  }
  // A field F of a component C gives "C/F". An unknown field (-1) gives "C/", so the finding still
  // points at its component.
  std::string Path(int field) const {
    return field < 0 ? m_Prefix
                     : m_Prefix + m_Names.NameAt(static_cast<std::size_t>(field));
  }

 private:
  const StoredNames& m_Names;
  const PersistentObject& m_Object;
  std::string m_Prefix;
};

// Enters the component of type T, for a component validated on its own:
// named as the method names the component of its type.
template <class T, class Collector>
void EnterAlone(Collector& out) {
  const StoredNames& method = StoredNames::Of<CVelMarisMethod>();
  // The first field of the method with this type wins, so a component checked alone gets the same
  // path and position as it gets within a whole method.
  for (std::size_t i = 0; i < method.Size(); ++i) {
    if (method.TypeAt(i) == std::type_index(typeid(T))) {
      out.Enter(static_cast<int>(i), method.NameAt(i));
      return;
    }
  }
  // The method has no field of this type. The findings still come out, at position -1 and with
  // paths that begin at the slash.
  out.Enter(-1, std::string());
}

// The component of type T at `offset` within `method`, or null when the
// field there holds another type.
template <class T>
const T* ComponentAt(const CVelMarisMethod& method, const StoredNames& names,
                     std::size_t field) {
  // This test is what makes the casts below valid: they trust that an object of type T really lies
  // at the offset.
  if (names.TypeAt(field) != std::type_index(typeid(T))) return nullptr;
  // The offset is applied from the PersistentObject part of the method, so the method is cast to
  // that base before its address is taken as bytes. The way back goes through PersistentObject
  // too, and the static_cast then makes any adjustment T needs.
  const char* base =
      reinterpret_cast<const char*>(static_cast<const PersistentObject*>(&method));
  return static_cast<const T*>(
      reinterpret_cast<const PersistentObject*>(base + names.OffsetAt(field)));
}

}  // namespace

MethodValidator::MethodValidator() = default;

MethodValidator::MethodValidator(ValidationLimits limits, int gradient_type)
    : m_Limits(std::move(limits)), m_GradientType(gradient_type) {}

// Makes a validator from the limits and the gradient type of the configuration. When the type
// cannot be read it stays at 4, which counts B, C and D as mixed, and m_GradientTypeReason says
// why it was not read.
MethodValidator MethodValidator::FromConfiguration() {
  MethodValidator validator(ValidationLimits::FromConfiguration(), 4);
  const std::shared_ptr<velmaris::RegistryBackend> backend =
      velmaris::CurrentRegistryBackend();
  // An error left by earlier use of the backend would otherwise be taken below for the reason this
  // read failed.
  backend->ClearError();
  int type = 0;
  // Read as GetGradientType reads it, but never written: validation leaves
  // the configuration as it found it.
  if (ReadRegistryPath(std::string(velmaris::kConfigurationKey) + "\\Gradient",
                       type, HKEY_LOCAL_MACHINE) != 0) {
    validator.m_GradientType = type;
  } else {
    // The reason must be copied before ClearError wipes it. An empty error text means that the
    // read failed without the backend reporting a fault, which is put down as "not configured".
    // Clearing afterwards keeps this failure from showing up in someone else's later look at the
    // backend.
    const std::string error = backend->LastError();
    validator.m_GradientTypeReason = error.empty() ? "not configured" : error;
    backend->ClearError();
  }
  return validator;
}

namespace {

// The list form of a validation: each finding as the visitor form hands it.
template <class Validation>
std::vector<Finding> Listed(const Validation& validation) {
  std::vector<Finding> findings;
  // The lambda turns into a temporary Visitor that lives until the call returns, which is as long
  // as the Collector's reference to it is used. Each finding is moved, not copied, out of the
  // Collector.
  validation([&findings](Finding& finding) { findings.push_back(std::move(finding)); });
  return findings;
}

}  // namespace

// Walks the method's field table in order and checks the components whose type it knows. The order
// of that table is thus the order in which components are reported.
void MethodValidator::Validate(const CVelMarisMethod& method, const Visitor& visit) const {
  Collector out(visit);
  // The method's own field table names its components and says where they
  // are; each is read in place.
  const StoredNames& names = StoredNames::Of<CVelMarisMethod>();
  for (std::size_t i = 0; i < names.Size(); ++i) {
    // A negative offset gives no place to read from, and ComponentAt would turn it into a wild
    // address.
    if (names.OffsetAt(i) < 0) continue;
    out.Enter(static_cast<int>(i), names.NameAt(i));
    // ComponentAt gives null for every type but the field's own, so at most one branch runs. A
    // field of a type not named here is entered but brings no findings; a new component type needs
    // a branch of its own.
    if (auto* pump = ComponentAt<CVelMarisInitialConditions>(method, names, i)) {
      Check(*pump, out);
    } else if (auto* gradient = ComponentAt<CVelMarisGradient>(method, names, i)) {
      // The check takes the table by non-const reference, hence the local object. The run time
      // comes from the method because the stop time is not part of the gradient.
      CVelMarisGradientTable table = gradient->GetGradientTable();
      Check(*gradient, table, method.GetRunTime(), out);
    } else if (auto* events = ComponentAt<CVelMarisInitialEvents>(method, names, i)) {
      Check(*events, out);
    } else if (auto* sampler = ComponentAt<CTavikAutoSamplerInitialCons>(method, names, i)) {
      Check(*sampler, out);
    } else if (auto* detector = ComponentAt<CVelMarisUVDetectorMethod>(method, names, i)) {
      Check(*detector, out);
    } else if (auto* config = ComponentAt<CTavikAutoSamplerMethodConfig>(method, names, i)) {
      Check(*config, out);
    }
  }
  // No further Enter follows the last component, and the Collector does not flush when it is
  // destroyed, so without this call that component's findings would be lost.
  out.Flush();
}

// The path of a component checked on its own. Enter has to come before Check, which takes the
// component's name from the Collector when it builds its paths. The gradient cannot go this way,
// since its Check also needs the table and a run time.
template <class Component>
void MethodValidator::ValidateAlone(const Component& component,
                                    const Visitor& visit) const {
  Collector out(visit);
  EnterAlone<Component>(out);
  Check(component, out);
  out.Flush();
}

void MethodValidator::Validate(const CVelMarisInitialConditions& pump,
                               const Visitor& visit) const {
  ValidateAlone(pump, visit);
}

// A run time that is not finite or not above 0 switches off the test for rows after the stop time;
// the other row checks run as usual.
void MethodValidator::Validate(const CVelMarisGradient& gradient, float run_time,
                               const Visitor& visit) const {
  Collector out(visit);
  EnterAlone<CVelMarisGradient>(out);
  CVelMarisGradientTable table = gradient.GetGradientTable();
  Check(gradient, table, run_time, out);
  out.Flush();
}

void MethodValidator::Validate(const CVelMarisInitialEvents& events,
                               const Visitor& visit) const {
  ValidateAlone(events, visit);
}

void MethodValidator::Validate(const CTavikAutoSamplerInitialCons& sampler,
                               const Visitor& visit) const {
  ValidateAlone(sampler, visit);
}

void MethodValidator::Validate(const CVelMarisUVDetectorMethod& detector,
                               const Visitor& visit) const {
  ValidateAlone(detector, visit);
}

void MethodValidator::Validate(const CTavikAutoSamplerMethodConfig& config,
                               const Visitor& visit) const {
  ValidateAlone(config, visit);
}

// The list forms all work like this one: the lambda passes a visitor as an extra argument, which
// selects the visitor overload, so the call does not come back to itself.
std::vector<Finding> MethodValidator::Validate(const CVelMarisMethod& method) const {
  return Listed([&](const Visitor& visit) { Validate(method, visit); });
}

std::vector<Finding> MethodValidator::Validate(
    const CVelMarisInitialConditions& pump) const {
  return Listed([&](const Visitor& visit) { Validate(pump, visit); });
}

std::vector<Finding> MethodValidator::Validate(const CVelMarisGradient& gradient,
                                               float run_time) const {
  return Listed([&](const Visitor& visit) { Validate(gradient, run_time, visit); });
}

std::vector<Finding> MethodValidator::Validate(const CVelMarisInitialEvents& events) const {
  return Listed([&](const Visitor& visit) { Validate(events, visit); });
}

std::vector<Finding> MethodValidator::Validate(
    const CTavikAutoSamplerInitialCons& sampler) const {
  return Listed([&](const Visitor& visit) { Validate(sampler, visit); });
}

std::vector<Finding> MethodValidator::Validate(
    const CVelMarisUVDetectorMethod& detector) const {
  return Listed([&](const Visitor& visit) { Validate(detector, visit); });
}

std::vector<Finding> MethodValidator::Validate(
    const CTavikAutoSamplerMethodConfig& config) const {
  return Listed([&](const Visitor& visit) { Validate(config, visit); });
}

// What a component's Check calls for each finding: the rule's code, the
// member the finding is about (its field found by its address), the value
// and the message.
template <class Out>
auto FieldFindings(const Place& place, Out& out) {
  // The returned function holds references to place and out, so it may be used only while both
  // exist; the Checks keep all three as locals or parameters of one call. The row is -1 because
  // these values stand in no timetable.
  return [&place, &out](const char* code, const void* member, Kind kind,
                        std::string value, std::string message) {
    const int field = place.Field(member);
    out.Add(Rule(code), out.Component(), -1, field, place.Path(field), kind,
            std::move(value), std::move(message));
  };
}

// Checks flow, run time, the shares of the four channels, the pressure limits and the flow
// reduction. The tests are mostly independent, so one bad value can bring several findings.
void MethodValidator::Check(const CVelMarisInitialConditions& pump,
                            Collector& out) const {
  const Place place(pump, out.ComponentName());
  const auto add = FieldFindings(place, out);
  const double max_flow = m_Limits.Value(Limit::kPumpMaxFlow);

  if (!IsPositiveNumber(pump.m_FlowRate)) {
    add("P101", &pump.m_FlowRate, Kind::kFloat, Float(pump.m_FlowRate),
        "the flow cannot be run; set a flow above 0" + place.Unit(&pump.m_FlowRate));
  } else if (pump.m_FlowRate > max_flow) {
    add("P102", &pump.m_FlowRate, Kind::kFloat, Float(pump.m_FlowRate),
        "the flow is above the pump's rating of " + LimitText(max_flow) +
            place.Unit(&pump.m_FlowRate) + "; set " + LimitText(max_flow) +
            place.Unit(&pump.m_FlowRate) + " or less");
  }
  if (!IsPositiveNumber(pump.m_RunTime)) {
    add("P103", &pump.m_RunTime, Kind::kFloat, Float(pump.m_RunTime),
        "the run time cannot be run; set a run time above 0" + place.Unit(&pump.m_RunTime));
  }

  // Pointers rather than values, because a finding locates its field by the member's address.
  const int* shares[3] = {&pump.m_PumpBComp, &pump.m_PumpCComp, &pump.m_PumpDComp};
  const int* statuses[3] = {&pump.m_PumpBStatus, &pump.m_PumpCStatus,
                            &pump.m_PumpDStatus};
  std::int64_t in_use = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const int share = *shares[channel];
    const int status = *statuses[channel];
    const std::string letter(1, kChannelLetters[channel]);
    if (status != 0) {
      // A share outside 0 to 100 is still summed, so it can bring a second finding: B in use at
      // 120 gives P104 and, with in_use at 120 and A at -20, P106 as well. A channel in use counts
      // here even when the gradient type does not mix it, unlike in the gradient's rows.
      in_use += share;
      if (share < 0 || share > 100) {
        add("P104", shares[channel], Kind::kInt, Int(share),
            "channel " + letter + " is in use with a share " +
                (share < 0 ? "below 0" : "above 100") +
                "; set a share from 0 to 100 %");
      }
      if (!TypeMixes(m_GradientType, channel + 1)) {
        add("P107", statuses[channel], Kind::kInt, Int(status),
            "channel " + letter + " is marked in use, but the configured "
            "gradient type " + TypeText(m_GradientType) +
                "; set the status to 0 or configure a pump that mixes " + letter);
      }
    } else if (share != 0) {
      add("P108", shares[channel], Kind::kInt, Int(share),
          "channel " + letter + " holds " + Int(share) +
              " % but is not in use (its status is 0), so the pump mixes none "
              "of it; set the share to 0 or the channel's status to 1");
    }
  }
  // A is what the channels in use leave of 100. With A stored as 50 and B and C in use at 30 each,
  // in_use is 60 and effective_a 40, so P105 reports a sum of 110 and advises 40 for A.
  const std::int64_t effective_a = 100 - in_use;
  if (effective_a < 0) {
    add("P106", &pump.m_PumpAComp, Kind::kInt, Int(pump.m_PumpAComp),
        "the channels in use add up to " + Int64(in_use) +
            " %, which leaves A at " + Int64(effective_a) +
            " %; lower B, C and D to 100 % together or less");
  } else if (pump.m_PumpAComp != effective_a) {
    add("P105", &pump.m_PumpAComp, Kind::kInt, Int(pump.m_PumpAComp),
        "A and the channels in use add up to " +
            Int64(pump.m_PumpAComp + in_use) + " %, not 100; the pump mixes A at " +
            Int64(effective_a) + " % (100 - B - C - D): set A to " +
            Int64(effective_a));
  }

  if (pump.m_HighPressure < 0) {
    add("P109", &pump.m_HighPressure, Kind::kInt, Int(pump.m_HighPressure),
        "a pressure limit below 0 cannot be met; set 0" + place.Unit(&pump.m_HighPressure) +
            " or more");
  }
  if (pump.m_LowPressure < 0) {
    add("P109", &pump.m_LowPressure, Kind::kInt, Int(pump.m_LowPressure),
        "a pressure limit below 0 cannot be met; set 0" + place.Unit(&pump.m_LowPressure) +
            " or more");
  }
  // Equal limits are reported too, since they leave no range between them. With both at 0 this is
  // the one finding about the limits' lower end, as P109 accepts 0.
  if (pump.m_LowPressure >= pump.m_HighPressure) {
    add("P110", &pump.m_LowPressure, Kind::kInt, Int(pump.m_LowPressure),
        "the low pressure limit is not below the high one (" +
            Int(pump.m_HighPressure) + place.Unit(&pump.m_HighPressure) +
            "), so no pressure is allowed; set it below the high limit");
  }
  const double max_pressure = m_Limits.Value(Limit::kPumpMaxPressure);
  if (pump.m_HighPressure > max_pressure) {
    add("P111", &pump.m_HighPressure, Kind::kInt, Int(pump.m_HighPressure),
        "the high pressure limit is above the pump's rating of " +
            LimitText(max_pressure) + place.Unit(&pump.m_HighPressure) + "; set " +
            LimitText(max_pressure) + place.Unit(&pump.m_HighPressure) + " or less");
  }
  if (pump.m_FlowReducePercent < 0 || pump.m_FlowReducePercent > 100) {
    add("P112", &pump.m_FlowReducePercent, Kind::kInt, Int(pump.m_FlowReducePercent),
        "the flow reduction is not a share of the flow; set 0 to 100 %");
  }
}

// Checks the timetable row by row and flushes after each row, so memory for findings stays at one
// row's worth however long the table is. The gradient itself is not read, only its table.
void MethodValidator::Check(const CVelMarisGradient&, CVelMarisGradientTable& table,
                            float run_time, Collector& out) const {
  const int component = out.Component();
  // Rows are the items of the list the program stores
  // ("Gradient Table/Gradient Array").
  const std::string rows_prefix =
      out.ComponentName() + "/" + StoredNames::Of<CVelMarisGradient>().ListPath() + "/";
  // Positions of the entry's fields, from a row of its own.
  CVelMarisGradientEntry layout;
  const StoredNames& names = StoredNames::Of<CVelMarisGradientEntry>();
  // A field has the same position in every entry, so the positions are worked out once from the
  // sample entry. The addresses must come from that same entry, since IndexOf relates them to the
  // object it is given.
  const int time_field = names.IndexOf(layout, &layout.Time());
  const int a_field = names.IndexOf(layout, &layout.PercentA());
  const int share_fields[3] = {names.IndexOf(layout, &layout.PercentB()),
                               names.IndexOf(layout, &layout.PercentC()),
                               names.IndexOf(layout, &layout.PercentD())};
  const int flow_field = names.IndexOf(layout, &layout.Flow());
  auto unit_of = [&names](int field) {
    const char* unit = field < 0 ? "" : names.UnitAt(static_cast<std::size_t>(field));
    return *unit == '\0' ? std::string() : std::string(" ") + unit;
  };
  const std::string time_unit = unit_of(time_field);
  const std::string flow_unit = unit_of(flow_field);
  const int event_fields[6] = {
      names.IndexOf(layout, &layout.EventA()), names.IndexOf(layout, &layout.EventB()),
      names.IndexOf(layout, &layout.Event3()), names.IndexOf(layout, &layout.Event6()),
      names.IndexOf(layout, &layout.Event7()), names.IndexOf(layout, &layout.Event8())};

  // Rows are many: each rule is looked up once.
  const ValidationRule& rule_E102 = Rule("E102");
  const ValidationRule& rule_G101 = Rule("G101");
  const ValidationRule& rule_G102 = Rule("G102");
  const ValidationRule& rule_G103 = Rule("G103");
  const ValidationRule& rule_G104 = Rule("G104");
  const ValidationRule& rule_G105 = Rule("G105");
  const ValidationRule& rule_G106 = Rule("G106");
  const ValidationRule& rule_G107 = Rule("G107");
  const ValidationRule& rule_G108 = Rule("G108");
  const ValidationRule& rule_G109 = Rule("G109");
  const ValidationRule& rule_G110 = Rule("G110");
  const ValidationRule& rule_G111 = Rule("G111");
  const ValidationRule& rule_G112 = Rule("G112");
  const ValidationRule& rule_G113 = Rule("G113");
  auto add = [&](const ValidationRule& rule, int row, int field, Kind kind, std::string value,
                 std::string message) {
    const std::string& name = names.NameAt(static_cast<std::size_t>(field));
    std::string path;
    // The 12 leaves room for the row number, at most ten digits, and the slash after it, so the
    // appends below need no second allocation. Row 7 gives the prefix, then "7/", then the field's
    // name.
    path.reserve(rows_prefix.size() + 12 + name.size());
    path.append(rows_prefix).append(Int(row)).append(1, '/').append(name);
    out.Add(rule, component, row, field, std::move(path), kind,
            std::move(value), std::move(message));
  };

  const double max_flow = m_Limits.Value(Limit::kPumpMaxFlow);
  const double max_step = m_Limits.Value(Limit::kPumpMaxFlowStep);
  const bool stop_known = IsPositiveNumber(run_time);
  // The same words for every row after the stop time, made once.
  const std::string after_stop =
      stop_known ? "the row comes after the stop time of " + Float(run_time) +
                       time_unit + " and never runs; set a time up to the stop time or a "
                       "longer RunTime"
                 : std::string();

  // Each row's findings are handed on once the row is checked, those of
  // the whole table that fall on it among them. The earliest row (G105)
  // is known only from every time: it is looked for ahead, once, when the
  // first row with a time is later than 0 (a table that starts at 0 or
  // before has no such finding). Two rows at one time are a step; a row
  // repeats a time (G104) when two rows before it have that time already:
  // while the rows are in time order those are the rows just before; once
  // they are not, each time is looked up among those met, by value (0 and
  // -0 as one).
  const int count = table.GetSize();
  CVelMarisGradientEntry row_entry;
  bool looked_ahead = false;
  int earliest_row = -1;
  float earliest_time = 0.0f;
  bool ascending = true;
  // The rows met at one time: the first two, and how many.
  struct Met {
    int m_First = -1;
    int m_Second = -1;
    int m_Count = 0;
    // Counts `row` in; true when it is the third or a later one.
    bool Add(int row) {
      if (m_Count == 0) m_First = row;
      if (m_Count == 1) m_Second = row;
      // With rows 3, 4 and 5 at one time, row 5 brings the count to 3 and returns true, while
      // m_First and m_Second still name rows 3 and 4 for the message.
      return ++m_Count > 2;
    }
  };
  Met run;  // in time order: the rows of the last time
  std::vector<std::pair<float, int>> times;  // in time order: every finite time
  std::unordered_map<float, Met> met_at;     // out of order: each time's rows
  auto time_key = [](float time) { return time == 0.0f ? 0.0f : time; };

  int previous_row = -1;
  float previous_time = 0.0f;
  bool have_flow = false;
  float previous_flow = 0.0f;
  for (int row = 0; row < count; ++row) {
    table.GetTableEntry(row, row_entry);
    CVelMarisGradientEntry& e = row_entry;

    const float time = e.Time();
    Met repeat_of;  // set for a third row at one time
    // A row without a finite time leaves previous_row and previous_time alone, so the next row is
    // compared with the last one that had a time. Its shares, flow and events are still checked
    // below.
    if (!std::isfinite(time)) {
      add(rule_G101, row, time_field, Kind::kFloat, Float(time),
          "the row has no time to run at; set a time of 0 min or more");
    } else {
      if (!looked_ahead) {
        looked_ahead = true;
        // Rows before this one had no finite time, so searching from the next row on covers the
        // table. The strict < keeps the first of several equal times: 5, 2, 2 makes row 1 the
        // earliest. With 5, 0 the earliest time ends at 0, and the test further down then drops
        // G105.
        if (time > 0.0f) {
          earliest_row = row;
          earliest_time = time;
          CVelMarisGradientEntry later;
          for (int ahead = row + 1; ahead < count; ++ahead) {
            table.GetTableEntry(ahead, later);
            const float t = later.Time();
            if (std::isfinite(t) && t < earliest_time) {
              earliest_row = ahead;
              earliest_time = t;
            }
          }
        }
      }
      if (time < 0.0f) {
        add(rule_G102, row, time_field, Kind::kFloat, Float(time),
            "the row is timed before the run starts; set a time of 0 min or more");
      }
      // Compares with the row just before, not with the latest time so far. In 1, 5, 3, 4 row 2 is
      // reported (3 < 5) but row 3 is not (4 > 3).
      const bool earlier = previous_row >= 0 && time < previous_time;
      if (earlier) {
        add(rule_G103, row, time_field, Kind::kFloat, Float(time),
            "the row is stored after row " + Int(previous_row) + " at " +
                Float(previous_time) + time_unit + ", though it comes earlier; store "
                "the rows in time order");
      }
      // A row exactly at the stop time is accepted.
      if (stop_known && time > run_time) {
        add(rule_G106, row, time_field, Kind::kFloat, Float(time), after_stop);
      }
      if (ascending && earlier) {
        ascending = false;
        met_at.reserve(times.size() + 1);
        // Until now run knew just the rows of the latest time, which is no longer enough, so the
        // times met so far are put into the map once. The results of Add are dropped because third
        // rows among them were reported when they were met. The current row is not in times yet
        // and is counted further down.
        for (const auto& seen : times) met_at[time_key(seen.first)].Add(seen.second);
        // Assigning a new vector lets go of the memory, which clear() would keep; the list is not
        // used again after the switch.
        times = std::vector<std::pair<float, int>>();
      }
      if (ascending) {
        // A new time starts a new run. Comparing with == puts 0 and -0 in the same run, as
        // time_key does for the map.
        if (!(previous_row >= 0 && time == previous_time)) run = Met();
        if (run.Add(row)) repeat_of = run;
        times.emplace_back(time, row);
      } else {
        // For the times 1, 3, 1, 1 the order breaks at row 2. The map then holds row 0 under 1 and
        // row 1 under 3; row 2 becomes the second at 1 and row 3 the third, reported against rows
        // 0 and 2.
        Met& seen = met_at[time_key(time)];
        if (seen.Add(row)) repeat_of = seen;
      }
      previous_row = row;
      previous_time = time;
    }

    const int stored[3] = {e.PercentB(), e.PercentC(), e.PercentD()};
    std::int64_t mixed = 0;
    for (int channel = 0; channel < 3; ++channel) {
      const int share = stored[channel];
      const std::string letter(1, kChannelLetters[channel]);
      // What decides here is the configured type, as a row has no status per channel. With type 2
      // and a row of A 60, B 40, C 5, C brings G108 and stays out of the sum, so A is expected at
      // 60 and G109 does not follow.
      if (TypeMixes(m_GradientType, channel + 1)) {
        mixed += share;
        if (share < 0 || share > 100) {
          add(rule_G107, row, share_fields[channel], Kind::kInt, Int(share),
              "channel " + letter + " has a share " +
                  (share < 0 ? "below 0" : "above 100") +
                  "; set a share from 0 to 100 %");
        }
      } else if (share != 0) {
        add(rule_G108, row, share_fields[channel], Kind::kInt, Int(share),
            "channel " + letter + " holds " + Int(share) +
                " %, but the configured gradient type " + TypeText(m_GradientType) +
                "; set the share to 0");
      }
    }
    // Follows the same arithmetic as the initial conditions: a negative rest is a matter of
    // lowering B, C and D, and any other mismatch a matter of A. The two findings therefore
    // exclude each other.
    const std::int64_t effective_a = 100 - mixed;
    const int stored_a = e.PercentA();
    if (effective_a < 0) {
      add(rule_G110, row, a_field, Kind::kInt, Int(stored_a),
          "the channels mixed add up to " + Int64(mixed) + " %, so A' = 100 - B - "
          "C - D is " + Int64(effective_a) +
              " %; lower B, C and D to 100 % together or less");
    } else if (stored_a != effective_a) {
      add(rule_G109, row, a_field, Kind::kInt, Int(stored_a),
          "A and the channels mixed add up to " + Int64(stored_a + mixed) +
              " %, not 100; the pump mixes and the report prints A' = " +
              Int64(effective_a) + " % (100 - B - C - D): set A to " +
              Int64(effective_a));
    }

    const float flow = e.Flow();
    // A flow of 0 is allowed in a row, while the initial conditions refuse it.
    if (!std::isfinite(flow) || flow < 0.0f) {
      add(rule_G111, row, flow_field, Kind::kFloat, Float(flow),
          "the flow cannot be run; set a flow of 0" + flow_unit + " or more");
    } else {
      if (flow > max_flow) {
        add(rule_G112, row, flow_field, Kind::kFloat, Float(flow),
            "the flow is above the pump's rating of " + LimitText(max_flow) + flow_unit +
                "; set " + LimitText(max_flow) + flow_unit + " or less");
      }
      // Compares with the last row whose flow was valid, and a drop counts like a rise. With a
      // step limit of 1, going from 1 to 2.5 is reported and going from 1 to 2 is not. The first
      // valid flow has nothing to be compared with.
      if (have_flow && std::fabs(static_cast<double>(flow) - previous_flow) > max_step) {
        add(rule_G113, row, flow_field, Kind::kFloat, Float(flow),
            "the flow changes from " + Float(previous_flow) + " to " + Float(flow) +
                flow_unit + " from the row before, more than " + LimitText(max_step) +
                flow_unit + " at once; ramp it over more rows if the column needs it");
      }
      // A flow above the rating is taken over too, so the way back down from it is measured as a
      // step as well.
      have_flow = true;
      previous_flow = flow;
    }

    const int events[6] = {e.EventA(), e.EventB(), e.Event3(),
                           e.Event6(), e.Event7(), e.Event8()};
    for (int i = 0; i < 6; ++i) {
      if (events[i] == 0 || events[i] == 1) continue;
      add(rule_E102, row, event_fields[i], Kind::kInt, Int(events[i]),
          "the event output is " + Int(events[i]) +
              ", neither off nor on; set 0 (off) or 1 (on)");
    }

    // The whole table's findings that fall on this row, after the row's
    // own, as they would come last in a single pass.
    if (earliest_row == row && earliest_time > 0.0f) {
      // Flush sorts by field, so this finding ends up with the row's other findings on its time,
      // not behind those on shares or flow.
      add(rule_G105, earliest_row, time_field, Kind::kFloat, Float(earliest_time),
          "the earliest row is at " + Float(earliest_time) +
              time_unit + ": until then the pump goes from its initial conditions to that "
              "row in a straight line; add a row at 0" + time_unit +
              " if the gradient should start elsewhere");
    }
    if (repeat_of.m_Count > 2) {
      add(rule_G104, row, time_field, Kind::kFloat, Float(time),
          "rows " + Int(repeat_of.m_First) + " and " + Int(repeat_of.m_Second) +
              " have the same time already, a step from the one to the other, so "
              "this row never runs; give it its own time");
    }
    // After this nothing may be added for this row or an earlier one, as it would come out of
    // order. That is why the earliest row has to be found by looking ahead and cannot wait until
    // the loop is done.
    out.Flush();
  }
}

// These states run from 0 to 3, unlike the event outputs in the gradient's rows, which are 0 or 1;
// hence two rules.
void MethodValidator::Check(const CVelMarisInitialEvents& events,
                            Collector& out) const {
  const Place place(events, out.ComponentName());
  const int* switches[6] = {&events.m_InitSwitch1, &events.m_InitSwitch2,
                            &events.m_InitSwitch3, &events.m_InitSwitch6,
                            &events.m_InitSwitch7, &events.m_InitSwitch8};
  for (const int* state : switches) {
    if (*state >= 0 && *state <= 3) continue;
    const int field = place.Field(state);
    out.Add(Rule("E101"), out.Component(), -1, field, place.Path(field),
            Kind::kInt, Int(*state),
            "the state " + Int(*state) + " has no meaning of its own and shows as "
            "No Change; set 0 (No Change), 1 (On), 2 (Off) or 3 (Pulse)");
  }
}

void MethodValidator::Check(const CTavikAutoSamplerInitialCons& sampler,
                            Collector& out) const {
  const Place place(sampler, out.ComponentName());
  const auto add = FieldFindings(place, out);
  const float volume = sampler.m_InjectionVolume;
  const int loop = sampler.m_LoopVolume;
  // A method text that is not exactly "Full Loop", an unknown one included, is treated as a
  // partial injection. Such a text can therefore bring S102 for the volume besides S108 for
  // itself.
  const bool full_loop = sampler.m_InjectionMethod == kFullLoop;
  // At most one finding comes out of this chain. For a loop of 20, a full-loop injection must be
  // exactly 20, so 15 and 25 both give S103; otherwise 15 passes and 25 gives S102. A loop of 0 or
  // less skips both comparisons and is reported by S104 alone.
  if (!IsPositiveNumber(volume)) {
    add("S101", &sampler.m_InjectionVolume, Kind::kFloat, Float(volume),
        "nothing would be injected; set an injection volume above 0" +
            place.Unit(&sampler.m_InjectionVolume));
  } else if (loop > 0 && full_loop && volume != static_cast<float>(loop)) {
    add("S103", &sampler.m_InjectionVolume, Kind::kFloat, Float(volume),
        "a full-loop injection injects the whole loop of " + Int(loop) +
            place.Unit(&sampler.m_LoopVolume) + "; set the injection volume to " +
            Int(loop) + place.Unit(&sampler.m_LoopVolume) +
            " or choose a partial-loop injection");
  } else if (loop > 0 && !full_loop && volume > static_cast<float>(loop)) {
    add("S102", &sampler.m_InjectionVolume, Kind::kFloat, Float(volume),
        "the injection does not fit the loop of " + Int(loop) +
            place.Unit(&sampler.m_LoopVolume) + "; inject " + Int(loop) +
            place.Unit(&sampler.m_LoopVolume) + " or less, or fit a larger loop");
  }
  if (sampler.m_FlushVolume < 0) {
    add("S105", &sampler.m_FlushVolume, Kind::kInt, Int(sampler.m_FlushVolume),
        "a flush volume below 0 cannot be drawn; set 0" + place.Unit(&sampler.m_FlushVolume) +
            " or more");
  }
  if (sampler.m_NeedleHeight < 0) {
    add("S106", &sampler.m_NeedleHeight, Kind::kInt, Int(sampler.m_NeedleHeight),
        "a needle height below 0 would hit the vial's bottom; set 0" +
            place.Unit(&sampler.m_NeedleHeight) + " or more");
  }
  if (loop <= 0) {
    add("S104", &sampler.m_LoopVolume, Kind::kInt, Int(loop),
        "the sample loop holds nothing; set the loop's volume, above 0" +
            place.Unit(&sampler.m_LoopVolume));
  }
  Position position;
  // The parsed position itself is not needed here. An empty reference fails and is reported,
  // unlike an empty transport vial in the configuration check below.
  if (!ParsePosition(sampler.m_VialReference, &position)) {
    add("S107", &sampler.m_VialReference, Kind::kText, sampler.m_VialReference,
        "the vial is not a position the sampler can reach; write it as \"A,1\" "
        "(carousel) or \"4\" (well plate)");
  }
  if (!IsOneOf(sampler.m_InjectionMethod, kInjectionMethods, 3)) {
    add("S108", &sampler.m_InjectionMethod, Kind::kText, sampler.m_InjectionMethod,
        "the sampler knows no such injection method; choose \"Full Loop\", "
        "\"Partial Loop\" or \"\xB5l Pick up\"");
  }
  if (!IsOneOf(sampler.m_SamplingSyringeSpeed, kSyringeSpeeds, 3)) {
    add("S109", &sampler.m_SamplingSyringeSpeed, Kind::kText,
        sampler.m_SamplingSyringeSpeed,
        "the sampler knows no such syringe speed; choose \"Normal\", \"Low\" or "
        "\"High\"");
  }
}

void MethodValidator::Check(const CVelMarisUVDetectorMethod& detector,
                            Collector& out) const {
  const Place place(detector, out.ComponentName());
  const auto add = FieldFindings(place, out);
  const double low = m_Limits.Value(Limit::kDetectorMinWavelength);
  const double high = m_Limits.Value(Limit::kDetectorMaxWavelength);
  for (const int* wavelength : {&detector.m_Wavelength1, &detector.m_Wavelength2}) {
    // Both ends of the range are allowed. The test is written as the accepted case, and the loop
    // uses pointers so that the finding names the right one of the two wavelengths.
    if (*wavelength >= low && *wavelength <= high) continue;
    add("D101", wavelength, Kind::kInt, Int(*wavelength),
        "the detector measures from " + LimitText(low) + " to " + LimitText(high) +
            place.Unit(wavelength) + "; set a wavelength in that range");
  }
  if (!IsPositiveNumber(detector.m_SignalRange)) {
    add("D102", &detector.m_SignalRange, Kind::kFloat, Float(detector.m_SignalRange),
        "no signal fits a range that is not above 0; set a signal range above 0");
  }
  if (!IsPositiveNumber(detector.m_TimeConstant)) {
    add("D103", &detector.m_TimeConstant, Kind::kFloat, Float(detector.m_TimeConstant),
        "the detector cannot filter with a time constant that is not above 0; "
        "set one above 0");
  }
  const double max_voltage = m_Limits.Value(Limit::kDetectorMaxOutputVoltage);
  const float voltage = detector.m_MaxOutputVoltage;
  // One rule covers both ends: 0, below 0 and NaN fail the first test and too high a voltage the
  // second, while the maximum itself passes.
  if (!IsPositiveNumber(voltage) || voltage > max_voltage) {
    add("D104", &detector.m_MaxOutputVoltage, Kind::kFloat, Float(voltage),
        "the output gives above 0 to " + LimitText(max_voltage) +
            " V; set a maximum output voltage in that range");
  }
}

void MethodValidator::Check(const CTavikAutoSamplerMethodConfig& config,
                            Collector& out) const {
  const Place place(config, out.ComponentName());
  const auto add = FieldFindings(place, out);
  Position first;
  Position last;
  bool first_ok = false;
  bool last_ok = false;
  // One loop body serves both vials; comparing the pointer picks which position and flag it fills.
  // A flag stays false for an empty or unreadable vial, and the order test below then leaves the
  // pair alone.
  for (const std::string* vial : {&config.m_FirstTransportVial, &config.m_LastTransportVial}) {
    Position& position = vial == &config.m_FirstTransportVial ? first : last;
    bool& ok = vial == &config.m_FirstTransportVial ? first_ok : last_ok;
    // An empty vial is what an unknown sampler type gives: not set.
    if (vial->empty()) continue;
    ok = ParsePosition(*vial, &position);
    if (!ok) {
      add("S201", vial, Kind::kText, *vial,
          "the transport vial is not a position the sampler can reach; write it "
          "as \"A,1\" (carousel) or \"4\" (well plate), or leave it empty");
    }
  }
  // Vials in two notations have no order between them.
  if (first_ok && last_ok && (first.m_Letter == 0) == (last.m_Letter == 0) &&
      std::tie(first.m_Letter, first.m_Number) > std::tie(last.m_Letter, last.m_Number)) {
    // Letters are compared first and then numbers by value, so "A,9" comes before "A,10" and
    // "A,10" before "B,1"; comparing the texts would turn the first pair round. The same vial for
    // both is accepted.
    add("S202", &config.m_FirstTransportVial, Kind::kText, config.m_FirstTransportVial,
        "the first transport vial comes after the last (" + config.m_LastTransportVial +
            "); swap them or correct one");
  }
  const double low = m_Limits.Value(Limit::kTrayMinTemperature);
  const double high = m_Limits.Value(Limit::kTrayMaxTemperature);
  const int temperature = config.m_TrayCoolingTemperature;
  // The temperature matters only while cooling is on; with it off, any stored value passes. Both
  // ends of the range are allowed.
  if (config.m_TrayCooling != 0 && (temperature < low || temperature > high)) {
    add("S203", &config.m_TrayCoolingTemperature, Kind::kInt, Int(temperature),
        "the tray cooler holds " + LimitText(low) + " to " + LimitText(high) +
            place.Unit(&config.m_TrayCoolingTemperature) +
            "; set a temperature in that range or turn tray cooling off");
  }
}

// Reads the configuration anew on every call, so a changed limit or gradient type takes effect at
// the next one. A caller with many methods can make one validator and reuse it instead.
std::vector<Finding> ValidateMethod(const CVelMarisMethod& method) {
  return MethodValidator::FromConfiguration().Validate(method);
}

}  // namespace velmaris
