// `lcmethod config show | init [FILE] | set KEY VALUE`: the configuration
// the tool runs on.
#include <charconv>
#include <string>
#include <system_error>

#include "host/configuration/configuration_values.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "method/validation_limits.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/console.h"
#include "host/text/cp1252.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/tool_configuration.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::ConfigurationValue;
using velmaris::Cp1252ToUtf8;
using velmaris::OneLine;
using velmaris::ParseIntText;
using velmaris::Utf8ToCp1252;
using velmaris::kConfigurationValues;

namespace {

// How the library reads a value: as a dword, as a number held in a text,
// or (anything it does not list) as a text.
ConfigurationValue::Form FormRead(const std::string& key,
                                  const std::string& name) {
  for (const ConfigurationValue& value : kConfigurationValues) {
    // Key and name must both match, and both go through the backend's own SameName, so a value is
    // recognised here by the same rule the backend uses for names.
    if (velmaris::RegistryBackend::SameName(key, value.m_Key) &&
        velmaris::RegistryBackend::SameName(name, value.m_Name)) {
      return value.m_Form;
    }
  }
  // A value stored with --force that the library does not list ends here, so a new one becomes a
  // text and its content is not checked as a number.
  return ConfigurationValue::Form::kText;
}

// Settles the type only for a value the file does not hold yet; CommandConfigSet keeps the type of
// one that is already there.
bool IsDwordValue(const std::string& key, const std::string& name) {
  return FormRead(key, name) == ConfigurationValue::Form::kDword;
}

// The instrument limits that validation reads, each a number beside the
// configuration key's own values (validation_limits.h).
bool IsValidationLimit(const std::string& key, const std::string& name) {
  // The limits are matched by name alone below, so the key has to be ruled out first; the same
  // name under another key is no limit.
  if (!velmaris::RegistryBackend::SameName(key, velmaris::kConfigurationKey))
    return false;
  for (const auto& limit : velmaris::ValidationLimits::Definitions()) {
    if (velmaris::RegistryBackend::SameName(name, limit.m_Name)) return true;
  }
  return false;
}

// Every value the line reads: the configuration values the library lists,
// the validation limits and the instrument lookups' ("DETECTOR<n>" for any
// n).
bool IsReadValue(const std::string& key, const std::string& name) {
  if (IsValidationLimit(key, name)) return true;
  for (const ConfigurationValue& value : kConfigurationValues) {
    if (velmaris::RegistryBackend::SameName(key, value.m_Key) &&
        velmaris::RegistryBackend::SameName(name, value.m_Name)) {
      return true;
    }
  }
  auto same = [](const std::string& a, const std::string& b) {
    return velmaris::RegistryBackend::SameName(a, b);
  };
  const std::string instruments = velmaris::kInstrumentsKey;
  if (same(key, instruments + "\\PUMP") || same(key, instruments + "\\AUTOSAMPLER")) {
    return same(name, "Make");
  }
  const std::string detector = instruments + "\\DETECTOR";
  // The longer size means at least one character follows "DETECTOR", and the loop accepts only
  // digits there. "DETECTOR12" passes, while "DETECTOR" alone, "DETECTORS" and "DETECTOR1\X" do
  // not.
  if (key.size() > detector.size() &&
      velmaris::RegistryBackend::StartsWithName(key, detector)) {
    for (std::size_t i = detector.size(); i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9') return false;
    }
    return same(name, "Make") || same(name, "Type");
  }
  return false;
}

// The limits are asked for first because they come from their own table, not from
// kConfigurationValues, where an unlisted name would count as plain text.
bool IsNumberText(const std::string& key, const std::string& name) {
  if (IsValidationLimit(key, name)) return true;
  return FormRead(key, name) == ConfigurationValue::Form::kNumberText;
}

// True only when the whole text is one number: from_chars stops at the first character it cannot
// use, so "12.5" ends at the end and passes, while "12.5 bar" stops at the space and fails. It
// skips no leading space, takes no leading plus sign and ignores the locale, so "12,5" fails too.
// A number out of double's range sets an error code and is refused.
bool ParsesAsNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

// The listing is built in code page 1252, so the whole text, description included, is converted
// once just before it is written.
int CommandConfigShow(const GlobalOptions& options) {
  ToolConfiguration configuration = UseConfiguration(options);
  std::string text = ToolConfiguration::RegText(
      configuration.Backend().List(),
      "the configuration lcmethod runs on: " + configuration.Description());
  WriteStandardOutput(Cp1252ToUtf8(text));
  return 0;
}

int CommandConfigInit(const GlobalOptions& options, const std::string& file,
                      bool force) {
  // Without FILE the target is the configuration file that --registry or VELMARIS_REGISTRY names.
  // When neither is given it stays empty, and the text goes to standard output as it does for "-".
  const std::string target = file.empty() ? ConfigurationPath(options) : file;
  const std::string text = ToolConfiguration::RegText(
      ToolConfiguration::DefaultEntries(),
      "lcmethod's default configuration: the whole line, no column CRP value");
  if (target.empty() || target == "-") {
    WriteStandardOutput(text);
    return 0;
  }
  RefuseToReplace(target, force);
  WriteFileAtomically(target, text, force);
  return 0;
}

// Everything that can be refused is checked before backend.Set, the only step that stores
// anything, so a usage error leaves the configuration as it was.
int CommandConfigSet(const GlobalOptions& options, const std::string& key,
                     const std::string& value, bool force) {
  // A .reg file holds a value on one line; a line break would end it there.
  for (const std::string* text : {&key, &value}) {
    if (text->find_first_of("\r\n") != std::string::npos) {
      throw ToolError(ToolError::kUsage,
                      "config set: " + OneLine(key) + ": " +
                          (text == &key ? "the key" : "the value") +
                          " holds a line break, which a configuration file cannot store");
    }
  }
  const std::string path = ConfigurationPath(options);
  if (path.empty()) {
    throw ToolError(ToolError::kUsage,
                    "config set: the embedded default cannot be changed; name "
                    "a configuration file with --registry FILE or "
                    "VELMARIS_REGISTRY (config init FILE makes one)");
  }
  ToolConfiguration configuration = ToolConfiguration::Open(path);

  std::string full;
  std::string error;
  if (!Utf8ToCp1252(key, &full, &error)) {
    throw ToolError(ToolError::kUsage, "config set: " + key + ": " + error);
  }
  // A full path below HKEY_LOCAL_MACHINE is that path; otherwise a path
  // from "Inlets\" on, or a value below the line's own configuration key
  // ("Gradient", "Column\CRP").
  const std::string root = "HKEY_LOCAL_MACHINE\\";
  if (velmaris::RegistryBackend::StartsWithName(full, root)) {
    // Cuts by length: "HKEY_LOCAL_MACHINE\Inlets\X" becomes "Inlets\X". A path given in full is
    // not put below the line's own key afterwards, wherever it leads.
    full = full.substr(root.size());
  } else if (!velmaris::RegistryBackend::StartsWithName(full, "Inlets\\")) {
    full = std::string(velmaris::kConfigurationKey) + "\\" + full;
  }
  // The last backslash parts key from value name, so "Column\CRP" gives a key ending in "\Column"
  // and the name "CRP".
  const std::size_t split = full.rfind('\\');
  const std::string value_key = full.substr(0, split);
  const std::string value_name = full.substr(split + 1);
  // Without a backslash, as in "HKEY_LOCAL_MACHINE\Foo" once the root is cut, split is npos and
  // both substr calls return the whole text, so npos needs its own test. A trailing backslash
  // leaves the name empty.
  if (split == std::string::npos || value_name.empty()) {
    throw ToolError(ToolError::kUsage, "config set: " + key + ": no value name");
  }
  if (!force && !IsReadValue(value_key, value_name)) {
    throw ToolError(
        ToolError::kUsage,
        "config set: " + key + ": not a value the line reads (below " +
            std::string(velmaris::kConfigurationKey) +
            ": Gradient, Sampler Type, Column\\CRP, Audit Reason Required and "
            "the validation limits such as Pump Max Pressure; below " +
            std::string(velmaris::kInstrumentsKey) +
            ": Detectors, PUMP\\Make, AUTOSAMPLER\\Make, "
            "DETECTOR<n>\\Make and Type); --force stores it anyway");
  }

  velmaris::RegistryBackend& backend = configuration.Backend();
  velmaris::RegistryValue current;
  const bool exists = backend.Get(value_key, value_name, &current);
  // An existing value keeps its type, whatever form the library lists for it; current is looked at
  // only when Get found something.
  const bool dword =
      exists ? current.m_Type == velmaris::RegistryValue::Type::kDword
             : IsDwordValue(value_key, value_name);
  if (exists && current.m_Type == velmaris::RegistryValue::Type::kBinary) {
    throw ToolError(ToolError::kUsage,
                    "config set: " + key + ": holds binary data, which this "
                    "tool does not change");
  }
  velmaris::RegistryValue stored;
  if (dword) {
    int number = 0;
    if (!ParseIntText(value, &number, &error)) {
      throw ToolError(ToolError::kUsage, "config set: " + key + ": " + error);
    }
    // The cast keeps the bit pattern, so a negative number is stored modulo 2^32: -1 would become
    // 0xFFFFFFFF.
    stored = velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(number));
  } else {
    std::string bytes;
    if (!Utf8ToCp1252(value, &bytes, &error)) {
      throw ToolError(ToolError::kUsage, "config set: " + key + ": " + error);
    }
    // Checked on the text path only, after conversion, so what is tested is exactly the bytes that
    // get stored.
    if (IsNumberText(value_key, value_name) && !ParsesAsNumber(bytes)) {
      throw ToolError(ToolError::kUsage, "config set: " + key + ": \"" + value +
                                             "\" is not a number");
    }
    stored = velmaris::RegistryValue::String(bytes);
  }
  // Clears any earlier message, so that LastError below speaks of this Set.
  backend.ClearError();
  if (!backend.Set(value_key, value_name, stored)) {
    // The backend's reason names the file already.
    std::string reason = backend.LastError();
    if (reason.empty()) reason = "cannot be written";
    const std::string native = NativePath(path);
    // A reason that starts with the native file name gets the name as the user gave it instead, in
    // UTF-8; any other reason has it put in front. Either way the message names the file once at
    // its start.
    if (reason.compare(0, native.size(), native) == 0) {
      reason = path + reason.substr(native.size());
    } else {
      reason = path + ": " + reason;
    }
    throw ToolError(ToolError::kFile, reason);
  }
  return 0;
}
