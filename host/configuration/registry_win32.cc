/*
 * Reads, writes and lists configuration values in the Windows registry through the ANSI calls.
 * Each operation opens its own key in a RegistryKey, which closes it on every return path. Get and
 * List both turn raw registry bytes into a RegistryValue through Decode, and Set lays the bytes
 * out so that Decode gives the same value back. Failures are reported through the backend's last
 * error, while a key or value that simply does not exist gives false, or an empty listing, without
 * an error text.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/configuration/registry_backend.h"
#include "host/configuration/win32_registry.h"
#include "host/runtime/windows_error.h"

namespace velmaris {

namespace {

// What List walks: the line's own subtree, bounded so that a registry
// looped or bloated by some other program cannot hold a tool up.
constexpr const char kListRoot[] = "Inlets\\InletKernel";
// The root counts as depth 0, so values are read down to depth 16 and keys below that are not
// visited.
constexpr int kMaxListDepth = 16;
constexpr std::size_t kMaxListEntries = 10000;
// Registry key names are at most 255 characters, value names 16383.
constexpr DWORD kMaxKeyName = 256;
constexpr DWORD kMaxValueName = 16384;

// Owns one open key and closes it on destruction. Copying is deleted because two owners would
// close the same handle twice. Call Open or Create once per object: a second call would overwrite
// the first handle without closing it.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (m_Key != nullptr) {
      RegCloseKey(m_Key);
    }
  }

  LSTATUS Open(const std::string& path, REGSAM access) {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &m_Key);
  }
  // Opens the key if it exists and otherwise creates it along with its missing parents. The handle
  // carries only the right to set values, so it cannot be used for reading.
  LSTATUS Create(const std::string& path) {
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                           &m_Key, nullptr);
  }
  HKEY Get() const { return m_Key; }

 private:
  HKEY m_Key = nullptr;
};

std::string SystemMessage(LSTATUS status) {
  return velmaris::WindowsErrorText(static_cast<unsigned long>(status));
}

std::string Describe(const std::string& key, const std::string& name) {
  return "HKEY_LOCAL_MACHINE\\" + key + " \"" + name + "\"";
}

// Absence is an ordinary answer, not a failure, so callers use this to decide whether an error
// text is due.
bool IsAbsent(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

bool HasNul(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

// Decodes what RegQueryValueExA or RegEnumValueA returned: `size` bytes of
// `data`, which the registry filled no further than that.
bool Decode(DWORD type, const std::vector<unsigned char>& data, DWORD size,
            RegistryValue* value, std::string* why) {
  const char* bytes = reinterpret_cast<const char*>(data.data());
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      // Stored strings need not end in NUL, and may hold one early; the
      // text ends at whichever comes first.
      std::size_t length = 0;
      // The size is tested before the byte, so an unterminated string is not read past its end.
      // "UV" stored as 3 bytes with its NUL, or as 2 without, gives length 2 both ways.
      while (length < size && bytes[length] != '\0') {
        ++length;
      }
      *value = RegistryValue::String(std::string(bytes, length));
      return true;
    }
    case REG_DWORD:
      // The four byte reads below rely on this check. They take the lowest byte first: 04 01 00 00
      // becomes 0x104, or 260.
      if (size != 4) {
        *why = "holds a dword of " + std::to_string(size) + " bytes";
        return false;
      }
      *value = RegistryValue::Dword(
          std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
          std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24);
      return true;
    case REG_BINARY:
      *value = RegistryValue::Binary(std::string(bytes, size));
      return true;
    default:
      *why = "holds a value of registry type " + std::to_string(type) +
             ", which is not read";
      return false;
  }
}

}  // namespace

Win32Registry::Win32Registry() = default;

Win32Registry::~Win32Registry() = default;

bool Win32Registry::Get(const std::string& key, const std::string& name,
                        RegistryValue* value) {
  ClearError();
  // The registry calls take C strings, which end at the first NUL, so such a name would silently
  // address a different, shorter one.
  if (HasNul(key) || HasNul(name)) {
    SetError(Describe(key, name) + ": a name holds a NUL byte");
    return false;
  }
  RegistryKey handle;
  LSTATUS status = handle.Open(key, KEY_QUERY_VALUE);
  if (status != ERROR_SUCCESS) {
    if (!IsAbsent(status)) {
      SetError(Describe(key, name) + ": " + SystemMessage(status));
    }
    return false;
  }
  // The value may change between asking its size and reading it: ask
  // again when it grew, a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // With no buffer given, this call reports only the size, which is checked against the limit
    // before anything is allocated.
    status = RegQueryValueExA(handle.Get(), name.c_str(), nullptr, &type,
                              nullptr, &size);
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
      if (!IsAbsent(status)) {
        SetError(Describe(key, name) + ": " + SystemMessage(status));
      }
      return false;
    }
    if (size > kMaxValueBytes) {
      SetError(Describe(key, name) + " holds " + std::to_string(size) +
               " bytes, more than the " + std::to_string(kMaxValueBytes) +
               " a configuration value may have");
      return false;
    }
    // One spare byte so that nothing may ever be read past the data.
    std::vector<unsigned char> data(std::size_t(size) + 1, 0);
    // The call overwrites this with the length really read, which is smaller than `size` if the
    // value shrank in between.
    DWORD got = size;
    status = RegQueryValueExA(handle.Get(), name.c_str(), nullptr, &type,
                              data.data(), &got);
    // The value outgrew the buffer, so the next pass asks for the new size. After four such passes
    // the loop gives up with the error below it.
    if (status == ERROR_MORE_DATA) {
      continue;
    }
    if (status != ERROR_SUCCESS) {
      if (!IsAbsent(status)) {
        SetError(Describe(key, name) + ": " + SystemMessage(status));
      }
      return false;
    }
    if (got > size) {
      got = size;
    }
    std::string why;
    if (!Decode(type, data, got, value, &why)) {
      SetError(Describe(key, name) + " " + why);
      return false;
    }
    return true;
  }
  SetError(Describe(key, name) + " kept changing while it was read");
  return false;
}

bool Win32Registry::Set(const std::string& key, const std::string& name,
                        const RegistryValue& value) {
  ClearError();
  if (HasNul(key) || HasNul(name)) {
    SetError(Describe(key, name) + ": a name holds a NUL byte");
    return false;
  }
  DWORD type = REG_NONE;
  std::vector<unsigned char> data;
  switch (value.m_Type) {
    case RegistryValue::Type::kString:
      // A NUL inside would cut the text short when it is read back.
      if (HasNul(value.m_Text)) {
        SetError(Describe(key, name) + ": a text holding a NUL byte cannot "
                 "be stored as a registry string");
        return false;
      }
      type = REG_SZ;
      data.assign(value.m_Text.begin(), value.m_Text.end());
      // The terminator is part of the stored size: "UV" takes 3 bytes. It also counts towards the
      // limit below, so the longest text is 65535 bytes.
      data.push_back(0);
      break;
    case RegistryValue::Type::kDword:
      type = REG_DWORD;
      // Lowest byte first, the order Decode expects: 260 is stored as 04 01 00 00.
      for (int shift = 0; shift < 32; shift += 8) {
        data.push_back(static_cast<unsigned char>(value.m_Dword >> shift));
      }
      break;
    case RegistryValue::Type::kBinary:
      type = REG_BINARY;
      data.assign(value.m_Text.begin(), value.m_Text.end());
      break;
  }
  // The limit is the one Get applies, so a stored value can be read back. Testing it before Create
  // means that an oversized value leaves no new key behind.
  if (data.size() > kMaxValueBytes) {
    SetError(Describe(key, name) + ": " + std::to_string(data.size()) +
             " bytes are more than a configuration value may have");
    return false;
  }
  RegistryKey handle;
  LSTATUS status = handle.Create(key);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExA(handle.Get(), name.c_str(), 0, type,
                            data.empty() ? nullptr : data.data(),
                            static_cast<DWORD>(data.size()));
  }
  if (status != ERROR_SUCCESS) {
    SetError(Describe(key, name) + ": " + SystemMessage(status));
    return false;
  }
  return true;
}

namespace {

// Appends the values of `path`, then calls itself for each subkey, so a key's own values come
// before those below it. `error` keeps the first failure to open a key; the walk goes on with the
// other keys, so the listing may be partial.
void ListKey(const std::string& path, int depth,
             std::vector<RegistryEntry>* entries, std::string* error) {
  RegistryKey handle;
  LSTATUS status =
      handle.Open(path, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
  if (status != ERROR_SUCCESS) {
    if (!IsAbsent(status) && error->empty()) {
      *error = "HKEY_LOCAL_MACHINE\\" + path + ": " + SystemMessage(status);
    }
    return;
  }
  // Allocated once per key and reused for each of its values. Both stay alive while the subkeys
  // are walked, so up to 17 pairs of about 80 KB exist at full depth; they are on the heap to
  // spare the stack.
  std::vector<char> name(kMaxValueName + 1, 0);
  std::vector<unsigned char> data(Win32Registry::kMaxValueBytes + 1, 0);
  for (DWORD index = 0; entries->size() < kMaxListEntries; ++index) {
    // Both lengths are set anew for each value because the call replaces the buffer capacity with
    // the length it wrote. The name length comes back without its NUL.
    DWORD name_length = kMaxValueName;
    DWORD type = REG_NONE;
    DWORD size = Win32Registry::kMaxValueBytes;
    status = RegEnumValueA(handle.Get(), index, name.data(), &name_length,
                           nullptr, &type, data.data(), &size);
    if (status == ERROR_NO_MORE_ITEMS) {
      break;
    }
    if (status == ERROR_MORE_DATA) {
      continue;  // too large to be a configuration value
    }
    if (status != ERROR_SUCCESS) {
      break;
    }
    if (name_length > kMaxValueName) {
      name_length = kMaxValueName;
    }
    if (size > Win32Registry::kMaxValueBytes) {
      size = Win32Registry::kMaxValueBytes;
    }
    RegistryEntry entry;
    std::string why;
    // A value that does not decode is left out and its reason dropped, so one foreign value does
    // not spoil the listing.
    if (Decode(type, data, size, &entry.m_Value, &why)) {
      entry.m_Key = path;
      entry.m_Name.assign(name.data(), name_length);
      entries->push_back(std::move(entry));
    }
  }
  if (depth >= kMaxListDepth) {
    return;
  }
  // The names are all gathered before the descent, so the enumeration by index is not stretched
  // over the time the subtrees take.
  std::vector<std::string> children;
  for (DWORD index = 0;; ++index) {
    char child[kMaxKeyName + 1] = {};
    DWORD length = kMaxKeyName;
    status = RegEnumKeyExA(handle.Get(), index, child, &length, nullptr,
                           nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
      break;
    }
    if (length > kMaxKeyName) {
      length = kMaxKeyName;
    }
    children.emplace_back(child, length);
  }
  for (const std::string& child : children) {
    // Checked again before each child, since the previous one may have filled the list.
    if (entries->size() >= kMaxListEntries) {
      return;
    }
    ListKey(path + "\\" + child, depth + 1, entries, error);
  }
}

}  // namespace

std::vector<RegistryEntry> Win32Registry::List() {
  ClearError();
  std::vector<RegistryEntry> entries;
  std::string error;
  ListKey(kListRoot, 0, &entries, &error);
  if (!error.empty()) {
    SetError(error);
  }
  return entries;
}

}  // namespace velmaris
