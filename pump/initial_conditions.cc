#include "pump/initial_conditions.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <tuple>
#include <typeinfo>

#include "host/report/format.h"
#include "host/configuration/configuration_values.h"
#include "host/configuration/registry.h"
#include "pump/gradient_type.h"

using velmaris::FieldUnit;
using velmaris::kColumnCrpValue;

namespace {

// Fields fills the same entries for every object: the stored layout is
// kept from run to run.
const PersistentObject::FixedLayout kFixedLayout(
    typeid(CVelMarisInitialConditions));

}  // namespace

CVelMarisInitialConditions::CVelMarisInitialConditions()
    : PersistentObject(),
      m_FlowRate(0.3f),
      m_RunTime(1.0f),
      m_PumpDComp(0),
      m_PumpCComp(0),
      m_PumpBComp(0),
      m_PumpAComp(100),
      m_SolventA("Solvent A"),
      m_SolventB("Solvent B"),
      m_SolventC("Solvent C"),
      m_SolventD("Solvent D"),
      m_PumpBStatus(0),
      m_PumpCStatus(0),
      m_PumpDStatus(0),
      m_HighPressure(4000),
      m_LowPressure(0),
      m_HoldGradientActive(0),
      m_FlowReducePercent(100),
      m_FlowReduce(0) {}

// Member-wise; the base keeps its own state.
CVelMarisInitialConditions& CVelMarisInitialConditions::operator=(
    const CVelMarisInitialConditions& other) = default;

CVelMarisInitialConditions::~CVelMarisInitialConditions() = default;

void CVelMarisInitialConditions::GetViewMethod(
    const CVelMarisInitialConditions& other) {
  *this = other;
}

void CVelMarisInitialConditions::SetViewMethod(
    CVelMarisInitialConditions& other) const {
  other = *this;
}

int CVelMarisInitialConditions::operator==(
    const CVelMarisInitialConditions& other) const {
  // The members in the order they are compared, stopping at the first
  // difference (operator!= is its opposite).
  auto compared = [](const CVelMarisInitialConditions& o) {
    return std::tie(o.m_FlowRate, o.m_RunTime, o.m_PumpDComp, o.m_PumpCComp,
                    o.m_PumpBComp, o.m_PumpAComp, o.m_SolventA, o.m_SolventB,
                    o.m_SolventC, o.m_SolventD, o.m_PumpBStatus,
                    o.m_PumpCStatus, o.m_PumpDStatus, o.m_HighPressure,
                    o.m_LowPressure, o.m_HoldGradientActive,
                    o.m_FlowReducePercent, o.m_FlowReduce);
  };
  return compared(*this) == compared(other) ? 1 : 0;
}

int CVelMarisInitialConditions::operator!=(
    const CVelMarisInitialConditions& other) const {
  return *this == other ? 0 : 1;
}

int CVelMarisInitialConditions::PercentB() const {
  return m_PumpBStatus != 0 ? m_PumpBComp : 0;
}

int CVelMarisInitialConditions::PercentC() const {
  return m_PumpCStatus != 0 ? m_PumpCComp : 0;
}

int CVelMarisInitialConditions::PercentD() const {
  return m_PumpDStatus != 0 ? m_PumpDComp : 0;
}

int CVelMarisInitialConditions::PercentA() const {
  // Shares are never range-checked, so the remainder is computed wide and
  // wrapped to 32 bits as the stored ints would: no overflow trap on a
  // nonsense method.
  const long long remainder = 100LL - PercentB() - PercentC() - PercentD();
  return static_cast<int>(static_cast<unsigned int>(remainder));
}

void CVelMarisInitialConditions::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  fields.resize(18);
  fields[0]("FlowRate", &m_FlowRate, FieldUnit::kMlPerMinute);
  fields[1]("RunTime", &m_RunTime, FieldUnit::kMinutes);
  fields[2]("PumpAComp", &m_PumpAComp, FieldUnit::kPercent);
  fields[3]("PumpBComp", &m_PumpBComp, FieldUnit::kPercent);
  fields[4]("PumpCComp", &m_PumpCComp, FieldUnit::kPercent);
  fields[5]("PumpDComp", &m_PumpDComp, FieldUnit::kPercent);
  fields[6]("SolventA", &m_SolventA);
  fields[7]("SolventB", &m_SolventB);
  fields[8]("SolventC", &m_SolventC);
  fields[9]("SolventD", &m_SolventD);
  fields[10]("PumpBStatus", &m_PumpBStatus);
  fields[11]("PumpCStatus", &m_PumpCStatus);
  fields[12]("PumpDStatus", &m_PumpDStatus);
  fields[13]("HighPressure", &m_HighPressure, FieldUnit::kPsi);
  fields[14]("LowPressure", &m_LowPressure, FieldUnit::kPsi);
  fields[15]("Hold Gradient Active", &m_HoldGradientActive);
  fields[16]("Hold Gradient Flow Reduce %", &m_FlowReducePercent,
            FieldUnit::kPercent);
  fields[17]("Flow Reduce", &m_FlowReduce);
}

