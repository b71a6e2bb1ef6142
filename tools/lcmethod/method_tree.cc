/*
 * Turns the library's walk over a method into nested nodes, and reads, writes and compares leaves
 * through the addresses those nodes hold. Build runs a TreeBuilder over one object: the
 * constructor uses it for the whole method, ResizeArray for each new row and RowFields for one
 * given row. The tree keeps no copy of a value, so a leaf shows whatever the method holds at that
 * moment. A change in an array's row count therefore has to replace or drop the nodes below it,
 * and pointers that Find gave to those nodes end with them.
 */
#include "tools/lcmethod/method_tree.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::EscapeText;
using velmaris::FindStoredValue;
using velmaris::FloatText;
using velmaris::IntText;
using velmaris::QuotedText;
using velmaris::MutableStoredValue;
using velmaris::MutableStoredValueVisitor;
using velmaris::StoredKind;
using velmaris::StoredPath;
using velmaris::StoredValue;
using velmaris::StoredValueVisitor;
using velmaris::WalkStoredValues;

namespace {

using Node = MethodTree::Node;
using Kind = MethodTree::Kind;

// What a value of four bytes without a kind is told as, at `path`.
std::string NumberOfNoKind(const StoredPath& path) {
  return path.Text() +
         ": stored in four bytes of a kind its class does not give, which "
         "this tool cannot show";
}

// Builds nodes below `root` from a walk that starts at the object `root`
// stands for, found at `base`.
class TreeBuilder : public MutableStoredValueVisitor {
 public:
  TreeBuilder(Node* root, const StoredPath& base) : m_Base(base) {
    m_Stack.push_back(root);
  }

  bool Enter(const StoredPath& path, const MutableStoredValue& group) override {
    Node child;
    child.m_Name = path.Back();
    if (group.Kind() == StoredKind::kList) {
      child.m_Kind = Kind::kArray;
      // Only arrays keep a path, because ResizeArray and AppendRow look the list up in the method
      // again by it.
      child.m_Path = Full(path);
      child.m_Children.reserve(group.Count());
    }
    // Growing this vector may move the siblings already in it, but those are closed and popped, so
    // no pointer on the stack refers to them. The open ancestors lie in vectors that gain nothing
    // until those ancestors are closed.
    m_Stack.back()->m_Children.push_back(std::move(child));
    m_Stack.push_back(&m_Stack.back()->m_Children.back());
    return true;
  }

  void Leave(const StoredPath&, const MutableStoredValue&) override {
    m_Stack.pop_back();
  }

  void Value(const StoredPath& path, const MutableStoredValue& value) override {
    Node leaf;
    leaf.m_Name = path.Back();
    switch (value.Kind()) {
      case StoredKind::kInt32:
        leaf.m_Kind = Kind::kInt;
        leaf.m_Address = value.Int();
        break;
      case StoredKind::kFloat32:
        leaf.m_Kind = Kind::kFloat;
        leaf.m_Address = value.Float();
        break;
      case StoredKind::kText:
        leaf.m_Kind = Kind::kString;
        leaf.m_Address = value.Text();
        break;
      default:
        // The first such value is the one reported. It gets no leaf, and Build throws once the
        // walk is over.
        if (m_Error.empty()) m_Error = NumberOfNoKind(Full(path));
        return;
    }
    m_Stack.back()->m_Children.push_back(std::move(leaf));
  }

  const std::string& Error() const { return m_Error; }

 private:
  StoredPath Full(const StoredPath& path) const {
    // The walk gives paths relative to its starting object. For a row whose base has three steps,
    // a path of one step becomes four, which can be looked up from the method.
    StoredPath full = m_Base;
    for (std::size_t i = 0; i < path.Size(); ++i) full.Push(path[i]);
    return full;
  }

