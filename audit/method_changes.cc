#include "audit/method_changes.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "host/persistence/persistent_object.h"
#include "host/persistence/stored_values.h"
#include "host/text/cp1252.h"
#include "host/text/value_text.h"

namespace velmaris {

namespace {

struct WalkFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Join(const std::string& path, const std::string& name) {
  std::string step = EscapeText(name, true);
  return path.empty() ? step : path + "/" + step;
}

struct Member {
  std::string m_Name;
  StoredKind m_Kind = StoredKind::kObject;
  const void* m_Address = nullptr;
  const PersistentObject* m_Object = nullptr;
  std::vector<const PersistentObject*> m_Items;
};

bool IsLeaf(const Member& member) {
  return member.m_Kind != StoredKind::kObject && member.m_Kind != StoredKind::kList;
}

class MemberList : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath& path, const StoredValue& group) override {
    if (path.Size() > 1) {
      m_Members.back().m_Items.push_back(group.Object());
      return false;
    }
    Member member;
    member.m_Name = path.Back();
    member.m_Kind = group.Kind();
    if (group.Kind() == StoredKind::kList) {
      member.m_Items.reserve(group.Count());
      m_Members.push_back(std::move(member));
      return true;
    }
    member.m_Object = group.Object();
    m_Members.push_back(std::move(member));
    return false;
  }

  void Value(const StoredPath& path, const StoredValue& value) override {
    Member member;
    member.m_Name = path.Back();
    member.m_Kind = value.Kind();
    member.m_Address = value.Kind() == StoredKind::kText
                           ? static_cast<const void*>(value.Text())
                           : value.Bytes4();
    m_Members.push_back(std::move(member));
  }

  std::vector<Member> m_Members;
};

std::vector<Member> MembersOf(const PersistentObject& object) {
  MemberList list;
  std::string error;
  if (!WalkStoredValues(object, list, &error)) throw WalkFailure(error);
  return std::move(list.m_Members);
}

std::string ShownValue(StoredKind kind, const void* address) {
  switch (kind) {
    case StoredKind::kInt32: {
      int value;
      std::memcpy(&value, address, sizeof value);
      return IntText(value);
    }
    case StoredKind::kFloat32: {
      float value;
      std::memcpy(&value, address, sizeof value);
      return FloatText(value);
    }
    case StoredKind::kNumber4: {
      std::uint32_t bits;
      std::memcpy(&bits, address, sizeof bits);
      return "0x" + [bits] {
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(bits >> shift) & 0xF];
        return hex;
      }();
    }
    case StoredKind::kText: {
      std::string text;
      for (char c : EscapeText(*static_cast<const std::string*>(address), false)) {
        if (c == '"') text += '\\';
        text += c;
      }
      return "\"" + text + "\"";
    }
    default:
      return std::string();
  }
}

class RowTextWriter : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath& path, const StoredValue&) override {
    Name(path);
    m_Text += '{';
    m_First.push_back(true);
    return true;
  }
  void Leave(const StoredPath&, const StoredValue&) override {
    m_Text += '}';
    m_First.pop_back();
  }
  void Value(const StoredPath& path, const StoredValue& value) override {
    Name(path);
    m_Text += ShownValue(value.Kind(), value.Kind() == StoredKind::kText
                                           ? static_cast<const void*>(value.Text())
                                           : value.Bytes4());
  }
  std::string Text() { return m_Text + '}'; }

 private:
  void Name(const StoredPath& path) {
    if (!m_First.back()) m_Text += ", ";
    m_First.back() = false;
    m_Text += EscapeText(path.Back(), true);
    m_Text += ": ";
  }

  std::string m_Text = "{";
  std::vector<bool> m_First{true};
};

std::string RowText(const PersistentObject& row) {
  RowTextWriter writer;
  std::string error;
  if (!WalkStoredValues(row, writer, &error)) throw WalkFailure(error);
  return writer.Text();
}

// The leaves of one object as the walk meets them, without their names:
// enough to tell two rows alike without building a member list of each,
// which for a timetable of 100 000 rows would cost more than the save.
class LeafList : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath&, const StoredValue& group) override {
    m_Leaves.push_back({group.Kind(), nullptr});
    return true;
  }
  void Value(const StoredPath&, const StoredValue& value) override {
    m_Leaves.push_back({value.Kind(), value.Kind() == StoredKind::kText
                                          ? static_cast<const void*>(value.Text())
                                          : value.Bytes4()});
  }
  std::vector<std::pair<StoredKind, const void*>> m_Leaves;  // a group: null
};

