/*
 * Holds the autosampler's starting conditions and connects them to storage, comparison and
 * printing. Fields binds each member to its storage key, and the two Print methods write the
 * values to an export record or to a report printer. Both take their labels and formats from the
 * constants below, so a changed text shows in both outputs. Comparison and the view methods work
 * on the same members.
 */
#include "sampler/autosampler_initial_cons.h"

#include <tuple>
#include <typeinfo>

#include "host/report/export_record.h"
#include "host/report/report_printer.h"

using velmaris::FieldUnit;

namespace {

// Fields fills the same entries for every object: the stored layout is
// kept from run to run.
const PersistentObject::FixedLayout kFixedLayout(
    typeid(CTavikAutoSamplerInitialCons));

// The tab in each label or format separates the label from its value; ReportDocument splits
// printed lines there. The byte \xB5 is the micro sign in Windows-1252 and Latin-1, not UTF-8. The
// escape ends before the "l" because that is no hexadecimal digit.
constexpr char kHeading[] = "Tavik Autosampler Initial Conditions";
constexpr char kVialLabel[] = "Vial Reference \t";
constexpr char kInjectionVolumeFormat[] = "Injection Volume(\xB5l)\t%.1f";
constexpr char kNeedleHeightFormat[] = "Needle Height (mm)\t%d";
constexpr char kFlushVolumeFormat[] = "Flush Volume (\xB5l)\t%d";
constexpr char kSamplingSpeedLabel[] = "Sampling Syringe Speed \t";
constexpr char kInjectionMethodLabel[] = "InjectionMethod \t";
constexpr char kSyringeVolumeFormat[] = "Syringe Volume (\xB5l)\t%d";
constexpr char kTubingVolumeFormat[] = "Tubing Volume (\xB5l)\t%.1f";
constexpr char kLoopVolumeFormat[] = "Loop Volume (\xB5l)\t%d";

}  // namespace

// By the units given in Fields, a new object starts with an injection of 1.0 µl, a flush of 5 µl,
// a needle height of 2 mm, a tubing volume of 2.4 µl and a loop of 5 µl.
CTavikAutoSamplerInitialCons::CTavikAutoSamplerInitialCons()
    : m_VialReference("A,1"),
      m_InjectionVolume(1.0f),
      m_SyringeVolume(0),
      m_NeedleHeight(2),
      m_FlushVolume(5),
      m_RinsingSyringeSpeed(35),
      m_SamplingSyringeSpeed("Normal"),
      m_TubingVolume(2.4f),
      m_LoopVolume(5),
      m_InjectionMethod("Partial Loop") {}

CTavikAutoSamplerInitialCons::CTavikAutoSamplerInitialCons(
    const CTavikAutoSamplerInitialCons& other) = default;

CTavikAutoSamplerInitialCons::~CTavikAutoSamplerInitialCons() = default;

// Member-wise; the base keeps its own state.
CTavikAutoSamplerInitialCons& CTavikAutoSamplerInitialCons::operator=(
    const CTavikAutoSamplerInitialCons& other) = default;

// Compares values exactly, without a tolerance for the floating-point volumes: 0.0 equals -0.0,
// and an object holding a NaN volume differs even from itself. The state of the base class takes
// no part. A new member has to be added to the tie, or differences in it go unnoticed.
int CTavikAutoSamplerInitialCons::operator==(
    const CTavikAutoSamplerInitialCons& other) const {
  // The members in the order they are compared, stopping at the first
  // difference (operator!= is its opposite).
  auto compared = [](const CTavikAutoSamplerInitialCons& o) {
    // std::tie makes a tuple of references, so no text is copied. The references stay valid after
    // the lambda returns because they refer to members of the two objects compared.
    return std::tie(o.m_VialReference, o.m_InjectionVolume, o.m_SyringeVolume,
                    o.m_NeedleHeight, o.m_FlushVolume, o.m_RinsingSyringeSpeed,
                    o.m_SamplingSyringeSpeed, o.m_TubingVolume, o.m_LoopVolume,
                    o.m_InjectionMethod);
  };
  return compared(*this) == compared(other) ? 1 : 0;
}

int CTavikAutoSamplerInitialCons::operator!=(
    const CTavikAutoSamplerInitialCons& other) const {
  return *this == other ? 0 : 1;
}