namespace {

constexpr char kHeading[] = "VelMaris HPLC Pump Initial Conditions";
constexpr char kHoldGradientText[] = "Hold Gradient Active on";
constexpr char kReduceFlowText[] = " Reduce flow rate at (%) ";
constexpr int kReduceFlowPadding = 23;

// The stored share (not the effective one) and the solvent of one channel.
struct ChannelLine {
  const char* letter;
  int share;
  const std::string* name;
};

// How many channel lines, A first, the configured gradient type shows.
int ChannelCount(int gradient_type) {
  switch (gradient_type) {
    case 4:
      return 4;
    case 3:
      return 3;
    case 2:
      return 2;
    default:
      return 1;
  }
}

// The column CRP value, read anew at every print; 1.0 when nothing readable
// is stored.
double ReadColumnCrp() {
  double crp = 1.0;
  ReadRegistryPath(kColumnCrpValue.Path(), crp, HKEY_LOCAL_MACHINE);
  return crp;
}

// A configured value beyond the float range becomes the infinity that the
// hardware conversion gives, without the undefined behaviour of converting
// an out-of-range double.
float ToFloat(double value) {
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
    // Below this magnitude a double still rounds to FLT_MAX.
    const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    const float limit = std::fabs(value) < overflow ? FLT_MAX : HUGE_VALF;
    return value < 0 ? -limit : limit;
  }
  return static_cast<float>(value);
}

std::string ReduceFlowLine(int percent) {
  return kReduceFlowText + std::string(kReduceFlowPadding, ' ') +
         velmaris::FormatValue("%d", percent);
}

}  // namespace

// The channel lines are built piece by piece so that a solvent name is
// printed as it stands: a '%' or a tab in it is never read as a format.
void CVelMarisInitialConditions::Print(ExportRecord* record) {
  if (record == nullptr) return;
  record->WriteText((std::string(kHeading) + "\n\n").c_str());
  const int channels = ChannelCount(GetGradientType());
  const float crp = ToFloat(ReadColumnCrp());

  const ChannelLine lines[] = {{"A", m_PumpAComp, &m_SolventA},
                               {"B", m_PumpBComp, &m_SolventB},
                               {"C", m_PumpCComp, &m_SolventC},
                               {"D", m_PumpDComp, &m_SolventD}};
  for (int i = 0; i < channels; ++i) {
    const std::string line = std::string(lines[i].letter) + "%\t\t\t\t\t\t" +
                             velmaris::FormatValue("%d", lines[i].share) +
                             "\t(" + *lines[i].name + ")";
    record->WriteText(line.c_str());
    record->WriteText("\n");
  }

  record->WriteFormatString("Flow (ml/min)\t%.03f", m_FlowRate);
  record->WriteFormatString("Stop Time (mins)\t%.01f", m_RunTime);
  record->WriteFormatString("CRP value\t%.03f", crp);
  record->WriteFormatString("High Pressure (psi)\t%d", m_HighPressure);
  record->WriteFormatString("Low Pressure (psi)\t%d", m_LowPressure);

  if (m_FlowReduce != 0) {
    record->WriteText((std::string(kHoldGradientText) + "\n").c_str());
    record->WriteText(ReduceFlowLine(m_FlowReducePercent).c_str());
  } else if (m_HoldGradientActive != 0) {
    record->WriteText(kHoldGradientText);
  }
}

void CVelMarisInitialConditions::Print(ReportPrinter* printer) {
  if (printer == nullptr) return;
  printer->PrintHeading(kHeading, 0);
  printer->PrintBlankLine(1, 0);
  const int channels = ChannelCount(GetGradientType());
  const float crp = ToFloat(ReadColumnCrp());

  printer->PrintLine(std::string("Solvents"));
  const ChannelLine lines[] = {{"A", m_PumpAComp, &m_SolventA},
                               {"B", m_PumpBComp, &m_SolventB},
                               {"C", m_PumpCComp, &m_SolventC},
                               {"D", m_PumpDComp, &m_SolventD}};
  for (int i = 0; i < channels; ++i) {
    printer->PrintLine("   " + std::string(lines[i].letter) + "%\t" +
                       velmaris::FormatValue("%3d", lines[i].share) + "  " +
                       *lines[i].name);
  }
  printer->PrintBlankLine(1, 0);

  printer->PrintLine("Flow (ml/min)\t%.03f", m_FlowRate);
  printer->PrintLine("Stop Time (mins)\t%.01f", m_RunTime);
  printer->PrintLine("CRP value\t%.03f", crp);
  printer->PrintLine("High Pressure (psi)\t%d", m_HighPressure);
  printer->PrintLine("Low Pressure (psi)\t%d", m_LowPressure);

  // The same meaning as the export: the hold line when either flag is set,
  // the reduce percentage only with flow reduce. Neither line has a tab: the
  // reduce line keeps its fixed padding before the value, and a tab would
  // make the sink align the whole section to that long label.
  if (m_FlowReduce != 0 || m_HoldGradientActive != 0) {
    printer->PrintLine(std::string(kHoldGradientText));
  }
  if (m_FlowReduce != 0) {
    printer->PrintLine(ReduceFlowLine(m_FlowReducePercent));
  }
  printer->PrintBlankLine(1, 0);
}
