#include "tools/lcmethod/method_json.h"

#include <cmath>
#include <string>

#include "tools/lcmethod/cp1252.h"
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

}  // namespace

std::string MethodJson(const MethodTree& tree) {
  std::string out;
  AppendNode(tree.Root(), 0, &out);
  out += '\n';
  return out;
}
