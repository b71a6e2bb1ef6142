/*
 * Rebuilds an element tree from the line-based dump of an XML parser and searches that tree.
 * ReadXmlDump takes one line at a time: a one-letter kind, a tab, then one or two fields. An E
 * line opens an element at a given depth, and the A and T lines after it fill the element opened
 * last, so they must come before the lines of its children. Attribute and All return pointers into
 * the tree, which hold only while it lives unchanged.
 */
#include "tests/support/xml_document.h"

#include <cstddef>

namespace test_support {

namespace {

// Runs after a line has been split at its tabs, so an escaped tab can't be taken for a separator.
// A backslash before anything but t or n gives that character itself, so two backslashes give one;
// a lone one at the end stays.
std::string Unescaped(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char next = field[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return out;
}

void Collect(const XmlElement& element, const std::string& tag,
             std::vector<const XmlElement*>* out) {
  if (element.m_Tag == tag) out->push_back(&element);
  for (const XmlElement& child : element.m_Children) Collect(child, tag, out);
}

}  // namespace

const std::string* XmlElement::Attribute(const std::string& name) const {
  for (const auto& attribute : m_Attributes) {
    if (attribute.first == name) return &attribute.second;
  }
  return nullptr;
}

std::vector<const XmlElement*> XmlElement::All(const std::string& tag) const {
  std::vector<const XmlElement*> out;
  Collect(*this, tag, &out);
  return out;
}

XmlDocument ReadXmlDump(const std::string& dump) {
  XmlDocument document;
  // The elements open at each depth while the dump is read.
  std::vector<XmlElement*> open;
  std::size_t start = 0;
  bool have_root = false;
  while (start < dump.size()) {
    std::size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    start = end + 1;
    const std::size_t first_tab = line.find('\t');
    // The kind is exactly one character, so an empty line is refused here too.
    if (first_tab != 1) {
      document.m_Error = "unreadable parser output: " + line;
      return document;
    }
    const std::size_t second_tab = line.find('\t', 2);
    const std::string one = line.substr(2, second_tab == std::string::npos
                                               ? std::string::npos
                                               : second_tab - 2);
    const std::string two =
        second_tab == std::string::npos ? std::string() : line.substr(second_tab + 1);
    if (line[0] == 'E') {
      const std::size_t depth = static_cast<std::size_t>(std::stoul(one));
      XmlElement* element = nullptr;
      if (depth == 0) {
        if (have_root) {
          document.m_Error = "two roots in the parser output";
          return document;
        }
        have_root = true;
        element = &document.m_Root;
      } else {
        // With two elements open, depth 2 is a child of the deeper one and depth 1 its sibling;
        // depth 3 has no parent and is refused.
        if (depth > open.size()) {
          document.m_Error = "unreadable parser output: " + line;
          return document;
        }
        open[depth - 1]->m_Children.emplace_back();
        element = &open[depth - 1]->m_Children.back();
      }
      element->m_Tag = Unescaped(two);
      // Drops the pointers at this depth and deeper: adding a child may have moved its siblings in
      // memory. The ancestors kept are not moved by it.
      open.resize(depth);
      open.push_back(element);
    } else if (open.empty()) {
      document.m_Error = "unreadable parser output: " + line;
      return document;
    } else if (line[0] == 'A') {
      open.back()->m_Attributes.emplace_back(Unescaped(one), Unescaped(two));
    } else if (line[0] == 'T') {
      open.back()->m_Text = Unescaped(line.substr(2));
    }
  }
  if (!have_root) document.m_Error = "no element in the parser output";
  return document;
}

}  // namespace test_support
