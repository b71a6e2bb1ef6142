#include "host/configuration/registry.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "host/configuration/configuration_values.h"
#include "host/configuration/registry_backend.h"
#include "host/report/format.h"

using velmaris::kDetectorCountValue;

// Typed reads over the untyped store. What each form accepts:
// - text:   a string value. Any other type leaves the text unchanged.
// - int:    a dword (as a signed 32-bit value), or a string value holding a
//           whole decimal integer within the int range (blanks around it
//           allowed): a hand-edited "Gradient"="2" is read as 2 rather than
//           overwritten by a caller that writes its default when nothing was
//           read.
// - double: a string value holding a whole decimal number (blanks around it
//           allowed, '.' as the decimal point whatever the locale, no hex,
//           no nan or infinity), an 8-byte binary (a little-endian IEEE
//           double, finite), or a dword.
// A value that is stored but not usable counts as absent; the backend's
// LastError then says why.
//
// The root argument is always HKEY_LOCAL_MACHINE: the backends hold nothing
// else, so another root finds nothing.

namespace {

struct SplitPath {
  std::string m_Key;
  std::string m_Name;
};

SplitPath Split(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return SplitPath{std::string(), path};
  return SplitPath{path.substr(0, slash), path.substr(slash + 1)};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text without its surrounding blanks, as [first, last).
void Trim(const std::string& text, const char** first, const char** last) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  *first = begin;
  *last = end;
}

// The number text without its blanks and without a leading '+', as
// [first, last); false when nothing number-like is left. One sign at most:
// from_chars takes a '-' but no '+', so a "+-3" must not reach it with the
// '+' already skipped.
bool NumberText(const std::string& text, const char** first,
                const char** last) {
  Trim(text, first, last);
  if (*first < *last && **first == '+') {
    ++*first;
    if (*first < *last && (**first == '+' || **first == '-')) return false;
  }
  return *first != *last;
}

bool ParseInt(const std::string& text, int* out) {
  const char* first = nullptr;
  const char* last = nullptr;
  if (!NumberText(text, &first, &last)) return false;
  int value = 0;
  const auto result = std::from_chars(first, last, value, 10);
  if (result.ec != std::errc() || result.ptr != last) return false;
  *out = value;
  return true;
}

bool ParseDouble(const std::string& text, double* out) {
  const char* first = nullptr;
  const char* last = nullptr;
  if (!NumberText(text, &first, &last)) return false;
  double value = 0.0;
  const auto result =
      std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last) return false;
  if (!std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool IsLocalMachine(HKEY root) { return root == HKEY_LOCAL_MACHINE; }

std::string Describe(const SplitPath& path) {
  return "\"" + path.m_Key + "\\" + path.m_Name + "\"";
}

const char* TypeWord(velmaris::RegistryValue::Type type) {
  switch (type) {
    case velmaris::RegistryValue::Type::kString:
      return "a string";
    case velmaris::RegistryValue::Type::kDword:
      return "a dword";
    case velmaris::RegistryValue::Type::kBinary:
      return "binary data";
  }
  return "a value";
}

// A value read for one of the registry functions: the backend that was
// asked (it keeps the reason when the value is of no use), where, and what.
struct Lookup {
  std::shared_ptr<velmaris::RegistryBackend> m_Backend;
  SplitPath m_Path;
  velmaris::RegistryValue m_Value;
};

// False when `root` is not the one the line uses or nothing is stored.
bool Fetch(const std::string& path, HKEY root, Lookup* found) {
  if (!IsLocalMachine(root)) return false;
  found->m_Backend = velmaris::CurrentRegistryBackend();
  found->m_Path = Split(path);
  return found->m_Backend->Get(found->m_Path.m_Key, found->m_Path.m_Name,
                               &found->m_Value);
}

}  // namespace

int ReadRegistryPath(std::string path, std::string& value, HKEY root) {
  Lookup found;
  if (!Fetch(path, root, &found)) return 0;
  if (found.m_Value.m_Type != velmaris::RegistryValue::Type::kString) {
    found.m_Backend->SetError(Describe(found.m_Path) + " holds " +
                              TypeWord(found.m_Value.m_Type) +
                              ", not a string");
    return 0;
  }
  value = found.m_Value.m_Text;
  return 1;
}

int ReadRegistryPath(std::string path, double& value, HKEY root) {
  Lookup found;
  if (!Fetch(path, root, &found)) return 0;
  switch (found.m_Value.m_Type) {
    case velmaris::RegistryValue::Type::kString: {
      double parsed = 0.0;
      if (!ParseDouble(found.m_Value.m_Text, &parsed)) {
        found.m_Backend->SetError(Describe(found.m_Path) + " holds \"" +
                                  found.m_Value.m_Text + "\", not a number");
        return 0;
      }
      value = parsed;
      return 1;
    }
    case velmaris::RegistryValue::Type::kBinary: {
      if (found.m_Value.m_Text.size() != 8) {
        found.m_Backend->SetError(
            Describe(found.m_Path) + " holds " +
            velmaris::FormatValue(
                "%d", static_cast<int>(found.m_Value.m_Text.size())) +
            " bytes, not an 8-byte number");
        return 0;
      }
      std::uint64_t bits = 0;
      for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) |
               static_cast<unsigned char>(
                   found.m_Value.m_Text[static_cast<std::size_t>(i)]);
      }
      double parsed = 0.0;
      std::memcpy(&parsed, &bits, sizeof parsed);
      if (!std::isfinite(parsed)) {
        found.m_Backend->SetError(Describe(found.m_Path) +
                                  " holds no finite number");
        return 0;
      }
      value = parsed;
      return 1;
    }
    case velmaris::RegistryValue::Type::kDword:
      value =
          static_cast<double>(static_cast<std::int32_t>(found.m_Value.m_Dword));
      return 1;
  }
  return 0;
}

