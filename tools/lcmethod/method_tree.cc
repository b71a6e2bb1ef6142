#include "tools/lcmethod/method_tree.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "host/persistence/persist_types.h"
#include "host/persistence/persistent_field.h"
#include "host/persistence/secure_archive.h"
#include "pump/gradient.h"
#include "pump/gradient_table.h"
#include "tools/lcmethod/tool_error.h"
#include "tools/lcmethod/value_text.h"

namespace {

// Field names of a stored method whose four bytes are a float. Everything
// else stored in four bytes is a 32-bit int. Rows of the timetable count as
// the gradient's component.
struct FloatField {
  const char* m_Component;
  const char* m_Name;
};

const FloatField kFloatFields[] = {
    {"VelMarisPumpInitialConditions", "FlowRate"},
    {"VelMarisPumpInitialConditions", "RunTime"},
    {"VelMarisPumpGradient", "Gradient Time"},
    {"VelMarisPumpGradient", "Gradient Flow"},
    {"VelMarisPumpGradient", "Gradient  Loading Flow"},
    {"TavikSamplerInitialCons", "InjectionVolume"},
    {"TavikSamplerInitialCons", "Tubing Volume"},
    {"TavikSamplerMethodConfig", "L.D Factor"},
    {"VelMarisUVDetectorMethod", "Signal Range"},
    {"VelMarisUVDetectorMethod", "Maximum Output Voltage"},
    {"VelMarisUVDetectorMethod", "Time Constant"},
};

// The routine fields the tool knows how to show: the program's field that
// holds its table, and the table's field that holds the rows.
const char kProgramTableField[] = "Gradient Table";

void PutU16(std::vector<unsigned char>* out, std::uint16_t value) {
  out->push_back(static_cast<unsigned char>(value & 0xFF));
  out->push_back(static_cast<unsigned char>(value >> 8));
}

void PutU32(std::vector<unsigned char>* out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out->push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
  }
}

std::vector<unsigned char> EntryBytes(CVelMarisGradientEntry& entry) {
  std::vector<unsigned char> bytes;
  SecureArchive archive(bytes, kModeSave);
  if (entry.Archive(archive) != 1) {
    throw ToolError(ToolError::kFile, "a gradient row could not be stored: " +
                                          entry.LastError().ToString());
  }
  return bytes;
}

std::string Where(const std::string& component, const PersistentField& field) {
  return component.empty() ? EscapeText(field.Name(), true)
                           : EscapeText(component, true) + "/" +
                                 EscapeText(field.Name(), true);
}

}  // namespace

MethodTree::MethodTree(CVelMarisMethod& method) {
  m_Root.m_Kind = Kind::kObject;
  Walk(method, std::string(), &m_Root);
}

bool MethodTree::IsFloatField(const std::string& component,
                              const std::string& name) {
  for (const FloatField& field : kFloatFields) {
    if (component == field.m_Component && name == field.m_Name) return true;
  }
  return false;
}

void MethodTree::Walk(PersistentObject& object, const std::string& component,
                      Node* node) {
  PersistentFieldList fields;
  PersistErrorHandler handler = nullptr;
  object.Fields(fields, handler);
  node->m_Children.reserve(fields.size());
  for (const PersistentField& field : fields) {
    Node child;
    child.m_Name = field.Name();
    // The top level names the components; below it every field belongs to
    // the component it sits in.
    const std::string owner = component.empty() ? field.Name() : component;
    switch (field.TypeCode()) {
      case kTypeString:
        child.m_Kind = Kind::kString;
        child.m_Address = field.Address();
        break;
      case kTypeScalar4:
        child.m_Kind = IsFloatField(owner, field.Name()) ? Kind::kFloat
                                                         : Kind::kInt;
        child.m_Address = field.Address();
        break;
      case kTypeObject:
        child.m_Kind = Kind::kObject;
        Walk(*static_cast<PersistentObject*>(field.Address()), owner, &child);
        break;
      case kTypeRoutine:
        WalkRoutine(object, field, owner, &child);
        break;
      default:
        throw ToolError(ToolError::kFile,
                        Where(component, field) + ": stored with type code " +
                            IntText(field.TypeCode()) +
                            ", which this tool cannot show");
    }
    node->m_Children.push_back(std::move(child));
  }
}

void MethodTree::WalkRoutine(PersistentObject& owner,
                             const PersistentField& field,
                             const std::string& component, Node* node) {
  auto* program = dynamic_cast<CVelMarisGradient*>(&owner);
  if (program == nullptr || field.Name() != kProgramTableField) {
    throw ToolError(ToolError::kFile,
                    Where(component, field) +
                        ": archived by a routine this tool does not know");
  }
  node->m_Kind = Kind::kObject;
  CVelMarisGradientTable table = program->GetGradientTable();
  PersistentFieldList table_fields;
  PersistErrorHandler handler = nullptr;
  table.Fields(table_fields, handler);
  if (table_fields.size() != 1 || table_fields[0].TypeCode() != kTypeRoutine) {
    throw ToolError(ToolError::kFile,
                    Where(component, field) +
                        ": the timetable has a layout this tool does not know");
  }
  Timetable timetable;
  timetable.m_Program = program;
  timetable.m_ArrayField = table_fields[0].Name();
  timetable.m_Component = component;
  const int count = table.GetSize();
  timetable.m_Rows.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
  for (int i = 0; i < count; ++i) {
    table.GetTableEntry(i, timetable.m_Rows[static_cast<std::size_t>(i)]);
  }
  m_Timetables.push_back(std::move(timetable));

  Node array;
  array.m_Name = table_fields[0].Name();
  array.m_Kind = Kind::kArray;
  array.m_Rows = static_cast<int>(m_Timetables.size()) - 1;
  BuildRows(&array);
  node->m_Children.push_back(std::move(array));
}

