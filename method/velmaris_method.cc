#include "method/velmaris_method.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/report/export_record.h"
#include "host/report/format.h"
#include "host/runtime/framework_exception.h"
#include "host/configuration/registry.h"
#include "host/report/report_printer.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "method/constant_texts.h"

namespace {

// Fields fills the same entries for every object: the stored layout is
// kept from run to run.
const PersistentObject::FixedLayout kFixedLayout(typeid(CVelMarisMethod));

// Maker words are plain ASCII; comparing and upper-casing byte by byte keeps
// the answer independent of the process locale, and no byte of the host code
// page outside ASCII folds onto an ASCII letter.
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

void MakeUpper(std::string& text) {
  for (char& c : text) c = AsciiUpper(c);
}

// What the configuration says about the instruments, read anew for every
// print.
struct ConfiguredInstruments {
  std::string m_PumpMake;
  std::string m_SamplerMake;
  bool m_UVDetector = false;
};

// The first detector of the expected maker that is a UV detector. The count
// is asked again after each detector, and the type only when the maker
// matches. One make string serves every detector, as the configuration
// lookups are called.
//
// A damaged or hand-edited configuration can claim billions of detectors,
// or number one far up; a detector without a stored maker reads as an empty
// make and can never match, so the search steps from one stored detector to
// the next and gives the same answer in a few reads instead of holding the
// host for hours.
bool FindUVDetector(const velmaris::ConstantTexts& texts) {
  if (GetNumberOfDetectors(1) < 1) return false;
  // Listed at the first step and kept for the whole search, which only
  // reads: a listing per step made a store of many detectors cost their
  // square, and a search that ends at detector 1 lists nothing.
  std::vector<int> stored;
  std::optional<bool> listed;
  std::string detector_make;
  for (int n = 1;;) {
    const std::string name =
        velmaris::FormatValue(texts.m_DetectorKindFormat, n);
    RegGetInstrumentMake(name.c_str(), detector_make);
    if (SameIgnoringCase(detector_make, texts.m_DetectorMake) &&
        IsUVDetector(n, 0)) {
      return true;
    }
    // n + 1 > count, without letting n overflow on an absurd count.
    const int count = GetNumberOfDetectors(1);
    if (n >= count || n == INT_MAX) return false;
    if (!listed) listed = velmaris::ListStoredDetectors(&stored);
    if (!*listed) {
      ++n;  // the backend cannot tell: every number in turn
      continue;
    }
    const auto next = std::upper_bound(stored.begin(), stored.end(), n);
    if (next == stored.end() || *next > count) return false;
    n = *next;
  }
}

ConfiguredInstruments ReadInstruments(const velmaris::ConstantTexts& texts) {
  ConfiguredInstruments instruments;
  RegGetInstrumentMake(texts.m_PumpKind.c_str(), instruments.m_PumpMake);
  RegGetInstrumentMake(texts.m_SamplerKind.c_str(), instruments.m_SamplerMake);
  instruments.m_UVDetector = FindUVDetector(texts);
  return instruments;
}

}  // namespace

struct CVelMarisMethod::Components {
  template <class Component>
  struct Part {
    Component CVelMarisMethod::*m_Member;
    const char* m_Name;  // the stored name at the top level of a method
  };

  // The order is the contract: members are copied and compared in it (a
  // comparison stops at the first difference), and it is the stored layout
  // of a method, whose names never change. A function rather than a static
  // member: an inline variable of this exported class would be a unique
  // symbol in an unoptimised build, and one such symbol keeps the library
  // from ever being unloaded.
  static constexpr auto Parts() {
    return std::make_tuple(
        Part<CVelMarisInitialConditions>{&CVelMarisMethod::m_InitialCons,
                                         "VelMarisPumpInitialConditions"},
        Part<CVelMarisGradient>{&CVelMarisMethod::m_Gradient,
                                "VelMarisPumpGradient"},
        Part<CVelMarisInitialEvents>{&CVelMarisMethod::m_InitialEvents,
                                     "VelMarisPumpInitialEvents"},
        Part<CTavikAutoSamplerInitialCons>{
            &CVelMarisMethod::m_SamplerInitialCons, "TavikSamplerInitialCons"},
        Part<CVelMarisUVDetectorMethod>{&CVelMarisMethod::m_UVDetector,
                                        "VelMarisUVDetectorMethod"},
        Part<CTavikAutoSamplerMethodConfig>{
            &CVelMarisMethod::m_SamplerMethodConfig,
            "TavikSamplerMethodConfig"});
  }
  static constexpr std::size_t Count() {
    return std::tuple_size<decltype(Parts())>::value;
  }