int ReadRegistryPath(std::string path, int& value, HKEY root) {
  Lookup found;
  if (!Fetch(path, root, &found)) return 0;
  switch (found.m_Value.m_Type) {
    case velmaris::RegistryValue::Type::kDword:
      value =
          static_cast<int>(static_cast<std::int32_t>(found.m_Value.m_Dword));
      return 1;
    case velmaris::RegistryValue::Type::kString: {
      int parsed = 0;
      if (!ParseInt(found.m_Value.m_Text, &parsed)) {
        found.m_Backend->SetError(Describe(found.m_Path) + " holds \"" +
                                  found.m_Value.m_Text +
                                  "\", not a whole number");
        return 0;
      }
      value = parsed;
      return 1;
    }
    case velmaris::RegistryValue::Type::kBinary:
      found.m_Backend->SetError(Describe(found.m_Path) +
                                " holds binary data, not a dword");
      return 0;
  }
  return 0;
}

int WriteRegistryPath(std::string path, int value, HKEY root) {
  if (!IsLocalMachine(root)) return 0;
  const std::shared_ptr<velmaris::RegistryBackend> backend =
      velmaris::CurrentRegistryBackend();
  const SplitPath split = Split(path);
  const velmaris::RegistryValue dword =
      velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(value));
  return backend->Set(split.m_Key, split.m_Name, dword) ? 1 : 0;
}

int RegGetInstrumentMake(const char* kind, std::string& make) {
  std::string found;
  if (kind != nullptr && *kind != '\0' &&
      ReadRegistryPath(
          std::string(velmaris::kInstrumentsKey) + "\\" + kind + "\\Make",
          found, HKEY_LOCAL_MACHINE) != 0) {
    make = found;
    return 1;
  }
  // Cleared, so that a detector without a maker never shows the one read
  // for the detector before it.
  make.clear();
  return 0;
}

int GetNumberOfDetectors(int) {
  int count = 0;
  if (ReadRegistryPath(kDetectorCountValue.Path(), count,
                       HKEY_LOCAL_MACHINE) == 0) {
    return 0;
  }
  return count < 0 ? 0 : count;
}

bool IsUVDetector(int n, int) {
  if (n < 1) return false;
  std::string type;
  if (ReadRegistryPath(std::string(velmaris::kInstrumentsKey) + "\\DETECTOR" +
                           velmaris::FormatValue("%d", n) + "\\Type",
                       type, HKEY_LOCAL_MACHINE) == 0) {
    return false;
  }
  const char* first = nullptr;
  const char* last = nullptr;
  Trim(type, &first, &last);
  return velmaris::RegistryBackend::SameName(std::string(first, last), "UV");
}

bool velmaris::ListStoredDetectors(std::vector<int>* numbers) {
  numbers->clear();
  const std::string prefix = std::string(velmaris::kInstrumentsKey) + "\\DETECTOR";
  bool count_listed = false;
  for (const velmaris::RegistryEntry& entry :
       velmaris::CurrentRegistryBackend()->List()) {
    if (velmaris::RegistryBackend::SameName(entry.m_Key,
                                            kDetectorCountValue.m_Key) &&
        velmaris::RegistryBackend::SameName(entry.m_Name,
                                            kDetectorCountValue.m_Name)) {
      count_listed = true;
      continue;
    }
    // Compared in place: the listing can hold thousands of entries.
    if (entry.m_Key.size() <= prefix.size() ||
        !velmaris::RegistryBackend::StartsWithName(entry.m_Key, prefix) ||
        !velmaris::RegistryBackend::SameName(entry.m_Name, "Make")) {
      continue;
    }
    // Only the form "%d" gives: digits without a leading zero, in range.
    if (entry.m_Key[prefix.size()] == '0') continue;
    long long n = 0;
    bool canonical = true;
    for (std::size_t i = prefix.size(); i < entry.m_Key.size(); ++i) {
      const char c = entry.m_Key[i];
      if (c < '0' || c > '9' || n > INT_MAX) {
        canonical = false;
        break;
      }
      n = n * 10 + (c - '0');
    }
    if (canonical && n <= INT_MAX) numbers->push_back(static_cast<int>(n));
  }
  std::sort(numbers->begin(), numbers->end());
  numbers->erase(std::unique(numbers->begin(), numbers->end()),
                 numbers->end());
  if (!count_listed) numbers->clear();
  return count_listed;
}

int velmaris::GetNextStoredDetector(int after) {
  std::vector<int> numbers;
  if (!ListStoredDetectors(&numbers)) return -1;
  const auto next = std::upper_bound(numbers.begin(), numbers.end(), after);
  return next == numbers.end() ? 0 : *next;
}
