/*
 * Holds one autosampler configuration as plain members and gives it defaults, comparison, copying,
 * storage and two printed forms. Construction sets fixed numbers and then picks the transport
 * vials from the sampler type in the registry. Fields gives the persistence code a key and an
 * address for each member, while both Print overloads share the text constants and put out the
 * same items in the same order. The well process order and the wash method are stored and compared
 * but not printed.
 */
#include "sampler/autosampler_method_config.h"

#include <tuple>
#include <typeinfo>

#include "host/report/export_record.h"
#include "host/configuration/configuration_values.h"
#include "host/configuration/registry.h"
#include "host/report/report_printer.h"

using velmaris::FieldUnit;
using velmaris::kSamplerTypeValue;

namespace {

// Fields fills the same entries for every object: the stored layout is
// kept from run to run.
const PersistentObject::FixedLayout kFixedLayout(
    typeid(CTavikAutoSamplerMethodConfig));

// Compared whole and case-sensitively with the registry text in the constructor, so a changed
// letter here leaves both transport vials empty.
constexpr char kWellPlate[] = "TAVIK Well Plate";
constexpr char kCarousel[] = "TAVIK Carousel";

constexpr char kHeading[] = "Tavik Autosampler Initial Conditions";
constexpr char kInjectionControlLabel[] = "L.D Injection Control \t";
constexpr char kLDFactorFormat[] = "L.D Factor  \t%.1f";
constexpr char kTrayCoolingLabel[] = "Tray Cooling  \t";
// "Tary" is the text hosts and stored reports have always shown.
constexpr char kTemperatureFormat[] = "Tary Cooling Temperature (\xB0" "C)\t%d";
constexpr char kFirstVialLabel[] = "First Transport Vial \t";
constexpr char kLastVialLabel[] = "Last Transport Vial \t";
constexpr char kWashVolumeFormat[] = "Wash Volumn\t%d";

const char* OnOff(int setting) { return setting != 0 ? "On" : "Off"; }

}  // namespace

CTavikAutoSamplerMethodConfig::CTavikAutoSamplerMethodConfig()
    : m_TrayCoolingTemperature(4),
      m_LDFactor(0.7f),
      m_LDInjectionControl(0),
      m_TrayCooling(0),
      m_WellProcessOrder(0),
      m_WashMethod(0),
      m_WashVolume(50) {
  // Stays empty when the read supplies nothing; it then matches neither name, and the vials keep
  // their empty default.
  std::string sampler_type;
  ReadRegistryPath(kSamplerTypeValue.Path(), sampler_type, HKEY_LOCAL_MACHINE);
  if (sampler_type == kWellPlate) {
    m_FirstTransportVial = "1";
    m_LastTransportVial = "4";
  } else if (sampler_type == kCarousel) {
    m_FirstTransportVial = "A,1";
    m_LastTransportVial = "A,2";
  }
}

CTavikAutoSamplerMethodConfig::CTavikAutoSamplerMethodConfig(
    const CTavikAutoSamplerMethodConfig& other) = default;

CTavikAutoSamplerMethodConfig::~CTavikAutoSamplerMethodConfig() = default;

// Member-wise; the base keeps its own state.
CTavikAutoSamplerMethodConfig& CTavikAutoSamplerMethodConfig::operator=(
    const CTavikAutoSamplerMethodConfig& other) = default;

int CTavikAutoSamplerMethodConfig::operator==(
    const CTavikAutoSamplerMethodConfig& other) const {
  // The members in the order they are compared, stopping at the first
  // difference (operator!= is its opposite).
  auto compared = [](const CTavikAutoSamplerMethodConfig& o) {
    // std::tie builds tuples of references, so no text is copied. Floats are compared exactly:
    // 0.70 and 0.72 differ here although both print as 0.7.
    return std::tie(o.m_TrayCoolingTemperature, o.m_LDFactor,
                    o.m_LDInjectionControl, o.m_TrayCooling,
                    o.m_FirstTransportVial, o.m_LastTransportVial,
                    o.m_WellProcessOrder, o.m_WashMethod, o.m_WashVolume);
  };
  return compared(*this) == compared(other) ? 1 : 0;
}