  // Calls `f` with each part in order.
  template <class F>
  static void ForEach(F&& f) {
    std::apply([&](const auto&... part) { (f(part), ...); }, Parts());
  }
  // Calls `f` with each part in order while it returns true.
  template <class F>
  static bool All(F&& f) {
    return std::apply([&](const auto&... part) { return (f(part) && ...); },
                      Parts());
  }
};

// Copies made by each component's own copy constructor: a copy of the whole
// method would first build every component by default, and the sampler
// configuration's default reads the configuration store.
struct CVelMarisMethod::Backup {
  explicit Backup(const CVelMarisMethod& method)
      : m_Copies(Copy(method, Components::Parts())) {}

  void Restore(CVelMarisMethod& method) const {
    RestoreParts(method,
                 std::make_index_sequence<Components::Count()>());
  }

 private:
  template <class... Component>
  static std::tuple<Component...> Copy(
      const CVelMarisMethod& method,
      const std::tuple<Components::Part<Component>...>& parts) {
    return std::apply(
        [&](const auto&... part) {
          return std::tuple<Component...>(method.*part.m_Member...);
        },
        parts);
  }
  template <std::size_t... I>
  void RestoreParts(CVelMarisMethod& method,
                    std::index_sequence<I...>) const {
    ((method.*std::get<I>(Components::Parts()).m_Member =
          std::get<I>(m_Copies)),
     ...);
  }

  decltype(Copy(std::declval<const CVelMarisMethod&>(), Components::Parts()))
      m_Copies;
};

CVelMarisMethod::CVelMarisMethod() = default;

// Built by default, then assigned, so that a copy is made exactly as an
// assignment makes it.
CVelMarisMethod::CVelMarisMethod(const CVelMarisMethod& other) : LCMethod() {
  *this = other;
}

CVelMarisMethod& CVelMarisMethod::operator=(const CVelMarisMethod& other) {
  Components::ForEach([&](const auto& part) {
    this->*part.m_Member = other.*part.m_Member;
  });
  return *this;
}

int CVelMarisMethod::operator==(const CVelMarisMethod& other) const {
  return Components::All([&](const auto& part) {
           return (this->*part.m_Member == other.*part.m_Member) != 0;
         })
             ? 1
             : 0;
}

void CVelMarisMethod::Fields(
    PersistentFieldList& fields,
    EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) {
  fields.resize(Components::Count());
  std::size_t entry = 0;
  Components::ForEach([&](const auto& part) {
    fields[entry++](part.m_Name, &(this->*part.m_Member));
  });
}

CVelMarisMethod::~CVelMarisMethod() = default;

double CVelMarisMethod::GetRunLength() {
  return static_cast<double>(m_InitialCons.m_RunTime);
}

float CVelMarisMethod::GetRunTime() const { return m_InitialCons.m_RunTime; }

void CVelMarisMethod::Serialize(SecureArchive& archive) {
  if (!archive.IsLoading()) {
    (void)Archive(archive);
    return;
  }
  // A damaged archive would otherwise leave the members read before the
  // damage with their new values.
  const Backup before(*this);
  try {
    if (Archive(archive) <= 0) before.Restore(*this);
  } catch (...) {
    before.Restore(*this);
    throw;
  }
}

int CVelMarisMethod::GetMethodFromDiskFile(const std::string& path) {
  return ArchiveDiskFile(path, SecureFile::kOpenRead, kModeLoad);
}

int CVelMarisMethod::PutMethodToDiskFile(const std::string& path) {
  return ArchiveDiskFile(path, SecureFile::kOpenWrite, kModeSave);
}

namespace {
constexpr char kBytesName[] = "<bytes>";
}  // namespace

int CVelMarisMethod::GetMethodFromBytes(const unsigned char* data,
                                        std::size_t size) {
  return ArchiveOpened(
      [&](SecureFile& file) { return file.OpenImage(data, size, kBytesName); },
      kModeLoad);
}

int CVelMarisMethod::PutMethodToBytes(std::vector<unsigned char>& file_bytes) {
  return ArchiveImage(file_bytes, kBytesName) > 0 ? 1 : 0;
}

int CVelMarisMethod::ArchiveDiskFile(const std::string& path,
                                     unsigned open_flags, Mode mode) {
  // The file is opened by the characters of the path: one with a NUL byte
  // in it would open the file named by the part before the NUL, and a save
  // would replace that file while reporting the one asked for as saved.
  if (path.find('\0') != std::string::npos) {
    SetLastError(PersistError(PersistError::Kind::kOpen, std::string(), 0,
                              "the path holds a NUL byte"));
    return 0;
  }
  return ArchiveOpened(
      [&](SecureFile& file) {
        return file.Open(path.c_str(), open_flags, nullptr);
      },
      mode);
}

