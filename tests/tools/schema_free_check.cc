// The tool describes no stored value of its own: every name, kind and shape
// it shows comes from the library's walk over stored values. This check
// takes every stored name from that walk and fails when one appears in the
// tool's code (comments aside) as a string literal, or when the sources name a stored
// type code, so that a list of fields cannot creep back in beside the
// classes'.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/persistence/stored_values.h"
#include "method/velmaris_method.h"
#include "tests/support/file_bytes.h"

using velmaris::StoredKind;
using velmaris::StoredPath;
using velmaris::StoredValue;
using velmaris::StoredValueVisitor;
using velmaris::WalkStoredValues;

namespace {

// Every segment of every path, rows' indices left out.
class Names : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath& path, const StoredValue& group) override {
    Add(path);
    return group.Kind() != StoredKind::kList || m_Rows++ == 0;
  }
  void Value(const StoredPath& path, const StoredValue&) override { Add(path); }

  std::set<std::string> m_Names;

 private:
  void Add(const StoredPath& path) {
    const std::string& name = path.Back();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      m_Names.insert(name);
    }
  }
  int m_Rows = 0;
};

// The name as a C++ string literal writes it.
std::string Literal(const std::string& name) {
  std::string text = "\"";
  for (char c : name) {
    switch (c) {
      case '\t': text += "\\t"; break;
      case '\\': text += "\\\\"; break;
      case '"': text += "\\\""; break;
      default: text += c;
    }
  }
  return text + "\"";
}

// The source without its // comments, which may name fields as examples.
std::string WithoutComments(const std::string& source) {
  std::string code;
  bool in_string = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (in_string) {
      code += c;
      if (c == '\\' && i + 1 < source.size()) {
        code += source[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      while (i < source.size() && source[i] != '\n') ++i;
      code += '\n';
    } else {
      in_string = c == '"' && (i == 0 || source[i - 1] != '\'');
      code += c;
    }
  }
  return code;
}

TEST(ToolSchemaTest, ToolSourcesHoldNoStoredNameOrTypeCode) {
  auto previous = velmaris::SetRegistryBackend(
      std::make_shared<velmaris::MemoryRegistry>());
  CVelMarisMethod method;
  CVelMarisGradientTable table;
  table.SetSize(1);
  method.SetGradient(table);
  Names names;
  std::string error;
  ASSERT_TRUE(WalkStoredValues(method, names, &error)) << error;
  velmaris::SetRegistryBackend(previous);
  // Six components, the timetable's two levels and the fields.
  ASSERT_GT(names.m_Names.size(), 60u);

  namespace fs = std::filesystem;
  const fs::path tool = fs::path(VELMARIS_SOURCE_DIR) / "tools" / "lcmethod";
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(tool)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cc" && extension != ".h") continue;
    ++files;
    const std::string text = WithoutComments(
        test_support::ReadBytes(entry.path().u8string()));
    for (const std::string& name : names.m_Names) {
      EXPECT_EQ(text.find(Literal(name)), std::string::npos)
          << entry.path().filename().string() << " names " << Literal(name);
    }
    for (const char* code : {"kTypeScalar4", "kTypeString", "kTypeObject",
                             "kTypeRoutine"}) {
      EXPECT_EQ(text.find(code), std::string::npos)
          << entry.path().filename().string() << " names " << code;
    }
  }
  EXPECT_GT(files, 10u);
}

}  // namespace
