#include "pump/gradient_entry.h"

#include <string>
#include <tuple>
#include <typeinfo>

#include "host/report/format.h"

using velmaris::FieldUnit;

namespace {

// Both flow defaults are the float nearest 0.3, not an exact 0.3.
constexpr float kDefaultFlow = 0.3f;

// Fields fills the same thirteen scalars for every entry: a table's rows are
// saved and loaded through the class's kept layout.
const PersistentObject::FixedLayout kFixedLayout(typeid(CVelMarisGradientEntry));

}  // namespace

CVelMarisGradientEntry::CVelMarisGradientEntry() : PersistentObject() {
  CommonConstruct();
}

// Member-wise; the copy gets a fresh framework state.
CVelMarisGradientEntry::CVelMarisGradientEntry(
    const CVelMarisGradientEntry& other) = default;

CVelMarisGradientEntry::~CVelMarisGradientEntry() = default;

void CVelMarisGradientEntry::CommonConstruct() {
  m_Time = 0.0f;
  m_PercentD = 0;
  m_PercentC = 0;
  m_PercentB = 0;
  m_PercentA = 100;
  m_Flow = kDefaultFlow;
  m_EventA = 0;
  m_EventB = 0;
  m_LoadingFlow = kDefaultFlow;
  m_Event3 = 0;
  m_Event6 = 0;
  m_Event7 = 0;
  m_Event8 = 0;
}

// Member-wise; the base keeps its own state.
CVelMarisGradientEntry& CVelMarisGradientEntry::operator=(
    const CVelMarisGradientEntry& other) = default;

int CVelMarisGradientEntry::operator==(
    const CVelMarisGradientEntry& other) const {
  // The members in the order they are compared, stopping at the first
  // difference (operator!= is its opposite).
  auto compared = [](const CVelMarisGradientEntry& o) {
    return std::tie(o.m_Time, o.m_PercentD, o.m_PercentC, o.m_PercentB,
                    o.m_PercentA, o.m_Flow, o.m_LoadingFlow, o.m_EventA,
                    o.m_EventB, o.m_Event3, o.m_Event6, o.m_Event7, o.m_Event8);
  };
  return compared(*this) == compared(other) ? 1 : 0;
}

int CVelMarisGradientEntry::operator!=(
    const CVelMarisGradientEntry& other) const {
  return *this == other ? 0 : 1;
}

float& CVelMarisGradientEntry::Time() { return m_Time; }
int& CVelMarisGradientEntry::PercentA() { return m_PercentA; }
int& CVelMarisGradientEntry::PercentB() { return m_PercentB; }
int& CVelMarisGradientEntry::PercentC() { return m_PercentC; }
int& CVelMarisGradientEntry::PercentD() { return m_PercentD; }
float& CVelMarisGradientEntry::Flow() { return m_Flow; }
float& CVelMarisGradientEntry::LoadingFlow() { return m_LoadingFlow; }
int& CVelMarisGradientEntry::EventA() { return m_EventA; }
int& CVelMarisGradientEntry::EventB() { return m_EventB; }
int& CVelMarisGradientEntry::Event3() { return m_Event3; }
int& CVelMarisGradientEntry::Event6() { return m_Event6; }
int& CVelMarisGradientEntry::Event7() { return m_Event7; }
int& CVelMarisGradientEntry::Event8() { return m_Event8; }

std::string CVelMarisGradientEntry::GetTimeString() {
  return velmaris::FormatValue("%5.2f", static_cast<double>(m_Time));
}

std::string CVelMarisGradientEntry::GetAString() {
  return velmaris::FormatValue("%.1f", static_cast<double>(m_PercentA));
}

std::string CVelMarisGradientEntry::GetBString() {
  return velmaris::FormatValue("%.1f", static_cast<double>(m_PercentB));
}

std::string CVelMarisGradientEntry::GetCString() {
  return velmaris::FormatValue("%.1f", static_cast<double>(m_PercentC));
}

std::string CVelMarisGradientEntry::GetDString() {
  return velmaris::FormatValue("%.1f", static_cast<double>(m_PercentD));
}

std::string CVelMarisGradientEntry::GetFlowString() {
  return velmaris::FormatValue("%.1f", static_cast<double>(m_Flow));
}

void CVelMarisGradientEntry::Fields(
    PersistentFieldList& fields,
    EHResult (*&/*handler*/)(PersistError&, PersistentObject*)) {
  // Stored keys, byte for byte: a tab between "Gradient" and the channel or
  // event, two blanks before "Loading Flow". The entry order is not the
  // member order.
  fields.resize(13);
  fields[0]("Gradient Time", &m_Time, FieldUnit::kMinutes);
  fields[1]("Gradient\tA", &m_PercentA, FieldUnit::kPercent);
  fields[2]("Gradient\tB", &m_PercentB, FieldUnit::kPercent);
  fields[3]("Gradient\tC", &m_PercentC, FieldUnit::kPercent);
  fields[4]("Gradient\tD", &m_PercentD, FieldUnit::kPercent);
  fields[5]("Gradient Flow", &m_Flow, FieldUnit::kMlPerMinute);
  fields[6]("Gradient  Loading Flow", &m_LoadingFlow);
  fields[7]("Gradient\tEventA", &m_EventA);
  fields[8]("Gradient\tEventB", &m_EventB);
  fields[9]("Gradient\tEvent3", &m_Event3);
  fields[10]("Gradient\tEvent6", &m_Event6);
  fields[11]("Gradient\tEvent7", &m_Event7);
  fields[12]("Gradient\tEvent8", &m_Event8);
}
