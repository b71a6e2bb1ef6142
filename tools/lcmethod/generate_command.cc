// `lcmethod generate man|bash-completion|markdown [-o OUT]`: the man page,
// the bash completion and the Markdown reference, made from the command
// table. The build runs it to make the files that `cmake --install`
// installs; the Markdown page is committed as docs/lcmethod.md.
#include <string>
#include <vector>

#include "method/velmaris_method.h"
#include "tools/lcmethod/bash_completion.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/man_page.h"
#include "tools/lcmethod/markdown_page.h"
#include "tools/lcmethod/method_tree.h"
#include "tools/lcmethod/tool_configuration.h"
#include "host/text/value_text.h"

using velmaris::EscapeText;

#ifndef LCMETHOD_VERSION
#define LCMETHOD_VERSION "unknown"
#endif

namespace {

void LeafNames(const MethodTree::Node& node, const std::string& path,
               std::vector<std::string>* names) {
  for (const MethodTree::Node& child : node.m_Children) {
    const std::string step = EscapeText(child.m_Name, true);
    const std::string child_path = path.empty() ? step : path + "/" + step;
    if (MethodTree::IsLeaf(child)) {
      names->push_back(child_path);
    } else {
      LeafNames(child, child_path, names);
    }
  }
}

// Every stored value's name, a timetable row's fields as those of row 0.
std::vector<std::string> StoredValueNames() {
  ToolConfiguration::EmbeddedDefault().Install();
  CVelMarisMethod method;
  MethodTree tree(method);
  std::vector<std::string> names;
  std::vector<MethodTree::Node*> arrays;
  std::vector<MethodTree::Node*> pending = {&tree.Root()};
  while (!pending.empty()) {
    MethodTree::Node* node = pending.back();
    pending.pop_back();
    if (node->m_Kind == MethodTree::Kind::kArray) arrays.push_back(node);
    for (MethodTree::Node& child : node->m_Children) pending.push_back(&child);
  }
  for (MethodTree::Node* array : arrays) tree.ResizeArray(array, 1);
  LeafNames(tree.Root(), std::string(), &names);
  return names;
}

}  // namespace

int CommandGenerate(const std::string& what, const std::string& out) {
  const std::string text =
      what == "man"        ? ManPage::Text(LCMETHOD_VERSION)
      : what == "markdown" ? MarkdownPage::Text()
                           : BashCompletion::Script(StoredValueNames(), GradientKeys());
  if (out.empty() || out == "-") {
    WriteStandardOutput(text);
  } else {
    WriteFileAtomically(out, text);
  }
  return 0;
}
