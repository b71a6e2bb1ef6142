/*
 * Holds the switch states a run starts with as plain integers and passes them to other objects, to
 * a field list and to two report sinks. Construction sets the defaults; Fields then hands out the
 * members' own addresses, so work done through the list reaches this object directly. Both Print
 * overloads walk one switch table and take their words from GetOutputSwitchString, so the two
 * reports agree. The defaults, the comparison, Fields and the switch table each list the members
 * on their own, so a new switch has to be added to all four.
 */
#include "pump/initial_events.h"

#include <string>
#include <tuple>
#include <typeinfo>

namespace {

// Fields fills the same entries for every object: the stored layout is
// kept from run to run.
const PersistentObject::FixedLayout kFixedLayout(
    typeid(CVelMarisInitialEvents));

}  // namespace

CVelMarisInitialEvents::CVelMarisInitialEvents() : PersistentObject() {
  // The int members have no initializers in the class, so without this call they would start with
  // indeterminate values.
  CommonConstruct();
}

// Member-wise; the copy gets a fresh framework state.
CVelMarisInitialEvents::CVelMarisInitialEvents(
    const CVelMarisInitialEvents& other) = default;

// Member-wise; the base keeps its own state.
CVelMarisInitialEvents& CVelMarisInitialEvents::operator=(
    const CVelMarisInitialEvents& other) = default;

CVelMarisInitialEvents::~CVelMarisInitialEvents() = default;

void CVelMarisInitialEvents::CommonConstruct() {
  m_EventsEnabled = 0;
  m_InitSwitch1 = 1;
  m_InitSwitch2 = 1;
  m_InitSwitch3 = 1;
  m_InitSwitch6 = 1;
  m_InitSwitch7 = 1;
  m_InitSwitch8 = 1;
}

// Overwrites this object with `other`; SetViewMethod copies the opposite way.
void CVelMarisInitialEvents::GetViewMethod(
    const CVelMarisInitialEvents& other) {
  *this = other;
}

void CVelMarisInitialEvents::SetViewMethod(
    CVelMarisInitialEvents& other) const {
  other = *this;
}

int CVelMarisInitialEvents::operator==(
    const CVelMarisInitialEvents& other) const {
  // The members in the order they are compared, stopping at the first
  // difference (operator!= is its opposite).
  auto compared = [](const CVelMarisInitialEvents& o) {
    // The tuples hold references to the members, not copies, so they must not outlive the two
    // objects compared.
    return std::tie(o.m_EventsEnabled, o.m_InitSwitch1, o.m_InitSwitch2,
                    o.m_InitSwitch3, o.m_InitSwitch6, o.m_InitSwitch7,
                    o.m_InitSwitch8);
  };
  return compared(*this) == compared(other) ? 1 : 0;
}

int CVelMarisInitialEvents::operator!=(
    const CVelMarisInitialEvents& other) const {
  return *this == other ? 0 : 1;
}

void CVelMarisInitialEvents::GetOutputSwitchString(int state,
                                                   std::string& text) {
  switch (state) {
    case 1:
      text = "On";
      break;
    case 2:
      text = "Off";
      break;
    case 3:
      text = "Pulse";
      break;
    default:
      text = "No Change";
      break;
  }
}

void CVelMarisInitialEvents::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  // The size and the indexes below must agree: an eighth entry would need resize(8) and index 7.
  // The handler argument is left as the caller set it.
  fields.resize(7);
  fields[0]("Events Enabled", &m_EventsEnabled);
  fields[1]("Initial Switch1", &m_InitSwitch1);
  fields[2]("Initial Switch2", &m_InitSwitch2);
  fields[3]("Initial Switch3", &m_InitSwitch3);
  fields[4]("Initial Switch6", &m_InitSwitch6);
  fields[5]("Initial Switch7", &m_InitSwitch7);
  fields[6]("Initial Switch8", &m_InitSwitch8);
}

namespace {

struct SwitchLine {
  const char* label;
  int CVelMarisInitialEvents::*state;
};

// Row order is print order. m_EventsEnabled has no row, so neither report shows it.
constexpr SwitchLine kSwitchLines[] = {
    {"Switch 1\t", &CVelMarisInitialEvents::m_InitSwitch1},
    {"Switch 2\t", &CVelMarisInitialEvents::m_InitSwitch2},
    {"Switch 3\t", &CVelMarisInitialEvents::m_InitSwitch3},
    {"Switch 6\t", &CVelMarisInitialEvents::m_InitSwitch6},
    {"Switch 7\t", &CVelMarisInitialEvents::m_InitSwitch7},
    {"Switch 8\t", &CVelMarisInitialEvents::m_InitSwitch8},
};

}  // namespace

void CVelMarisInitialEvents::Print(ReportPrinter* printer) {
  if (printer == nullptr) return;
  printer->PrintHeading("Initial Events", 0);
  printer->PrintBlankLine(1, 0);
  std::string text;
  for (const SwitchLine& line : kSwitchLines) {
    // `text` is overwritten on each pass; m_InitSwitch3 == 2 gives the line "Switch 3\tOff".
    GetOutputSwitchString(this->*line.state, text);
    printer->PrintLine(line.label + text);
  }
  printer->PrintBlankLine(1, 0);
}

void CVelMarisInitialEvents::Print(ExportRecord* record) {
  if (record == nullptr) return;
  record->WriteText("Initial Events");
  // The first newline ends the heading, the second leaves an empty line.
  record->WriteText("\n\n");
  std::string text;
  for (const SwitchLine& line : kSwitchLines) {
    GetOutputSwitchString(this->*line.state, text);
    record->WriteText((line.label + text).c_str());
    record->WriteText("\n");
  }
}
