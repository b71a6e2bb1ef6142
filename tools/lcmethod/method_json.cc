#include "tools/lcmethod/method_json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/lcmethod/cp1252.h"
#include "tools/lcmethod/tool_error.h"
#include "tools/lcmethod/value_text.h"

namespace {

using Node = MethodTree::Node;
using Kind = MethodTree::Kind;

// ---- writing ----

const char kHex[] = "0123456789ABCDEF";

// A JSON string of code-page bytes: UTF-8, with every control character
// (C0, DEL and C1) escaped so the document stays plain printable text.
void AppendJsonString(const std::string& bytes, std::string* out) {
  *out += '"';
  for (char c : bytes) {
    char32_t cp = Cp1252CodePoint(static_cast<unsigned char>(c));
    switch (cp) {
      case U'"': *out += "\\\""; continue;
      case U'\\': *out += "\\\\"; continue;
      case U'\t': *out += "\\t"; continue;
      case U'\n': *out += "\\n"; continue;
      case U'\r': *out += "\\r"; continue;
      default: break;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      *out += "\\u00";
      *out += kHex[(cp >> 4) & 0xF];
      *out += kHex[cp & 0xF];
    } else {
      AppendUtf8(cp, out);
    }
  }
  *out += '"';
}

void AppendLeaf(const Node& leaf, std::string* out) {
  switch (leaf.m_Kind) {
    case Kind::kInt:
      *out += IntText(MethodTree::IntValue(leaf));
      break;
    case Kind::kFloat: {
      float value = MethodTree::FloatValue(leaf);
      std::string text = FloatText(value);
      if (std::isfinite(value)) {
        *out += text;
      } else {
        AppendJsonString(text, out);
      }
      break;
    }
    case Kind::kString:
      AppendJsonString(MethodTree::StringValue(leaf), out);
      break;
    default:
      break;
  }
}

void AppendNode(const Node& node, int depth, std::string* out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
  if (MethodTree::IsLeaf(node)) {
    AppendLeaf(node, out);
    return;
  }
  const bool array = node.m_Kind == Kind::kArray;
  if (node.m_Children.empty()) {
    *out += array ? "[]" : "{}";
    return;
  }
  *out += array ? "[\n" : "{\n";
  for (std::size_t i = 0; i < node.m_Children.size(); ++i) {
    const Node& child = node.m_Children[i];
    *out += inner;
    if (!array) {
      AppendJsonString(child.m_Name, out);
      *out += ": ";
    }
    AppendNode(child, depth + 1, out);
    if (i + 1 < node.m_Children.size()) *out += ',';
    *out += '\n';
  }
  *out += indent;
  *out += array ? ']' : '}';
}

// ---- reading ----

// A parsed JSON value that keeps a float's text, so that it can be read
// straight into a 32-bit float (through a double it could round twice).
struct JsonValue {
  enum class Type { kNull, kBool, kInteger, kUnsigned, kFloat, kString,
                    kArray, kObject };
  Type m_Type = Type::kNull;
  bool m_Bool = false;
  std::int64_t m_Integer = 0;
  std::uint64_t m_Unsigned = 0;
  std::string m_Text;  // kFloat: the number as written; kString: UTF-8
  std::vector<JsonValue> m_Items;
  std::vector<std::pair<std::string, JsonValue>> m_Members;
};

// A JSON path fit for one line of a message: a step of a runaway length
// (a key of a megabyte) is cut, with its length said.
std::string ShownPath(const std::string& path) {
  constexpr std::size_t kMaxStep = 64;
  std::string out;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start + 1);
    if (end == std::string::npos) end = path.size();
    const std::size_t length = end - start;
    if (length <= kMaxStep) {
      out.append(path, start, length);
    } else {
      std::size_t cut = start + kMaxStep;
      // Never inside a UTF-8 sequence.
      while (cut > start && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) --cut;
      out.append(path, start, cut - start);
      out += "... (a name of " + std::to_string(length - 1) + " bytes)";
    }
    start = end;
  }
  return out;
}

