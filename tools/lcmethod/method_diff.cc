#include "tools/lcmethod/method_diff.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/persistence/stored_values.h"
#include "tools/lcmethod/method_tree.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::EscapeText;
using velmaris::IntText;
using velmaris::StoredKind;
using velmaris::StoredPath;
using velmaris::StoredValue;
using velmaris::StoredValueVisitor;
using velmaris::WalkStoredValues;

namespace {

using Kind = MethodTree::Kind;

const char kArrow[] = " \xE2\x86\x92 ";  // " → " in UTF-8

// Output in pieces of about this size: a diff of two unlike methods runs to
// several times their files.
constexpr std::size_t kOutputPiece = 1 << 20;

std::string Join(const std::string& path, const std::string& name) {
  std::string step = EscapeText(name, true);
  return path.empty() ? step : path + "/" + step;
}

[[noreturn]] void WalkFailed(const std::string& error) {
  throw ToolError(ToolError::kFile, error + " (this tool cannot show it)");
}

// One stored value or group of an object, one level down.
struct Member {
  std::string m_Name;
  Kind m_Kind = Kind::kObject;
  const void* m_Address = nullptr;          // leaves
  const PersistentObject* m_Object = nullptr;  // kObject
  std::vector<const PersistentObject*> m_Items;  // kArray
};

// The members of one object, in stored order: what the walk meets at the
// first level, with the items of a list but nothing below them.
class MemberList : public StoredValueVisitor {
 public:
  bool Enter(const StoredPath& path, const StoredValue& group) override {
    if (path.Size() > 1) {
      // An item of the list entered last; its fields are its own object's.
      m_Members.back().m_Items.push_back(group.Object());
      return false;
    }
    Member member;
    member.m_Name = path.Back();
    if (group.Kind() == StoredKind::kList) {
      member.m_Kind = Kind::kArray;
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
    member.m_Kind = MethodTree::LeafKind(path, value);
    member.m_Address = member.m_Kind == Kind::kString
                           ? static_cast<const void*>(value.Text())
                           : value.Bytes4();
    m_Members.push_back(std::move(member));
  }

  std::vector<Member> m_Members;
};

std::vector<Member> MembersOf(const PersistentObject& object) {
  MemberList list;
  std::string error;
  if (!WalkStoredValues(object, list, &error)) WalkFailed(error);
  return std::move(list.m_Members);
}

// A row that only one side has, on one line: "{Gradient Time: 1.0, ...}",
// a group inside it in braces of its own.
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
    const Kind kind = MethodTree::LeafKind(path, value);
    m_Text += MethodTree::ShownValue(
        kind, kind == Kind::kString ? static_cast<const void*>(value.Text())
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
  if (!WalkStoredValues(row, writer, &error)) WalkFailed(error);
  return writer.Text();
}

bool IsLeaf(const Member& member) {
  return member.m_Kind == Kind::kInt || member.m_Kind == Kind::kFloat ||
         member.m_Kind == Kind::kString;
}

// As stored: floats by their bits, so that a NaN equals the same NaN and
// -0.0 differs from 0.0.
bool SameValue(const Member& a, const Member& b) {
  if (a.m_Kind != b.m_Kind) return false;
  switch (a.m_Kind) {
    case Kind::kInt:
    case Kind::kFloat:
      return std::memcmp(a.m_Address, b.m_Address, sizeof(std::uint32_t)) == 0;
    case Kind::kString:
      return *static_cast<const std::string*>(a.m_Address) ==
             *static_cast<const std::string*>(b.m_Address);
    default:
      return false;
  }
}

std::string Shown(const Member& member) {
  return MethodTree::ShownValue(member.m_Kind, member.m_Address);
}

class DiffWriter {
 public:
  explicit DiffWriter(const std::function<void(const std::string&)>& write)
      : m_Write(write) {}

  // The members of `a` in their order, each against the member of `b` of
  // the same name; a member that only `b` has is not shown.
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
          Line(step + ": " + Shown(member) + kArrow + Shown(*other));
        }
      } else if (member.m_Kind == Kind::kArray) {
        Rows(member, *other, step);
      } else if (member.m_Object != nullptr && other->m_Object != nullptr) {
        Objects(*member.m_Object, *other->m_Object, step);
      }
    }
  }

  void Finish() {
    if (!m_Out.empty()) m_Write(m_Out);
    m_Out.clear();
  }

  bool Any() const { return m_Any; }

 private:
  void Rows(const Member& a, const Member& b, const std::string& path) {
    const std::size_t rows_a = a.m_Items.size();
    const std::size_t rows_b = b.m_Items.size();
    if (rows_a != rows_b) {
      Line(path + ": " + IntText(static_cast<int>(rows_a)) + " rows" + kArrow +
           IntText(static_cast<int>(rows_b)) + " rows");
    }
    const std::size_t common = rows_a < rows_b ? rows_a : rows_b;
    for (std::size_t i = 0; i < common; ++i) {
      Objects(*a.m_Items[i], *b.m_Items[i], Join(path, std::to_string(i)));
    }
    for (std::size_t i = common; i < rows_a; ++i) {
      Line(Join(path, std::to_string(i)) + ": " + RowText(*a.m_Items[i]) + kArrow +
           "(none)");
    }
    for (std::size_t i = common; i < rows_b; ++i) {
      Line(Join(path, std::to_string(i)) + ": (none)" + kArrow +
           RowText(*b.m_Items[i]));
    }
  }

  void Line(const std::string& line) {
    m_Any = true;
    m_Out += line;
    m_Out += '\n';
    if (m_Out.size() >= kOutputPiece) Finish();
  }

  const std::function<void(const std::string&)>& m_Write;
  std::string m_Out;
  bool m_Any = false;
};

}  // namespace

bool WriteMethodDiff(const CVelMarisMethod& a, const CVelMarisMethod& b,
                     const std::function<void(const std::string&)>& write) {
  DiffWriter writer(write);
  writer.Objects(a, b, std::string());
  writer.Finish();
  return writer.Any();
}
