// The reading half of method_json.h: the parser's events go straight into
// the tree as they arrive, so that neither the document's text nor a
// parsed copy of it is ever held whole. Timetable rows are filled in place
// of the method's own rows, without a tree node per value.
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "host/text/cp1252.h"
#include "tools/lcmethod/method_json.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::IntText;
using velmaris::ParseFloatText;
using velmaris::ParseNonFiniteText;
using velmaris::Utf8ToCp1252;

namespace {

using Node = MethodTree::Node;
using Kind = MethodTree::Kind;
using json = nlohmann::json;

constexpr std::size_t kMaxDepth = 32;

std::string PointerStep(const std::string& name) {
  std::string out = "/";
  for (char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// A JSON path fit for one line of a message: a step of a runaway length
// (a key of a megabyte) is cut, with its length said.
std::string ShownPath(const std::string& path) {
  constexpr std::size_t kMaxStep = 64;
  if (path.empty()) return "/";
  std::string out;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start + 1);
    if (end == std::string::npos) end = path.size();
    const std::size_t length = end - start;
    if (length <= kMaxStep) {
      out.append(path, start, length);
    } else {
      std::size_t cut = start + kMaxStep;
      // Never inside a UTF-8 sequence.
      while (cut > start && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) --cut;
      out.append(path, start, cut - start);
      out += "... (a name of " + std::to_string(length - 1) + " bytes)";
    }
    start = end;
  }
  return out;
}

// What a value is, for "expected an integer, found ...".
struct Found {
  static std::string Text(const std::string& text) {
    std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    return "the text \"" + shown + "\"";
  }
};

// The bytes a row takes in a method file, to hold a document's rows to
// what a method file can store.
std::uint64_t StoredBytes(PersistentObject& row) {
  std::vector<unsigned char> bytes;
  SecureArchive archive(bytes, kModeSave);
  row.Archive(archive);
  return bytes.empty() ? 1 : bytes.size();
}

class StreamingApplier {
 public:
  explicit StreamingApplier(MethodTree* tree) : m_Tree(tree) {}

  // ---- the parser's events ----
  bool null() { return Scalar(Value::kNull, "null"); }
  bool boolean(bool value) { return Scalar(Value::kBool, value ? "true" : "false"); }
  bool number_integer(json::number_integer_t value) {
    m_Integer = value;
    return Scalar(Value::kInteger, std::to_string(value));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    m_Unsigned = value;
    return Scalar(Value::kUnsigned, std::to_string(value));
  }
  bool number_float(json::number_float_t, const json::string_t& text) {
    return Scalar(Value::kFloat, text);
  }
  bool string(json::string_t& value) {
    m_String = std::move(value);
    return Scalar(Value::kString, Found::Text(m_String));
  }
  bool binary(json::binary_t&) { return Fail("binary data is not JSON"); }

  bool start_object(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(true); }
  bool end_array() { return Close(); }

  bool key(json::string_t& name) {
    if (m_Skipping > 0) return true;
    Frame& frame = m_Frames.back();
    m_KeyPath = frame.m_Path + PointerStep(name);
    std::string stored;
    std::string error;
    if (!Utf8ToCp1252(name, &stored, &error)) return Fail(m_KeyPath, error);
    if (frame.m_Type == Frame::Type::kRow) {
      for (std::size_t i = 0; i < m_RowFields.size(); ++i) {
        if (m_RowFields[i].m_Name != stored) continue;
        if (frame.m_Seen[i]) return Fail(m_KeyPath, "given twice");
        frame.m_Seen[i] = true;
        m_RowField = &m_RowFields[i];
        m_Target = nullptr;
        return true;
      }
      return Fail(m_KeyPath, "unknown name");
    }
    Node* child = nullptr;
    std::size_t index = 0;
    for (std::size_t i = 0; i < frame.m_Node->m_Children.size(); ++i) {
      if (frame.m_Node->m_Children[i].m_Name == stored) {
        child = &frame.m_Node->m_Children[i];
        index = i;
        break;
      }
    }
    if (child == nullptr) return Fail(m_KeyPath, "unknown name");
    if (frame.m_Seen[index]) return Fail(m_KeyPath, "given twice");
    frame.m_Seen[index] = true;
    m_Target = child;
    m_RowField = nullptr;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    // The library's message starts with its own "[json.exception...]" tag.
    std::string what = error.what();
    std::size_t tag_end = what.find("] ");
    if (tag_end != std::string::npos) what = what.substr(tag_end + 2);
    return Fail("malformed JSON near byte " +
                IntText(static_cast<int>(std::min<std::size_t>(position, 0x7FFFFFFF))) +
                ": " + what);
  }

