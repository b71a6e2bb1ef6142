// Every stored value of one method, as a tree walked from the field tables
// themselves (each class's virtual Fields), so that a field added to a
// class shows, diffs, sets and round-trips through JSON without new code
// here.
//
// The root holds the method's six components; objects hold their fields
// under their stored names (bytes, exactly as stored: "Gradient\tA",
// "Wavelength 2 "). Leaves point into the method itself, so writing a leaf
// changes the method. The gradient timetable is archived by routines that
// a field table cannot describe; the tree shows it as the objects and the
// array of rows those routines store ("Gradient Table" / "Gradient Array"),
// rows walked through the entry's own Fields. Rows are working copies:
// Commit() puts them back, in their order, into the method.
//
// A stored 4-byte field does not say whether it is an int or a float; the
// one list of float fields lives in method_tree.cc.
#ifndef LCMETHOD_METHOD_TREE_H_
#define LCMETHOD_METHOD_TREE_H_

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "method/velmaris_method.h"
#include "pump/gradient_entry.h"

class MethodTree {
 public:
  enum class Kind { kObject, kArray, kInt, kFloat, kString };

  struct Node {
    std::string m_Name;  // stored field name; a row: its index
    Kind m_Kind = Kind::kObject;
    void* m_Address = nullptr;  // leaves: the int, float or std::string
    int m_Rows = -1;            // kArray: which timetable
    std::vector<Node> m_Children;
  };

  // Throws ToolError when a field table holds something the tool cannot
  // show (an unknown type code or archive routine).
  explicit MethodTree(CVelMarisMethod& method);
  MethodTree(const MethodTree&) = delete;
  MethodTree& operator=(const MethodTree&) = delete;

  Node& Root() { return m_Root; }
  const Node& Root() const { return m_Root; }

  // The node at `path` (stored names; rows by decimal index), or null.
  Node* Find(const std::vector<std::string>& path);
  // Gives an array node exactly `count` rows, all with the defaults of a
  // new entry.
  void ResizeArray(Node* array, std::size_t count);
  // Writes every timetable's rows back into its gradient program, in order.
  void Commit();

  static bool IsFloatField(const std::string& component,
                           const std::string& name);

  // Leaf values. The node must be a leaf of the kind named.
  static int IntValue(const Node& leaf);
  static float FloatValue(const Node& leaf);
  static const std::string& StringValue(const Node& leaf);
  static void SetInt(Node& leaf, int value);
  static void SetFloat(Node& leaf, float value);
  static void SetString(Node& leaf, const std::string& value);
  // A leaf's value as value_text.h writes it; texts in double quotes, a
  // double quote inside them as \".
  static std::string ShownValue(const Node& leaf);
  // The same stored value in both leaves: floats by their bits, so that a
  // NaN equals the same NaN and -0.0 differs from 0.0.
  static bool SameValue(const Node& a, const Node& b);
  static bool IsLeaf(const Node& node) {
    return node.m_Kind == Kind::kInt || node.m_Kind == Kind::kFloat ||
           node.m_Kind == Kind::kString;
  }

 private:
  struct Timetable {
    CVelMarisGradient* m_Program = nullptr;
    std::string m_ArrayField;  // the table's own routine field
    std::string m_Component;   // the component the rows belong to
    std::vector<CVelMarisGradientEntry> m_Rows;
  };

  void Walk(PersistentObject& object, const std::string& component,
            Node* node);
  void WalkRoutine(PersistentObject& owner, const PersistentField& field,
                   const std::string& component, Node* node);
  void BuildRows(Node* array);

  Node m_Root;
  std::deque<Timetable> m_Timetables;
};

#endif  // LCMETHOD_METHOD_TREE_H_