// Copies from `source` into this object, while SetViewMethod copies the other way. Both use the
// assignment operator, so they take over the members and leave the base state of the receiver
// alone.
void CTavikAutoSamplerInitialCons::GetViewMethod(
    const CTavikAutoSamplerInitialCons& source) {
  *this = source;
}

void CTavikAutoSamplerInitialCons::SetViewMethod(
    CTavikAutoSamplerInitialCons& target) const {
  target = *this;
}

// Hands out the addresses of this object's members, so the list must not be used after the object
// is gone. The handler argument is left as the caller set it.
void CTavikAutoSamplerInitialCons::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  // The names are the keys of stored methods, odd spellings included, and
  // the order is the stored layout: neither may change.
  fields.resize(10);
  fields[0]("VialNumber", &m_VialReference);
  fields[1]("Sampling Syringe Speed", &m_SamplingSyringeSpeed);
  fields[2]("InjectionVolume", &m_InjectionVolume,
            FieldUnit::kMicrolitres);
  fields[3]("Flush Vol", &m_FlushVolume, FieldUnit::kMicrolitres);
  fields[4]("Needle Height", &m_NeedleHeight, FieldUnit::kMillimetres);
  fields[5]("Syringe Volume", &m_SyringeVolume, FieldUnit::kMicrolitres);
  fields[6]("Rinsing Syringe Speed", &m_RinsingSyringeSpeed);
  fields[7]("Injection Method", &m_InjectionMethod);
  fields[8]("Tubing Volume", &m_TubingVolume, FieldUnit::kMicrolitres);
  fields[9]("Loop Vol", &m_LoopVolume, FieldUnit::kMicrolitres);
}

// The export keeps its own line order and its own "\n" texts; hosts that
// parse export records rely on both.
void CTavikAutoSamplerInitialCons::Print(ExportRecord* record) const {
  if (record == nullptr) return;
  // The heading is wrapped in std::string because two character arrays cannot be joined with +.
  // The temporary lives until the call returns, which keeps the c_str() pointer valid for its
  // duration.
  record->WriteText((std::string(kHeading) + "\n\n").c_str());
  record->WriteText(
      (std::string(kVialLabel) + m_VialReference + "\n").c_str());
  record->WriteFormatString(kNeedleHeightFormat, m_NeedleHeight);
  record->WriteFormatString(kFlushVolumeFormat, m_FlushVolume);
  record->WriteText(
      (std::string(kSamplingSpeedLabel) + m_SamplingSyringeSpeed).c_str());
  record->WriteText("\n");
  record->WriteFormatString(kLoopVolumeFormat, m_LoopVolume);
  record->WriteText("\n");
  record->WriteText(
      (std::string(kInjectionMethodLabel) + m_InjectionMethod + "\n")
          .c_str());
  record->WriteFormatString(kSyringeVolumeFormat, m_SyringeVolume);
  record->WriteText("\n");
  record->WriteFormatString(kTubingVolumeFormat, m_TubingVolume);
}

// Prints nothing for a null printer. With a ReportDocument as the printer, the heading and the
// lines after it are recorded as data for the HTML page.
void CTavikAutoSamplerInitialCons::Print(ReportPrinter* printer) const {
  if (printer == nullptr) return;
  printer->PrintHeading(kHeading, 0);
  printer->PrintBlankLine(1, 0);
  printer->PrintLine(kVialLabel + m_VialReference);
  // The type of the member selects the int or the float overload of PrintLine, so it must agree
  // with the conversion in the format: %.1f for this volume, %d for the needle height.
  printer->PrintLine(kInjectionVolumeFormat, m_InjectionVolume);
  printer->PrintLine(kNeedleHeightFormat, m_NeedleHeight);
  printer->PrintLine(kFlushVolumeFormat, m_FlushVolume);
  printer->PrintLine(kSamplingSpeedLabel + m_SamplingSyringeSpeed);
  printer->PrintLine(kInjectionMethodLabel + m_InjectionMethod);
  printer->PrintLine(kSyringeVolumeFormat, m_SyringeVolume);
  printer->PrintLine(kTubingVolumeFormat, m_TubingVolume);
  printer->PrintLine(kLoopVolumeFormat, m_LoopVolume);
  printer->PrintBlankLine(1, 0);
}
