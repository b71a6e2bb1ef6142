// What a FileRegistry answers for one configuration text, from one parse.
// A FileRegistry reads and parses its file anew at every lookup; a fuzz
// input that is looked up many times would spend its time parsing the same
// text again. Answers come from the product's own RegFile (Find, Set,
// Entries), so the lookups still run the product's matching; a text that
// does not parse finds nothing, as FileRegistry::Get then does.
#ifndef VELMARIS_FUZZ_PARSED_REGISTRY_H_
#define VELMARIS_FUZZ_PARSED_REGISTRY_H_

#include <string>
#include <vector>

#include "host/configuration/reg_file.h"
#include "host/configuration/registry_backend.h"

class ParsedRegistry : public velmaris::RegistryBackend {
 public:
  explicit ParsedRegistry(const std::string& text) {
    velmaris::RegFileError error;
    m_Parsed = velmaris::RegFile::Parse(text, &m_File, &error);
  }

  bool Get(const std::string& key, const std::string& name,
           velmaris::RegistryValue* value) override {
    return m_Parsed && m_File.Find(key, name, value);
  }

  bool Set(const std::string& key, const std::string& name,
           const velmaris::RegistryValue& value) override {
    if (!m_Parsed) return false;
    std::string error;
    m_Listed = false;
    return m_File.Set(key, name, value, &error);
  }

  // The detector search lists the store once per detector; the list only
  // changes with a write.
  std::vector<velmaris::RegistryEntry> List() override {
    if (!m_Parsed) return {};
    if (!m_Listed) {
      m_Entries = m_File.Entries();
      m_Listed = true;
    }
    return m_Entries;
  }

  bool Parsed() const { return m_Parsed; }
  const velmaris::RegFile& File() const { return m_File; }

 private:
  velmaris::RegFile m_File;
  bool m_Parsed = false;
  bool m_Listed = false;
  std::vector<velmaris::RegistryEntry> m_Entries;
};

#endif  // VELMARIS_FUZZ_PARSED_REGISTRY_H_