std::string PointerStep(const std::string& name) {
  std::string out = "/";
  for (char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// Builds JsonValue trees from the parser's events. Nesting is bounded: a
// method is five levels deep, and a deeper document is refused before it
// can cost more than its own bytes.
class JsonBuilder {
 public:
  static constexpr std::size_t kMaxDepth = 32;

  using json = nlohmann::json;

  bool null() { return Add(JsonValue()); }
  bool boolean(bool value) {
    JsonValue v;
    v.m_Type = JsonValue::Type::kBool;
    v.m_Bool = value;
    return Add(std::move(v));
  }
  bool number_integer(json::number_integer_t value) {
    JsonValue v;
    v.m_Type = JsonValue::Type::kInteger;
    v.m_Integer = value;
    return Add(std::move(v));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    JsonValue v;
    v.m_Type = JsonValue::Type::kUnsigned;
    v.m_Unsigned = value;
    return Add(std::move(v));
  }
  bool number_float(json::number_float_t, const json::string_t& text) {
    JsonValue v;
    v.m_Type = JsonValue::Type::kFloat;
    v.m_Text = text;
    return Add(std::move(v));
  }
  bool string(json::string_t& value) {
    JsonValue v;
    v.m_Type = JsonValue::Type::kString;
    v.m_Text = value;
    return Add(std::move(v));
  }
  bool binary(json::binary_t&) { return Fail("binary data is not JSON"); }
  bool start_object(std::size_t) {
    JsonValue v;
    v.m_Type = JsonValue::Type::kObject;
    return Open(std::move(v));
  }
  bool key(json::string_t& name) {
    JsonValue* object = m_Stack.back();
    for (const auto& member : object->m_Members) {
      if (member.first == name) {
        return Fail(ShownPath(Path() + PointerStep(name)) + ": given twice");
      }
    }
    m_Key = name;
    m_HaveKey = true;
    return true;
  }
  bool end_object() {
    m_Stack.pop_back();
    m_Steps.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    JsonValue v;
    v.m_Type = JsonValue::Type::kArray;
    return Open(std::move(v));
  }
  bool end_array() {
    m_Stack.pop_back();
    m_Steps.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    // The library's message starts with its own "[json.exception...]" tag.
    std::string what = error.what();
    std::size_t tag_end = what.find("] ");
    if (tag_end != std::string::npos) what = what.substr(tag_end + 2);
    return Fail("malformed JSON near byte " + IntText(static_cast<int>(
                    std::min<std::size_t>(position, 0x7FFFFFFF))) + ": " + what);
  }

  JsonValue& Root() { return m_Root; }
  const std::string& Error() const { return m_Error; }

 private:
  bool Fail(std::string message) {
    if (m_Error.empty()) m_Error = std::move(message);
    return false;
  }

  std::string Path() const {
    std::string path;
    for (const std::string& step : m_Steps) path += step;
    return path;
  }

  // Places a value where the parser stands; returns where it went.
  JsonValue* Place(JsonValue value, std::string* step) {
    if (m_Stack.empty()) {
      m_Root = std::move(value);
      step->clear();
      return &m_Root;
    }
    JsonValue* parent = m_Stack.back();
    if (parent->m_Type == JsonValue::Type::kArray) {
      *step = "/" + IntText(static_cast<int>(parent->m_Items.size()));
      parent->m_Items.push_back(std::move(value));
      return &parent->m_Items.back();
    }
    *step = PointerStep(m_Key);
    m_HaveKey = false;
    parent->m_Members.emplace_back(m_Key, std::move(value));
    return &parent->m_Members.back().second;
  }

  bool Add(JsonValue value) {
    std::string step;
    Place(std::move(value), &step);
    return true;
  }

  bool Open(JsonValue value) {
    if (m_Stack.size() >= kMaxDepth) {
      return Fail(ShownPath(Path()) + ": nested deeper than " +
                  IntText(static_cast<int>(kMaxDepth)) + " levels");
    }
    std::string step;
    JsonValue* placed = Place(std::move(value), &step);
    m_Stack.push_back(placed);
    m_Steps.push_back(step);
    return true;
  }

  JsonValue m_Root;
  // Open containers, innermost last. A container's items and members do not
  // move while it is open, since only the innermost one grows.
  std::vector<JsonValue*> m_Stack;
  std::vector<std::string> m_Steps;
  std::string m_Key;
  bool m_HaveKey = false;
  std::string m_Error;
};

std::string Found(const JsonValue& value) {
  switch (value.m_Type) {
    case JsonValue::Type::kNull: return "null";
    case JsonValue::Type::kBool: return value.m_Bool ? "true" : "false";
    case JsonValue::Type::kInteger: return std::to_string(value.m_Integer);
    case JsonValue::Type::kUnsigned: return std::to_string(value.m_Unsigned);
    case JsonValue::Type::kFloat: return value.m_Text;
    case JsonValue::Type::kString: {
      std::string shown = value.m_Text.size() > 40
                              ? value.m_Text.substr(0, 40) + "..."
                              : value.m_Text;
      return "the text \"" + shown + "\"";
    }
    case JsonValue::Type::kArray: return "an array";
    case JsonValue::Type::kObject: return "an object";
  }
  return "a value";
}

class Applier {
 public:
  Applier(const std::string& source, MethodTree* tree)
      : m_Source(source), m_Tree(tree) {}

  void Apply(Node* node, const JsonValue& value, const std::string& path) {
    switch (node->m_Kind) {
      case Kind::kObject: ApplyObject(node, value, path); return;
      case Kind::kArray: ApplyArray(node, value, path); return;
      case Kind::kInt: ApplyInt(node, value, path); return;
      case Kind::kFloat: ApplyFloat(node, value, path); return;
      case Kind::kString: ApplyString(node, value, path); return;
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw ToolError(ToolError::kFile,
                    m_Source + ": " + (path.empty() ? "/" : ShownPath(path)) + ": " +
                        reason);
  }

  void ApplyObject(Node* node, const JsonValue& value, const std::string& path) {
    if (value.m_Type != JsonValue::Type::kObject) {
      Fail(path, "expected an object, found " + Found(value));
    }
    for (const auto& member : value.m_Members) {
      const std::string member_path = path + PointerStep(member.first);
      std::string name;
      std::string error;
      if (!Utf8ToCp1252(member.first, &name, &error)) Fail(member_path, error);
      Node* child = nullptr;
      for (Node& candidate : node->m_Children) {
        if (candidate.m_Name == name) {
          child = &candidate;
          break;
        }
      }
      if (child == nullptr) Fail(member_path, "unknown name");
      Apply(child, member.second, member_path);
    }
  }

  void ApplyArray(Node* node, const JsonValue& value, const std::string& path) {
    if (value.m_Type != JsonValue::Type::kArray) {
      Fail(path, "expected an array of rows, found " + Found(value));
    }
    m_Tree->ResizeArray(node, value.m_Items.size());
    for (std::size_t i = 0; i < value.m_Items.size(); ++i) {
      Apply(&node->m_Children[i], value.m_Items[i],
            path + "/" + IntText(static_cast<int>(i)));
    }
  }

  void ApplyInt(Node* node, const JsonValue& value, const std::string& path) {
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    if (value.m_Type == JsonValue::Type::kInteger &&
        value.m_Integer >= kMin && value.m_Integer <= kMax) {
      MethodTree::SetInt(*node, static_cast<int>(value.m_Integer));
      return;
    }
    if (value.m_Type == JsonValue::Type::kUnsigned &&
        value.m_Unsigned <= static_cast<std::uint64_t>(kMax)) {
      MethodTree::SetInt(*node, static_cast<int>(value.m_Unsigned));
      return;
    }
    if (value.m_Type == JsonValue::Type::kInteger ||
        value.m_Type == JsonValue::Type::kUnsigned) {
      Fail(path, Found(value) + " is out of range for a 32-bit integer");
    }
    Fail(path, "expected an integer, found " + Found(value));
  }

  void ApplyFloat(Node* node, const JsonValue& value, const std::string& path) {
    float parsed = 0;
    std::string error;
    switch (value.m_Type) {
      case JsonValue::Type::kInteger:
        parsed = static_cast<float>(value.m_Integer);
        break;
      case JsonValue::Type::kUnsigned:
        parsed = static_cast<float>(value.m_Unsigned);
        break;
      case JsonValue::Type::kFloat:
        if (!ParseFloatText(value.m_Text, &parsed, &error)) Fail(path, error);
        break;
      case JsonValue::Type::kString:
        if (!ParseNonFiniteText(value.m_Text, &parsed)) {
          Fail(path, "expected a number, found " + Found(value));
        }
        break;
      default:
        Fail(path, "expected a number, found " + Found(value));
    }
    MethodTree::SetFloat(*node, parsed);
  }

  void ApplyString(Node* node, const JsonValue& value, const std::string& path) {
    if (value.m_Type != JsonValue::Type::kString) {
      Fail(path, "expected a text, found " + Found(value));
    }
    std::string bytes;
    std::string error;
    if (!Utf8ToCp1252(value.m_Text, &bytes, &error)) Fail(path, error);
    MethodTree::SetString(*node, bytes);
  }

  const std::string& m_Source;
  MethodTree* m_Tree;
};

}  // namespace

std::string MethodJson(const MethodTree& tree) {
  std::string out;
  AppendNode(tree.Root(), 0, &out);
  out += '\n';
  return out;
}

void ApplyMethodJson(const std::string& text, const std::string& source,
                     MethodTree* tree) {
  JsonBuilder builder;
  bool parsed = nlohmann::json::sax_parse(text, &builder);
  if (!parsed) {
    throw ToolError(ToolError::kFile,
                    source + ": " + (builder.Error().empty()
                                         ? std::string("malformed JSON")
                                         : builder.Error()));
  }
  Applier applier(source, tree);
  applier.Apply(&tree->Root(), builder.Root(), std::string());
}
