/*
 * Holds the detector settings as six plain members and gives them defaults, comparison, copying,
 * persistence and two printed forms. Fields binds stored names to the members' own addresses, so
 * the persistence code works on the record itself and not on a copy. Both Print overloads draw on
 * one set of format strings, which keeps labels and number formatting the same in either output.
 * Stored names and printed labels are separate texts: the dual ratio is printed as "Dual Ratio"
 * but stored under another name.
 */
#include "detector/uv_detector_method.h"

#include <string>
#include <tuple>

#include "host/report/export_record.h"
#include "host/report/report_printer.h"

using velmaris::FieldUnit;

namespace {

constexpr char kHeading[] = "VelMaris Detector";
// The conversion has to suit the member passed with it: %d for the int members, %.1f for the
// floats, so a signal range of 1.26 prints as 1.3.
constexpr char kWavelength1Format[] = "Wavelength 1 (nm) \t%d";
constexpr char kSignalRangeFormat[] = "Signal Range \t%.1f";
constexpr char kWavelength2Format[] = "Wavelength 2 (nm) \t%d";
constexpr char kTimeConstantFormat[] = "Time Constant \t%.1f";
constexpr char kMaxOutputVoltageFormat[] = "Maximum Output Voltage \t%.1f";
constexpr char kDualRatioFormat[] = "Dual Ratio \t%d";

}  // namespace

// Without these initialisers the int and float members of a new record would hold indeterminate
// values.
CVelMarisUVDetectorMethod::CVelMarisUVDetectorMethod()
    : m_Wavelength1(254),
      m_Wavelength2(254),
      m_SignalRange(1.0f),
      m_TimeConstant(1.0f),
      m_MaxOutputVoltage(10.0f),
      m_DualRatio(1) {}

CVelMarisUVDetectorMethod::CVelMarisUVDetectorMethod(
    const CVelMarisUVDetectorMethod& other) = default;

CVelMarisUVDetectorMethod::~CVelMarisUVDetectorMethod() = default;

// Member-wise; the base keeps its own state.
CVelMarisUVDetectorMethod& CVelMarisUVDetectorMethod::operator=(
    const CVelMarisUVDetectorMethod& other) = default;

int CVelMarisUVDetectorMethod::operator==(
    const CVelMarisUVDetectorMethod& other) const {
  // The members in the order they are compared, stopping at the first
  // difference.
  auto compared = [](const CVelMarisUVDetectorMethod& o) {
    // The tuple holds references, so nothing is copied. Floats compare by ==: a record holding a
    // NaN differs even from itself, while 0.0f equals -0.0f.
    return std::tie(o.m_Wavelength1, o.m_Wavelength2, o.m_MaxOutputVoltage,
                    o.m_SignalRange, o.m_TimeConstant, o.m_DualRatio);
  };
  return compared(*this) == compared(other) ? 1 : 0;
}

int CVelMarisUVDetectorMethod::operator!=(
    const CVelMarisUVDetectorMethod& other) const {
  // The opposite of operator== for every value, NaN included: members
  // compared without side effects give the same answer in any order.
  return *this == other ? 0 : 1;
}

void CVelMarisUVDetectorMethod::GetViewMethod(
    const CVelMarisUVDetectorMethod& source) {
  *this = source;
}

void CVelMarisUVDetectorMethod::SetViewMethod(
    CVelMarisUVDetectorMethod& target) const {
  target = *this;
}

void CVelMarisUVDetectorMethod::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  // The list must have its size before the indexing below; a seventh field needs this count raised
  // as well.
  fields.resize(6);
  fields[0]("Wavelength 1", &m_Wavelength1, FieldUnit::kNanometres);
  fields[1]("Signal Range", &m_SignalRange);
  // Stored methods tell the second wavelength and the dual ratio apart by
  // the trailing blank alone: "Wavelength 2 " is the wavelength, and
  // "Wavelength 2" the dual ratio.
  fields[2]("Wavelength 2 ", &m_Wavelength2, FieldUnit::kNanometres);
  fields[3]("Maximum Output Voltage", &m_MaxOutputVoltage, FieldUnit::kVolts);
  fields[4]("Time Constant", &m_TimeConstant);
  fields[5]("Wavelength 2", &m_DualRatio);
}

void CVelMarisUVDetectorMethod::Print(ExportRecord* record) const {
  if (record == nullptr) return;
  // The temporary string lives until the end of the full expression, so the pointer stays valid
  // throughout the call.
  record->WriteText((std::string(kHeading) + "\n\n").c_str());
  record->WriteFormatString(kWavelength1Format, m_Wavelength1);
  record->WriteFormatString(kSignalRangeFormat, m_SignalRange);
  record->WriteFormatString(kWavelength2Format, m_Wavelength2);
  record->WriteFormatString(kTimeConstantFormat, m_TimeConstant);
  record->WriteFormatString(kMaxOutputVoltageFormat, m_MaxOutputVoltage);
  record->WriteFormatString(kDualRatioFormat, m_DualRatio);
}

void CVelMarisUVDetectorMethod::Print(ReportPrinter* printer) const {
  if (printer == nullptr) return;
  printer->PrintHeading(kHeading, 0);
  printer->PrintBlankLine(1, 0);
  printer->PrintLine(kWavelength1Format, m_Wavelength1);
  printer->PrintLine(kSignalRangeFormat, m_SignalRange);
  printer->PrintLine(kWavelength2Format, m_Wavelength2);
  printer->PrintLine(kTimeConstantFormat, m_TimeConstant);
  printer->PrintLine(kMaxOutputVoltageFormat, m_MaxOutputVoltage);
  printer->PrintLine(kDualRatioFormat, m_DualRatio);
  // Closes the section with a blank line, which the ExportRecord overload does not write.
  printer->PrintBlankLine(1, 0);
}
