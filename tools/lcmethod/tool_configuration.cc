/*
 * Supplies the settings the library looks up, either from a named file or from an in-memory
 * backend filled with built-in entries. An opened configuration keeps its backend in a shared
 * pointer, and the library uses it only once Install() has handed that pointer over. An empty path
 * marks the embedded form throughout. The built-in entries also feed the text writer, which turns
 * a list of entries into a REGEDIT4 file.
 */
#include "tools/lcmethod/tool_configuration.h"

#include <cstdint>
#include <utility>

#include "host/configuration/file_registry.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/whole_line_default.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/tool_error.h"

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Only a backslash and a double quote get a backslash in front: a"b\c becomes "a\"b\\c".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string ValueText(const velmaris::RegistryValue& value) {
  switch (value.m_Type) {
    case velmaris::RegistryValue::Type::kString:
      return Quoted(value.m_Text);
    case velmaris::RegistryValue::Type::kDword: {
      std::string text = "dword:";
      // Highest four bits first, with leading zeros kept, so there are always eight digits: 26
      // gives dword:0000001a.
      for (int shift = 28; shift >= 0; shift -= 4) {
        text += kHexDigits[(value.m_Dword >> shift) & 0xF];
      }
      return text;
    }
    case velmaris::RegistryValue::Type::kBinary: {
      std::string text = "hex:";
      for (std::size_t i = 0; i < value.m_Text.size(); ++i) {
        // As a plain char, a byte of 0x80 or more could be negative, and the shift below would
        // then index outside the digit table.
        unsigned char byte = static_cast<unsigned char>(value.m_Text[i]);
        if (i > 0) text += ',';
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0xF];
      }
      return text;
    }
  }
  return std::string();
}

}  // namespace

ToolConfiguration ToolConfiguration::Open(const std::string& path) {
  if (path.empty()) return EmbeddedDefault();
  // A misspelt name must not quietly become an empty configuration, which
  // would leave every section out of a report.
  if (!PathExists(path)) {
    throw ToolError(ToolError::kFile,
                    path + ": configuration file not found (lcmethod config "
                           "init FILE writes the default one)");
  }
  auto backend = std::make_shared<velmaris::FileRegistry>(NativePath(path));
  // The list itself is dropped; the call is made so that LastError() below reports a bad file
  // here, before anything uses the configuration.
  backend->List();
  if (!backend->LastError().empty()) {
    throw ToolError(ToolError::kFile,
                    "configuration " + backend->LastError());
  }
  return ToolConfiguration(path, std::move(backend));
}

ToolConfiguration ToolConfiguration::EmbeddedDefault() {
  auto backend = std::make_shared<velmaris::MemoryRegistry>();
  for (const velmaris::RegistryEntry& entry : DefaultEntries()) {
    backend->Set(entry.m_Key, entry.m_Name, entry.m_Value);
  }
  // The empty path is what makes IsFile() false and Description() name the default.
  return ToolConfiguration(std::string(), std::move(backend));
}

void ToolConfiguration::Install() const {
  velmaris::SetRegistryBackend(m_Backend);
}

std::string ToolConfiguration::Description() const {
  return IsFile() ? m_Path : std::string("the embedded default");
}

std::vector<velmaris::RegistryEntry> ToolConfiguration::DefaultEntries() {
  return velmaris::WholeLineDefaultEntries();
}

std::string ToolConfiguration::RegText(
    const std::vector<velmaris::RegistryEntry>& entries,
    const std::string& comment) {
  std::string text = "REGEDIT4\n";
  if (!comment.empty()) text += "; " + comment + "\n";
  // Values grouped under their key, keys in order of first appearance.
  std::vector<std::string> keys;
  for (const velmaris::RegistryEntry& entry : entries) {
    bool known = false;
    for (const std::string& key : keys) {
      // Spellings that SameName treats as equal share one section, headed by the spelling that
      // came first.
      known = known || velmaris::RegistryBackend::SameName(key, entry.m_Key);
    }
    if (!known) keys.push_back(entry.m_Key);
  }
  for (const std::string& key : keys) {
    text += "\n[HKEY_LOCAL_MACHINE";
    // An empty key means the root itself, so no trailing backslash is written. Backslashes in a
    // key stay single here, unlike those in quoted text.
    if (!key.empty()) text += "\\" + key;
    text += "]\n";
    for (const velmaris::RegistryEntry& entry : entries) {
      if (!velmaris::RegistryBackend::SameName(key, entry.m_Key)) continue;
      // An entry without a name is the key's default value, which the format writes as a bare @.
      text += entry.m_Name.empty() ? std::string("@") : Quoted(entry.m_Name);
      text += "=" + ValueText(entry.m_Value) + "\n";
    }
  }
  return text;
}