  StoredPath m_Base;
  std::vector<Node*> m_Stack;
  std::string m_Error;
};

// A failure of the walk itself is reported ahead of a value the builder refused. Either throw
// leaves a partly filled `node`, so callers pass one that is lost with the exception.
void Build(PersistentObject& object, const StoredPath& base, Node* node) {
  TreeBuilder builder(node, base);
  std::string error;
  if (!WalkStoredValues(object, builder, &error)) {
    throw ToolError(ToolError::kFile, error + " (this tool cannot show it)");
  }
  if (!builder.Error().empty()) {
    throw ToolError(ToolError::kFile, builder.Error());
  }
}

}  // namespace

namespace {

// Looks for a four-byte value without a kind, which TreeBuilder refuses too, but makes no nodes
// and needs only a const method.
class ShowableCheck : public StoredValueVisitor {
 public:
  void Value(const StoredPath& path, const StoredValue& value) override {
    if (m_Error.empty() && value.Kind() == StoredKind::kNumber4) {
      m_Error = NumberOfNoKind(path);
    }
  }
  const std::string& Error() const { return m_Error; }

 private:
  std::string m_Error;
};

}  // namespace

MethodTree::Kind MethodTree::LeafKind(const StoredPath& path,
                                      const StoredValue& value) {
  switch (value.Kind()) {
    case StoredKind::kInt32: return Kind::kInt;
    case StoredKind::kFloat32: return Kind::kFloat;
    case StoredKind::kText: return Kind::kString;
    case StoredKind::kNumber4:
      throw ToolError(ToolError::kFile, NumberOfNoKind(path));
    default: return Kind::kObject;
  }
}

void MethodTree::RequireShowable(const CVelMarisMethod& method) {
  ShowableCheck check;
  std::string error;
  if (!WalkStoredValues(method, check, &error)) {
    throw ToolError(ToolError::kFile, error + " (this tool cannot show it)");
  }
  if (!check.Error().empty()) throw ToolError(ToolError::kFile, check.Error());
}

MethodTree::MethodTree(CVelMarisMethod& method) : m_Method(method) {
  m_Root.m_Kind = Kind::kObject;
  Build(method, StoredPath(), &m_Root);
}