int CVelMarisMethod::ArchiveOpened(
    const std::function<int(SecureFile&)>& open, Mode mode) {
  // The persistence component loads member by member; a file that fails
  // half-way must not leave a method that is half the file's. The members
  // are put back as they were whenever the load does not succeed. (A save
  // needs nothing of the kind: the file replaces the target only once the
  // whole method is written.)
  std::optional<Backup> before;
  if (mode == kModeLoad) before.emplace(*this);

  int result = 0;
  try {
    SecureFile file;
    if (open(file) != 0) {
      result = Archive(&file, mode) > 0 ? 1 : 0;
    } else {
      SetLastError(file.LastError());
    }
  } catch (const velmaris::FrameworkException&) {
    result = 0;
  } catch (...) {
    if (before) before->Restore(*this);
    throw;
  }
  if (result == 0 && before) before->Restore(*this);
  return result;
}

void CVelMarisMethod::Print(ExportRecord* record, const char* selector) {
  if (record == nullptr) return;
  const velmaris::ConstantTexts& texts = velmaris::ConstantTexts::Get();
  ConfiguredInstruments instruments = ReadInstruments(texts);
  MakeUpper(instruments.m_PumpMake);
  MakeUpper(instruments.m_SamplerMake);

  const std::string chosen = selector != nullptr ? selector : "";
  const bool known = selector != nullptr;
  const bool all = known && chosen == texts.m_SelectAll;
  const char* section_break = texts.m_SectionBreak.c_str();

  if (instruments.m_PumpMake == texts.m_PumpMakeUpper &&
      (all || (known && chosen == texts.m_SelectPump))) {
    m_InitialCons.Print(record);
    record->WriteText(section_break);
    m_InitialEvents.Print(record);
    m_Gradient.Print(record);
    record->WriteText(section_break);
  }
  if (instruments.m_SamplerMake == texts.m_SamplerMakeUpper &&
      (all || (known && chosen == texts.m_SelectSampler))) {
    record->WriteText(section_break);
    m_SamplerInitialCons.Print(record);
    m_SamplerMethodConfig.Print(record);
    record->WriteText(section_break);
  }
  if (instruments.m_UVDetector &&
      (all || (known && chosen == texts.m_SelectDetector))) {
    record->WriteText(section_break);
    m_UVDetector.Print(record);
  }
}

void CVelMarisMethod::Print(ReportPrinter* printer) {
  if (printer == nullptr) return;
  const velmaris::ConstantTexts& texts = velmaris::ConstantTexts::Get();
  const ConfiguredInstruments instruments = ReadInstruments(texts);

  if (instruments.m_PumpMake == texts.m_PumpMake) {
    m_InitialCons.Print(printer);
    m_InitialEvents.Print(printer);
    m_Gradient.Print(printer);
  }
  if (instruments.m_SamplerMake == texts.m_SamplerMake) {
    m_SamplerInitialCons.Print(printer);
    m_SamplerMethodConfig.Print(printer);
  }
  if (instruments.m_UVDetector) m_UVDetector.Print(printer);
}

void CVelMarisMethod::GetInitialCons(CVelMarisInitialConditions& target) const {
  target = m_InitialCons;
}

void CVelMarisMethod::SetInitialCons(const CVelMarisInitialConditions& source) {
  m_InitialCons = source;
}

void CVelMarisMethod::GetGradient(CVelMarisGradient& target) const {
  target = m_Gradient;
}

void CVelMarisMethod::SetGradient(const CVelMarisGradient& source) {
  m_Gradient = source;
}

CVelMarisGradientTable CVelMarisMethod::GetGradient() const {
  return m_Gradient.GetGradientTable();
}

void CVelMarisMethod::SetGradient(CVelMarisGradientTable table) {
  m_Gradient.SetGradientTable(table);
}

void CVelMarisMethod::GetInitialEvents(CVelMarisInitialEvents& target) const {
  target = m_InitialEvents;
}

void CVelMarisMethod::SetInitialEvents(const CVelMarisInitialEvents& source) {
  m_InitialEvents = source;
}

void CVelMarisMethod::GetSamplerInitialCons(
    CTavikAutoSamplerInitialCons& target) const {
  target = m_SamplerInitialCons;
}

void CVelMarisMethod::SetSamplerInitialCons(
    const CTavikAutoSamplerInitialCons& source) {
  m_SamplerInitialCons = source;
}

void CVelMarisMethod::GetUVDetector(CVelMarisUVDetectorMethod& target) const {
  target = m_UVDetector;
}

void CVelMarisMethod::SetUVDetector(const CVelMarisUVDetectorMethod& source) {
  m_UVDetector = source;
}

void CVelMarisMethod::GetSamplerMethodConfig(
    CTavikAutoSamplerMethodConfig& target) const {
  target = m_SamplerMethodConfig;
}

void CVelMarisMethod::SetSamplerMethodConfig(
    const CTavikAutoSamplerMethodConfig& source) {
  m_SamplerMethodConfig = source;
}
