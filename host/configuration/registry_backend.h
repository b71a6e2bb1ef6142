// Where the configuration functions of registry.h read and write: an
// abstract store of typed values under backslash-separated keys below
// HKEY_LOCAL_MACHINE. Implementations: MemoryRegistry, FileRegistry (a
// REGEDIT4-style text file) and, on Windows, Win32Registry.
//
// Keys compare without regard to letter case, as in the real registry;
// value names too. Values keep their exact bytes.
//
// Thread-safety: the backends may be called from several threads at once
// (the installed one is shared by the whole process). LastError is then the
// last error of whichever call finished last.
#ifndef VELMARIS_HOST_REGISTRY_BACKEND_H_
#define VELMARIS_HOST_REGISTRY_BACKEND_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/runtime/export.h"

namespace velmaris {

struct VELMARIS_HOST_API RegistryValue {
  enum class Type { kString, kDword, kBinary };
  Type m_Type = Type::kString;
  std::string m_Text;        // kString: the text; kBinary: the bytes
  std::uint32_t m_Dword = 0;  // kDword

  static RegistryValue String(std::string text);
  static RegistryValue Dword(std::uint32_t value);
  static RegistryValue Binary(std::string bytes);
};

struct VELMARIS_HOST_API RegistryEntry {
  std::string m_Key;
  std::string m_Name;
  RegistryValue m_Value;
};

class VELMARIS_HOST_API RegistryBackend {
 public:
  virtual ~RegistryBackend();

  // True and *value set when `name` is stored under `key`.
  virtual bool Get(const std::string& key, const std::string& name,
                   RegistryValue* value) = 0;
  // Stores the value, creating the key. True on success.
  virtual bool Set(const std::string& key, const std::string& name,
                   const RegistryValue& value) = 0;
  // Every stored value, for tools. Backends that cannot list return none.
  virtual std::vector<RegistryEntry> List();
  // The last error met (a malformed file, a value of the wrong type, a
  // failed write), for tools; empty when the last call went well.
  virtual std::string LastError() const;
  void ClearError();
  // Public so that the typed reads of registry.h can say why a stored value
  // was not usable (a text that is no number, a value of another type).
  void SetError(std::string message);

  // Key and value names compare as the real registry compares them: ASCII
  // letters without regard to case, every other byte exactly.
  static bool SameName(const std::string& a, const std::string& b);
  // True when `text` begins with `prefix`, compared as SameName compares,
  // without copying the head of `text`.
  static bool StartsWithName(const std::string& text, const std::string& prefix);

 private:
  mutable std::mutex m_ErrorMutex;
  std::string m_LastError;
};

// Installs `backend` for all configuration calls and returns the previous
// one. With none installed: the real registry on Windows; elsewhere a
// FileRegistry on the file named by VELMARIS_REGISTRY (read at first use),
// else an empty MemoryRegistry.
VELMARIS_HOST_API std::shared_ptr<RegistryBackend> SetRegistryBackend(
    std::shared_ptr<RegistryBackend> backend);
// The backend in use (choosing the default on first use).
VELMARIS_HOST_API std::shared_ptr<RegistryBackend> CurrentRegistryBackend();

}  // namespace velmaris

#endif  // VELMARIS_HOST_REGISTRY_BACKEND_H_