// An empty path gives the root. Names must match byte for byte, and among children of equal name
// the first one wins.
MethodTree::Node* MethodTree::Find(const std::vector<std::string>& path) {
  Node* node = &m_Root;
  for (const std::string& name : path) {
    Node* next = nullptr;
    for (Node& child : node->m_Children) {
      if (child.m_Name == name) {
        next = &child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    node = next;
  }
  return node;
}

void MethodTree::ResizeArray(Node* array, std::size_t count) {
  auto list = FindStoredValue(m_Method, array->m_Path);
  // Emptied first, so that every row starts from a new entry's defaults.
  if (!list.has_value() || !list->Resize(0) || !list->Resize(count)) {
    throw ToolError(ToolError::kFile, array->m_Path.Text() + ": cannot hold " +
                                          std::to_string(count) + " rows");
  }
  // The old nodes point into rows that Resize(0) removed. Both resizes are over by now, so the
  // addresses Build collects below belong to the final rows.
  array->m_Children.clear();
  array->m_Children.reserve(count);
  StoredPath row_path = array->m_Path;
  for (std::size_t i = 0; i < count; ++i) {
    // With `count` 3 the path ends in "0", "1" and "2" in turn; the Pop at the end of each turn
    // restores the array's own path.
    row_path.Push(std::to_string(i));
    auto row = FindStoredValue(m_Method, row_path);
    if (!row.has_value() || row->Object() == nullptr) {
      throw ToolError(ToolError::kFile, row_path.Text() + ": not found");
    }
    Node node;
    node.m_Name = row_path.Back();
    Build(*row->Object(), row_path, &node);
    array->m_Children.push_back(std::move(node));
    row_path.Pop();
  }
}

PersistentObject& MethodTree::AppendRow(Node* array) {
  auto list = FindStoredValue(m_Method, array->m_Path);
  const std::size_t count = list.has_value() ? list->Count() : 0;
  if (!list.has_value() || !list->Resize(count + 1)) {
    throw ToolError(ToolError::kFile, array->m_Path.Text() + ": cannot hold " +
                                          std::to_string(count + 1) + " rows");
  }
  StoredPath row_path = array->m_Path;
  // The old count is the index of the new row: 4 rows are resized to 5, and the new one is found
  // under "4".
  row_path.Push(std::to_string(count));
  auto row = FindStoredValue(m_Method, row_path);
  if (!row.has_value() || row->Object() == nullptr) {
    throw ToolError(ToolError::kFile, row_path.Text() + ": not found");
  }
  // The resize may have left these nodes with stale addresses. None are made for the new row, so
  // Find returns null for paths below the array until ResizeArray builds them again.
  array->m_Children.clear();
  return *row->Object();
}

// Builds a throwaway tree of one row and turns each leaf's address into a distance from the row's
// start. The distance counts from the PersistentObject, so for another row of the same class it
// must be added to that same base address; ShownValue can then take the sum.
std::vector<MethodTree::RowField> MethodTree::RowFields(PersistentObject& row) {
  Node node;
  Build(row, StoredPath(), &node);
  std::vector<RowField> fields;
  for (const Node& leaf : node.m_Children) {
    if (!IsLeaf(leaf)) {
      throw ToolError(ToolError::kFile, leaf.m_Name + ": a row holds a group of values, "
                                                      "which this tool cannot fill");
    }
    RowField field;
    field.m_Name = leaf.m_Name;
    field.m_Kind = leaf.m_Kind;
    field.m_Offset = static_cast<std::size_t>(static_cast<char*>(leaf.m_Address) -
                                              reinterpret_cast<char*>(&row));
    fields.push_back(std::move(field));
  }
  return fields;
}

int MethodTree::IntValue(const Node& leaf) {
  int value;
  // Copying bytes makes no demand on the alignment or declared type of the storage behind the
  // address.
  std::memcpy(&value, leaf.m_Address, sizeof value);
  return value;
}

float MethodTree::FloatValue(const Node& leaf) {
  float value;
  std::memcpy(&value, leaf.m_Address, sizeof value);
  return value;
}

// The reference is to the method's own string, so it follows later SetString calls and must not
// outlive the row that holds it.
const std::string& MethodTree::StringValue(const Node& leaf) {
  return *static_cast<const std::string*>(leaf.m_Address);
}

void MethodTree::SetInt(Node& leaf, int value) {
  std::memcpy(leaf.m_Address, &value, sizeof value);
}

void MethodTree::SetFloat(Node& leaf, float value) {
  std::memcpy(leaf.m_Address, &value, sizeof value);
}

void MethodTree::SetString(Node& leaf, const std::string& value) {
  *static_cast<std::string*>(leaf.m_Address) = value;
}

std::string MethodTree::ShownValue(Kind kind, const void* address) {
  switch (kind) {
    case Kind::kInt: {
      int value;
      std::memcpy(&value, address, sizeof value);
      return IntText(value);
    }
    case Kind::kFloat: {
      float value;
      std::memcpy(&value, address, sizeof value);
      return FloatText(value);
    }
    case Kind::kString:
      return QuotedText(*static_cast<const std::string*>(address));
    // Objects and arrays have no text of their own, and their address, null in a node, is not
    // read.
    default: return std::string();
  }
}

// Groups never count as the same, not even a group compared with itself; only leaves can match.
bool MethodTree::SameValue(const Node& a, const Node& b) {
  if (a.m_Kind != b.m_Kind) return false;
  switch (a.m_Kind) {
    case Kind::kInt: return IntValue(a) == IntValue(b);
    case Kind::kFloat: {
      // As stored: the same NaN is equal to itself, -0.0 differs from 0.0.
      std::uint32_t bits_a;
      // Compared as floats, the bit patterns 0x00000000 (0.0) and 0x80000000 (-0.0) would be
      // equal; as integers they differ.
      std::uint32_t bits_b;
      std::memcpy(&bits_a, a.m_Address, sizeof bits_a);
      std::memcpy(&bits_b, b.m_Address, sizeof bits_b);
      return bits_a == bits_b;
    }
    case Kind::kString: return StringValue(a) == StringValue(b);
    default: return false;
  }
}
