// A persistent class that uses every field type code the framework knows,
// for fuzzing the SecureArchive reader apart from any one schema of the
// line: a scalar, a text, a nested object, and a routine that stores a count
// followed by that many child nodes (a tree, so nesting depth is up to the
// input). Children exist only for what the stored count allows: the
// framework refuses a count the remaining bytes cannot hold.
#ifndef VELMARIS_FUZZ_FUZZ_NODE_H_
#define VELMARIS_FUZZ_FUZZ_NODE_H_

#include <memory>
#include <string>
#include <vector>

#include "host/persistence/persistent_field.h"
#include "host/persistence/persistent_object.h"

class FuzzLeaf final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) override {
    fields.resize(2);
    fields[0]("Leaf Value", &m_Value, kTypeScalar4);
    fields[1]("Leaf\tText ", &m_Text, kTypeString);
  }

  int m_Value = 7;
  std::string m_Text = "leaf";
};

class FuzzNode final : public PersistentObject {
 public:
  ~FuzzNode() = default;

  void Fields(PersistentFieldList& fields,
              EHResult (*& /*handler*/)(PersistError&, PersistentObject*)) override {
    fields.resize(4);
    fields[0]("Value", &m_Value, kTypeScalar4);
    fields[1]("Name", &m_Name, kTypeString);
    fields[2]("Leaf", &m_Leaf, kTypeObject);
    fields[3]("Children", velmaris::RoutineAddress(&ArchiveChildren),
              kTypeRoutine);
  }

  static int ArchiveChildren(SecureFile* /*file*/, Mode mode,
                             PersistentObject* owner) {
    FuzzNode* node = static_cast<FuzzNode*>(owner);
    int count = static_cast<int>(node->m_Children.size());
    int result = node->SimpleArchive(&count, 4);
    if (result == 0) return 0;
    if (mode == kModeLoad) {
      // Each stored child takes at least its own object header.
      if (node->ValidateItemCount(count, 4) == 0) return 0;
      node->m_Children.clear();
      for (int i = 0; i < count; ++i) {
        node->m_Children.push_back(std::make_unique<FuzzNode>());
      }
    }
    for (auto& child : node->m_Children) {
      const int archived = node->ArchiveArchive(child.get());
      if (archived == 0) return 0;
      result += archived;
    }
    return result;
  }

  int m_Value = 0;
  std::string m_Name;
  FuzzLeaf m_Leaf;
  std::vector<std::unique_ptr<FuzzNode>> m_Children;
};

#endif  // VELMARIS_FUZZ_FUZZ_NODE_H_