  const std::string& Error() const { return m_Error; }

 private:
  enum class Value { kNull, kBool, kInteger, kUnsigned, kFloat, kString };

  struct Frame {
    enum class Type { kObject, kArray, kRow };
    Type m_Type = Type::kObject;
    Node* m_Node = nullptr;  // kObject, kArray
    std::string m_Path;
    std::vector<bool> m_Seen;  // kObject: per child; kRow: per row field
    std::size_t m_Rows = 0;    // kArray: rows so far
    PersistentObject* m_Row = nullptr;  // kRow
  };

  bool Fail(std::string message) {
    if (m_Error.empty()) m_Error = std::move(message);
    return false;
  }
  bool Fail(const std::string& path, const std::string& reason) {
    return Fail(ShownPath(path) + ": " + reason);
  }

  // Where the next value goes: the path it has and what it must be.
  std::string ValuePath() const {
    if (m_Frames.empty()) return std::string();
    const Frame& frame = m_Frames.back();
    if (frame.m_Type == Frame::Type::kArray) {
      return frame.m_Path + "/" + std::to_string(frame.m_Rows);
    }
    return m_KeyPath;
  }

  // The kind the next value must have: an object, an array, a row, a leaf.
  enum class Expect { kObject, kArray, kRow, kInt, kFloat, kString };
  Expect Expected() const {
    if (m_Frames.empty()) return Expect::kObject;
    const Frame& frame = m_Frames.back();
    if (frame.m_Type == Frame::Type::kArray) return Expect::kRow;
    const Kind kind = frame.m_Type == Frame::Type::kRow ? m_RowField->m_Kind
                                                        : m_Target->m_Kind;
    switch (kind) {
      case Kind::kObject: return Expect::kObject;
      case Kind::kArray: return Expect::kArray;
      case Kind::kInt: return Expect::kInt;
      case Kind::kFloat: return Expect::kFloat;
      case Kind::kString: return Expect::kString;
    }
    return Expect::kObject;
  }

  static const char* Wanted(Expect expect) {
    switch (expect) {
      case Expect::kObject:
      case Expect::kRow: return "expected an object";
      case Expect::kArray: return "expected an array of rows";
      case Expect::kInt: return "expected an integer";
      case Expect::kFloat: return "expected a number";
      case Expect::kString: return "expected a text";
    }
    return "expected a value";
  }

  // The leaf the next value is written to.
  void* LeafAddress() {
    if (m_Frames.back().m_Type == Frame::Type::kRow) {
      return reinterpret_cast<char*>(m_Frames.back().m_Row) + m_RowField->m_Offset;
    }
    return m_Target->m_Address;
  }

  bool Open(bool array) {
    if (m_Skipping > 0 || m_Frames.size() >= kMaxDepth) {
      if (m_Frames.size() + m_Skipping >= kMaxDepth) {
        return Fail(ShownPath(m_SkippedPath) + ": nested deeper than " +
                    IntText(static_cast<int>(kMaxDepth)) + " levels");
      }
      ++m_Skipping;
      return true;
    }
    const Expect expect = Expected();
    const std::string path = ValuePath();
    const bool fits = array ? expect == Expect::kArray
                            : (expect == Expect::kObject || expect == Expect::kRow);
    if (!fits) {
      // Read on to the end of the misplaced value first, as a document
      // too deeply nested is refused for that before anything else.
      m_Pending = ShownPath(path) + ": " + Wanted(expect) + ", found " +
                  (array ? "an array" : "an object");
      m_SkippedPath = path;
      m_Skipping = 1;
      return true;
    }
    Frame frame;
    frame.m_Path = path;
    if (array) {
      frame.m_Type = Frame::Type::kArray;
      frame.m_Node = m_Target;
      // The document's rows replace the method's.
      m_Tree->ResizeArray(m_Target, 0);
    } else if (expect == Expect::kRow) {
      Frame& rows = m_Frames.back();
      // A document may not hold more rows than a method file can store.
      if (m_RowBytes > 0 && (rows.m_Rows + 1) * m_RowBytes > SecureFile::kMaxFileBytes) {
        return Fail(path, "more timetable rows than a method file can hold");
      }
      frame.m_Row = &m_Tree->AppendRow(rows.m_Node);
      ++rows.m_Rows;
      if (m_RowFields.empty()) {
        m_RowFields = MethodTree::RowFields(*frame.m_Row);
        m_RowBytes = StoredBytes(*frame.m_Row);
      }
      frame.m_Type = Frame::Type::kRow;
      frame.m_Seen.assign(m_RowFields.size(), false);
    } else {
      frame.m_Type = Frame::Type::kObject;
      frame.m_Node = m_Frames.empty() ? &m_Tree->Root() : m_Target;
      frame.m_Seen.assign(frame.m_Node->m_Children.size(), false);
    }
    m_Frames.push_back(std::move(frame));
    return true;
  }

