#include "tools/lcmethod/method_json.h"

#include <cmath>
#include <string>
#include <vector>

#include "host/text/cp1252.h"
#include "host/text/value_text.h"

using velmaris::AppendUtf8;
using velmaris::Cp1252CodePoint;
using velmaris::FloatText;
using velmaris::IntText;
using velmaris::StoredKind;
using velmaris::StoredPath;
using velmaris::StoredValue;
using velmaris::StoredValueVisitor;
using velmaris::WalkStoredValues;

namespace {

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

void AppendLeaf(const StoredPath& path, const StoredValue& value,
                std::string* out) {
  switch (MethodTree::LeafKind(path, value)) {
    case Kind::kInt:
      *out += IntText(*value.Int());
      break;
    case Kind::kFloat: {
      const float number = *value.Float();
      std::string text = FloatText(number);
      if (std::isfinite(number)) {
        *out += text;
      } else {
        AppendJsonString(text, out);
      }
      break;
    }
    case Kind::kString:
      AppendJsonString(*value.Text(), out);
      break;
    default:
      break;
  }
}

// Output in pieces of about this size: a method's JSON runs to several
// times its file.
constexpr std::size_t kOutputPiece = 1 << 20;

// The JSON as the walk meets the values: an object or array is opened at
// its first member and closed at its end ("{}" or "[]" without members),
// a comma written before every member but the first.
class JsonWriter : public StoredValueVisitor {
 public:
  explicit JsonWriter(const std::function<void(const std::string&)>& write)
      : m_Write(write) {
    m_Groups.push_back(Group());
  }

  bool Enter(const StoredPath& path, const StoredValue& group) override {
    Member(path.Back());
    Group opened;
    opened.m_Array = group.Kind() == StoredKind::kList;
    m_Groups.push_back(opened);
    return true;
  }

  void Leave(const StoredPath&, const StoredValue&) override { Close(); }

  void Value(const StoredPath& path, const StoredValue& value) override {
    Member(path.Back());
    AppendLeaf(path, value, &m_Out);
    if (m_Out.size() >= kOutputPiece) Flush();
  }

  void Finish() {
    Close();
    m_Out += '\n';
    Flush();
  }

 private:
  struct Group {
    bool m_Array = false;
    bool m_Any = false;
  };

  void Member(const std::string& name) {
    Group& group = m_Groups.back();
    m_Out += group.m_Any ? ",\n" : group.m_Array ? "[\n" : "{\n";
    group.m_Any = true;
    m_Out.append(m_Groups.size() * 2, ' ');
    if (!group.m_Array) {
      AppendJsonString(name, &m_Out);
      m_Out += ": ";
    }
  }

  void Close() {
    const Group group = m_Groups.back();
    m_Groups.pop_back();
    if (!group.m_Any) {
      m_Out += group.m_Array ? "[]" : "{}";
      return;
    }
    m_Out += '\n';
    m_Out.append(m_Groups.size() * 2, ' ');
    m_Out += group.m_Array ? ']' : '}';
  }

  void Flush() {
    m_Write(m_Out);
    m_Out.clear();
  }

  const std::function<void(const std::string&)>& m_Write;
  std::vector<Group> m_Groups;
  std::string m_Out;
};

}  // namespace

bool WriteMethodJson(const CVelMarisMethod& method,
                     const std::function<void(const std::string&)>& write,
                     std::string* error) {
  JsonWriter writer(write);
  if (!WalkStoredValues(method, writer, error)) return false;
  writer.Finish();
  return true;
}