void MethodTree::BuildRows(Node* array) {
  Timetable& timetable = m_Timetables[static_cast<std::size_t>(array->m_Rows)];
  array->m_Children.clear();
  array->m_Children.reserve(timetable.m_Rows.size());
  for (std::size_t i = 0; i < timetable.m_Rows.size(); ++i) {
    Node row;
    row.m_Name = IntText(static_cast<int>(i));
    row.m_Kind = Kind::kObject;
    Walk(timetable.m_Rows[i], timetable.m_Component, &row);
    array->m_Children.push_back(std::move(row));
  }
}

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
  Timetable& timetable = m_Timetables[static_cast<std::size_t>(array->m_Rows)];
  timetable.m_Rows.clear();
  timetable.m_Rows.resize(count);
  BuildRows(array);
}

void MethodTree::Commit() {
  for (Timetable& timetable : m_Timetables) {
    // The table offers no way to put a row at a given index without
    // sorting, yet a stored table keeps its own order (it may be unsorted
    // or hold repeated times). Loading the table from the form its own
    // routine stores keeps every row where it stands, bit for bit.
    std::vector<unsigned char> payload;
    PutU32(&payload, static_cast<std::uint32_t>(timetable.m_Rows.size()));
    for (CVelMarisGradientEntry& row : timetable.m_Rows) {
      std::vector<unsigned char> bytes = EntryBytes(row);
      payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    std::vector<unsigned char> object;
    PutU32(&object, 1);
    PutU16(&object, static_cast<std::uint16_t>(timetable.m_ArrayField.size()));
    object.insert(object.end(), timetable.m_ArrayField.begin(),
                  timetable.m_ArrayField.end());
    PutU32(&object, static_cast<std::uint32_t>(kTypeRoutine));
    PutU32(&object, static_cast<std::uint32_t>(payload.size()));
    object.insert(object.end(), payload.begin(), payload.end());

    CVelMarisGradientTable table;
    SecureArchive archive(object, kModeLoad);
    if (table.Archive(archive) != 1 ||
        table.GetSize() != static_cast<int>(timetable.m_Rows.size())) {
      throw ToolError(ToolError::kFile,
                      "the gradient rows could not be put back: " +
                          table.LastError().ToString());
    }
    // Make sure every row arrived as it was, bits included.
    for (std::size_t i = 0; i < timetable.m_Rows.size(); ++i) {
      CVelMarisGradientEntry loaded;
      table.GetTableEntry(static_cast<int>(i), loaded);
      if (EntryBytes(loaded) != EntryBytes(timetable.m_Rows[i])) {
        throw ToolError(ToolError::kFile,
                        "gradient row " + IntText(static_cast<int>(i)) +
                            " changed on its way back into the method");
      }
    }
    timetable.m_Program->SetGradientTable(table);
  }
}

int MethodTree::IntValue(const Node& leaf) {
  int value;
  std::memcpy(&value, leaf.m_Address, sizeof value);
  return value;
}

float MethodTree::FloatValue(const Node& leaf) {
  float value;
  std::memcpy(&value, leaf.m_Address, sizeof value);
  return value;
}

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

std::string MethodTree::ShownValue(const Node& leaf) {
  switch (leaf.m_Kind) {
    case Kind::kInt: return IntText(IntValue(leaf));
    case Kind::kFloat: return FloatText(FloatValue(leaf));
    case Kind::kString: {
      // A quote inside the text must not read as the end of it.
      std::string text;
      for (char c : EscapeText(StringValue(leaf), false)) {
        if (c == '"') text += '\\';
        text += c;
      }
      return "\"" + text + "\"";
    }
    default: return std::string();
  }
}

bool MethodTree::SameValue(const Node& a, const Node& b) {
  if (a.m_Kind != b.m_Kind) return false;
  switch (a.m_Kind) {
    case Kind::kInt: return IntValue(a) == IntValue(b);
    case Kind::kFloat: {
      // As stored: the same NaN is equal to itself, -0.0 differs from 0.0.
      std::uint32_t bits_a;
      std::uint32_t bits_b;
      std::memcpy(&bits_a, a.m_Address, sizeof bits_a);
      std::memcpy(&bits_b, b.m_Address, sizeof bits_b);
      return bits_a == bits_b;
    }
    case Kind::kString: return StringValue(a) == StringValue(b);
    default: return false;
  }
}