// True when the two objects hold the same stored values, compared as
// stored (floats by their bits), field by field in stored order.
bool SameObject(const PersistentObject& a, const PersistentObject& b,
                LeafList* leaves_a, LeafList* leaves_b) {
  leaves_a->m_Leaves.clear();
  leaves_b->m_Leaves.clear();
  if (!WalkStoredValues(a, *leaves_a) || !WalkStoredValues(b, *leaves_b)) return false;
  if (leaves_a->m_Leaves.size() != leaves_b->m_Leaves.size()) return false;
  for (std::size_t i = 0; i < leaves_a->m_Leaves.size(); ++i) {
    const auto& [kind, address] = leaves_a->m_Leaves[i];
    const auto& [other_kind, other_address] = leaves_b->m_Leaves[i];
    if (kind != other_kind) return false;
    if (address == nullptr || other_address == nullptr) {
      if (address != other_address) return false;
    } else if (kind == StoredKind::kText) {
      if (*static_cast<const std::string*>(address) !=
          *static_cast<const std::string*>(other_address)) {
        return false;
      }
    } else if (std::memcmp(address, other_address, sizeof(std::uint32_t)) != 0) {
      return false;
    }
  }
  return true;
}

bool SameValue(const Member& a, const Member& b) {
  if (a.m_Kind != b.m_Kind) return false;
  if (a.m_Kind == StoredKind::kText) {
    return *static_cast<const std::string*>(a.m_Address) ==
           *static_cast<const std::string*>(b.m_Address);
  }
  return std::memcmp(a.m_Address, b.m_Address, sizeof(std::uint32_t)) == 0;
}

class ChangeFinder {
 public:
  ChangeFinder(std::size_t limit, MethodChanges* changes)
      : m_Limit(limit), m_Changes(changes) {}

  void Objects(const PersistentObject& a, const PersistentObject& b,
               const std::string& path) {
    const std::vector<Member> members_a = MembersOf(a);
    const std::vector<Member> members_b = MembersOf(b);
    for (const Member& member : members_a) {
      const Member* other = nullptr;
      for (const Member& candidate : members_b) {
        if (candidate.m_Name == member.m_Name) {
          other = &candidate;
          break;
        }
      }
      if (other == nullptr) continue;
      const std::string step = Join(path, member.m_Name);
      if (IsLeaf(member) || IsLeaf(*other)) {
        if (!SameValue(member, *other)) {
          Add(step, ShownValue(member.m_Kind, member.m_Address),
              ShownValue(other->m_Kind, other->m_Address));
        }
      } else if (member.m_Kind == StoredKind::kList) {
        Rows(member, *other, step);
      } else if (member.m_Object != nullptr && other->m_Object != nullptr) {
        Objects(*member.m_Object, *other->m_Object, step);
      }
    }
  }

 private:
  void Rows(const Member& a, const Member& b, const std::string& path) {
    const std::size_t rows_a = a.m_Items.size();
    const std::size_t rows_b = b.m_Items.size();
    const std::size_t common = rows_a < rows_b ? rows_a : rows_b;
    LeafList leaves_a;
    LeafList leaves_b;
    for (std::size_t i = 0; i < common; ++i) {
      if (SameObject(*a.m_Items[i], *b.m_Items[i], &leaves_a, &leaves_b)) continue;
      Objects(*a.m_Items[i], *b.m_Items[i], Join(path, std::to_string(i)));
    }
    for (std::size_t i = common; i < rows_a; ++i) {
      Add(Join(path, std::to_string(i)), RowText(*a.m_Items[i]), std::nullopt);
    }
    for (std::size_t i = common; i < rows_b; ++i) {
      Add(Join(path, std::to_string(i)), std::nullopt, RowText(*b.m_Items[i]));
    }
  }

  void Add(const std::string& path, std::optional<std::string> old_value,
           std::optional<std::string> new_value) {
    if (m_Changes->m_Changes.size() >= m_Limit) {
      ++m_Changes->m_Omitted;
      return;
    }
    AuditChange change;
    change.m_Path = Cp1252ToUtf8(path);
    if (old_value.has_value()) change.m_Old = Cp1252ToUtf8(*old_value);
    if (new_value.has_value()) change.m_New = Cp1252ToUtf8(*new_value);
    m_Changes->m_Changes.push_back(std::move(change));
  }

  std::size_t m_Limit;
  MethodChanges* m_Changes;
};

}  // namespace

bool FindMethodChanges(const PersistentObject& before, const PersistentObject& after,
                       std::size_t limit, MethodChanges* changes, std::string* error) {
  *changes = MethodChanges();
  try {
    ChangeFinder(limit, changes).Objects(before, after, std::string());
  } catch (const WalkFailure& failure) {
    *error = failure.what();
    return false;
  }
  return true;
}

}  // namespace velmaris
