// Every stored value of one method, as a tree built from the library's walk
// over stored values (host/persistence/stored_values.h), so that a field
// added to a class shows, diffs, sets and round-trips through JSON without
// new code here: names, order, kinds and the timetable's shape all come
// from the classes' own field tables.
//
// The root holds the method's six components; objects hold their fields
// under their stored names (bytes, exactly as stored: "Gradient\tA",
// "Wavelength 2 "); the timetable is the array of rows the gradient's
// routines store ("Gradient Table" / "Gradient Array"). Leaves point into
// the method itself, rows included, so writing a leaf changes the method.
#ifndef LCMETHOD_METHOD_TREE_H_
#define LCMETHOD_METHOD_TREE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "host/persistence/stored_values.h"
#include "method/velmaris_method.h"

class MethodTree {
 public:
  enum class Kind { kObject, kArray, kInt, kFloat, kString };

  struct Node {
    std::string m_Name;  // stored field name; a row: its index
    Kind m_Kind = Kind::kObject;
    void* m_Address = nullptr;  // leaves: the int, float or std::string
    velmaris::StoredPath m_Path;  // kArray: where the library finds it
    std::vector<Node> m_Children;
  };

  // Throws ToolError when the method holds a value the walk cannot
  // describe or whose kind its class does not give.
  explicit MethodTree(CVelMarisMethod& method);
  MethodTree(const MethodTree&) = delete;
  MethodTree& operator=(const MethodTree&) = delete;

  Node& Root() { return m_Root; }
  const Node& Root() const { return m_Root; }

  // The node at `path` (stored names; rows by decimal index), or null.
  Node* Find(const std::vector<std::string>& path);
  // Gives an array node exactly `count` rows, all with the defaults of a
  // new entry. Nodes below the array are replaced.
  void ResizeArray(Node* array, std::size_t count);

  // For an array of many rows, filled without a node per value (a large
  // import): appends a row with a new entry's defaults and returns it,
  // valid until the array's count next changes. The array node's children
  // are not kept up to date.
  PersistentObject& AppendRow(Node* array);
  // One stored value of a row: its name, its kind and where it lies in the
  // row object.
  struct RowField {
    std::string m_Name;
    Kind m_Kind = Kind::kInt;
    std::size_t m_Offset = 0;
  };
  static std::vector<RowField> RowFields(PersistentObject& row);

  // Leaf values. The node must be a leaf of the kind named.
  static int IntValue(const Node& leaf);
  static float FloatValue(const Node& leaf);
  static const std::string& StringValue(const Node& leaf);
  static void SetInt(Node& leaf, int value);
  static void SetFloat(Node& leaf, float value);
  static void SetString(Node& leaf, const std::string& value);
  // A leaf's value as value_text.h writes it; texts in double quotes, a
  // double quote inside them as \".
  static std::string ShownValue(const Node& leaf) {
    return ShownValue(leaf.m_Kind, leaf.m_Address);
  }
  static std::string ShownValue(Kind kind, const void* address);
  // The leaf kind of a value the walk meets, or kObject for a group; throws
  // ToolError, as building a tree does, for a value of no kind its class
  // gives.
  static Kind LeafKind(const velmaris::StoredPath& path,
                       const velmaris::StoredValue& value);
  // Throws ToolError, as building a tree of `method` would, when the
  // method holds a value the walk cannot describe or whose kind its class
  // does not give; so that a streaming walk can print without stopping
  // halfway.
  static void RequireShowable(const CVelMarisMethod& method);
  // The same stored value in both leaves: floats by their bits, so that a
  // NaN equals the same NaN and -0.0 differs from 0.0.
  static bool SameValue(const Node& a, const Node& b);
  static bool IsLeaf(const Node& node) {
    return node.m_Kind == Kind::kInt || node.m_Kind == Kind::kFloat ||
           node.m_Kind == Kind::kString;
  }

 private:
  CVelMarisMethod& m_Method;
  Node m_Root;
};

#endif  // LCMETHOD_METHOD_TREE_H_