  bool Close() {
    if (m_Skipping > 0) {
      if (--m_Skipping == 0) return Fail(m_Pending);
      return true;
    }
    m_Frames.pop_back();
    return true;
  }

  bool Scalar(Value value, const std::string& found) {
    if (m_Skipping > 0) return true;
    const Expect expect = Expected();
    const std::string path = ValuePath();
    switch (expect) {
      case Expect::kInt: return SetInt(value, found, path);
      case Expect::kFloat: return SetFloat(value, found, path);
      case Expect::kString: return SetString(value, found, path);
      default: return Fail(path, std::string(Wanted(expect)) + ", found " + found);
    }
  }

  bool SetInt(Value value, const std::string& found, const std::string& path) {
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    int result = 0;
    if (value == Value::kInteger && m_Integer >= kMin && m_Integer <= kMax) {
      result = static_cast<int>(m_Integer);
    } else if (value == Value::kUnsigned &&
               m_Unsigned <= static_cast<std::uint64_t>(kMax)) {
      result = static_cast<int>(m_Unsigned);
    } else if (value == Value::kInteger || value == Value::kUnsigned) {
      return Fail(path, found + " is out of range for a 32-bit integer");
    } else {
      return Fail(path, "expected an integer, found " + found);
    }
    std::memcpy(LeafAddress(), &result, sizeof result);
    return true;
  }

  bool SetFloat(Value value, const std::string& found, const std::string& path) {
    float parsed = 0;
    std::string error;
    switch (value) {
      case Value::kInteger:
        parsed = static_cast<float>(m_Integer);
        break;
      case Value::kUnsigned:
        parsed = static_cast<float>(m_Unsigned);
        break;
      case Value::kFloat:
        if (!ParseFloatText(found, &parsed, &error)) return Fail(path, error);
        break;
      case Value::kString:
        if (!ParseNonFiniteText(m_String, &parsed)) {
          return Fail(path, "expected a number, found " + found);
        }
        break;
      default:
        return Fail(path, "expected a number, found " + found);
    }
    std::memcpy(LeafAddress(), &parsed, sizeof parsed);
    return true;
  }

  bool SetString(Value value, const std::string& found, const std::string& path) {
    if (value != Value::kString) return Fail(path, "expected a text, found " + found);
    std::string bytes;
    std::string error;
    if (!Utf8ToCp1252(m_String, &bytes, &error)) return Fail(path, error);
    *static_cast<std::string*>(LeafAddress()) = std::move(bytes);
    return true;
  }

  MethodTree* m_Tree;
  std::uint64_t m_RowBytes = 0;  // of the first row; all rows store alike
  std::vector<MethodTree::RowField> m_RowFields;
  std::vector<Frame> m_Frames;
  std::string m_KeyPath;
  Node* m_Target = nullptr;                         // the named child
  const MethodTree::RowField* m_RowField = nullptr;  // the named row field
  std::int64_t m_Integer = 0;
  std::uint64_t m_Unsigned = 0;
  std::string m_String;
  std::size_t m_Skipping = 0;  // depth inside a misplaced value
  std::string m_Pending;       // its error, told at its end
  std::string m_SkippedPath;
  std::string m_Error;
};

}  // namespace

void ApplyMethodJson(std::istream& input, const std::string& source,
                     MethodTree* tree) {
  StreamingApplier applier(tree);
  const bool parsed = json::sax_parse(input, &applier);
  if (!parsed) {
    throw ToolError(ToolError::kFile,
                    source + ": " + (applier.Error().empty() ? std::string("malformed JSON")
                                                             : applier.Error()));
  }
}