int CTavikAutoSamplerMethodConfig::operator!=(
    const CTavikAutoSamplerMethodConfig& other) const {
  return *this == other ? 0 : 1;
}

void CTavikAutoSamplerMethodConfig::GetViewMethod(
    const CTavikAutoSamplerMethodConfig& source) {
  *this = source;
}

void CTavikAutoSamplerMethodConfig::SetViewMethod(
    CTavikAutoSamplerMethodConfig& target) const {
  target = *this;
}

// The list takes the addresses of this object's own members, so it must not be used after the
// record is gone. The handler is left as the caller set it.
void CTavikAutoSamplerMethodConfig::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  // Stored keys, letter for letter ("Wash Volumn" included), in the stored
  // order.
  fields.resize(9);
  // Indexes 0 to 8 must match the size set above; a new member needs a larger size, its own entry
  // here and a place in the comparison.
  fields[0]("L.D Factor", &m_LDFactor);
  fields[1]("First Transport Vial", &m_FirstTransportVial);
  fields[2]("Last Transport Vial", &m_LastTransportVial);
  fields[3]("Tray Cooling Temperature", &m_TrayCoolingTemperature,
            FieldUnit::kDegreesCelsius);
  fields[4]("Well Process Order", &m_WellProcessOrder);
  fields[5]("Tray Cooling", &m_TrayCooling);
  fields[6]("L.D Injection Control", &m_LDInjectionControl);
  fields[7]("Wash Method", &m_WashMethod);
  fields[8]("Wash Volumn", &m_WashVolume);
}

void CTavikAutoSamplerMethodConfig::Print(ExportRecord* record) const {
  if (record == nullptr) return;
  // The joined temporary string lives until the end of the statement, so its c_str pointer stays
  // valid for the call.
  record->WriteText((std::string(kHeading) + "\n\n").c_str());
  record->WriteText(
      (std::string(kInjectionControlLabel) + OnOff(m_LDInjectionControl))
          .c_str());
  record->WriteText("\n");
  record->WriteFormatString(kLDFactorFormat, m_LDFactor);
  record->WriteText(
      (std::string(kTrayCoolingLabel) + OnOff(m_TrayCooling)).c_str());
  record->WriteText("\n");
  // The degree sign is the single byte 0xB0; its literal is split before the C, which would
  // otherwise be read as a further hex digit.
  record->WriteFormatString(kTemperatureFormat, m_TrayCoolingTemperature);
  record->WriteText(
      (std::string(kFirstVialLabel) + m_FirstTransportVial + "\n").c_str());
  record->WriteText(
      (std::string(kLastVialLabel) + m_LastTransportVial + "\n").c_str());
  record->WriteFormatString(kWashVolumeFormat, m_WashVolume);
}

void CTavikAutoSamplerMethodConfig::Print(ReportPrinter* printer) const {
  if (printer == nullptr) return;
  printer->PrintHeading(kHeading, 0);
  printer->PrintBlankLine(1, 0);
  printer->PrintLine(std::string(kInjectionControlLabel) +
                     OnOff(m_LDInjectionControl));
  printer->PrintLine(kLDFactorFormat, m_LDFactor);
  printer->PrintLine(std::string(kTrayCoolingLabel) + OnOff(m_TrayCooling));
  printer->PrintLine(kTemperatureFormat, m_TrayCoolingTemperature);
  // No std::string wrapper is needed here because the vial is already one; OnOff returns a plain
  // pointer, and two pointers cannot be added.
  printer->PrintLine(kFirstVialLabel + m_FirstTransportVial);
  printer->PrintLine(kLastVialLabel + m_LastTransportVial);
  printer->PrintLine(kWashVolumeFormat, m_WashVolume);
  printer->PrintBlankLine(1, 0);
}
