// Small persistent classes and helpers for the persistence tests: every type
// code, names that differ only by a trailing blank or hold a tab, a routine
// that stores a count and nested objects, and a self-nesting chain. Also a
// throw-away folder for real files and a little encoder that writes the
// stored object form by hand, so that tests can build damaged input.
#ifndef VELMARIS_TESTS_HOST_PERSIST_TEST_CLASSES_H_
#define VELMARIS_TESTS_HOST_PERSIST_TEST_CLASSES_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/persistence/persistent_object.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"

using Bytes = std::vector<unsigned char>;

// One 4-byte float field: the smallest nested object. The test classes are
// final where they sit in containers: the base destructor is not virtual.
class Leaf final : public PersistentObject {
 public:
  Leaf() = default;
  explicit Leaf(float value) : m_Value(value) {}
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(1);
    fields[0]("v", &m_Value, 4);
  }
  bool operator==(const Leaf& other) const { return m_Value == other.m_Value; }

  float m_Value = 0.0f;
};

// Every type code once: "A" int (4), "B " string (-3), "N" nested (-1) and
// "R" a routine (-2) that stores an item count and then each item.
class Tiny final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(4);
    fields[0]("A", &m_A, 4);
    fields[1](std::string("B "), &m_B, -3);
    fields[2]("N", &m_Nested, -1);
    fields[3]("R", velmaris::RoutineAddress(&ArchiveItems), -2);
  }
  bool operator==(const Tiny& other) const {
    return m_A == other.m_A && m_B == other.m_B && m_Nested == other.m_Nested &&
           m_Items == other.m_Items;
  }

  int m_A = 0;
  std::string m_B;
  Leaf m_Nested;
  std::vector<Leaf> m_Items;

 private:
  // The routine's shape is the one the instrument classes use: the count
  // through SimpleArchive, checked before anything is allocated, then each
  // item through ArchiveArchive.
  static int ArchiveItems(SecureFile*, Mode, PersistentObject* owner) {
    Tiny* self = static_cast<Tiny*>(owner);
    int count = static_cast<int>(self->m_Items.size());
    int result = self->SimpleArchive(&count, 4);
    // A stored object holds at least its u32 field count.
    if (!self->ValidateItemCount(count, 4)) return result;
    self->m_Items.resize(static_cast<std::size_t>(count));
    for (Leaf& item : self->m_Items) result += self->ArchiveArchive(&item);
    return result;
  }
};

// Names that the stored form must keep byte for byte: a tab, a trailing
// blank, a percent sign and dots; an int and a float scalar.
class Sample : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(7);
    fields[0]("Label", &m_Label, -3);
    fields[1]("Label ", &m_LabelBlank, -3);
    fields[2]("Gradient\tA", &m_Percent, 4);
    fields[3]("Flow %.2f ml/min.", &m_Flow, 4);
    fields[4]("Inner", &m_Inner, -1);
    fields[5]("Empty", &m_Empty, -3);
    fields[6]("", &m_Unnamed, 4);
  }
  bool operator==(const Sample& other) const {
    return m_Label == other.m_Label && m_LabelBlank == other.m_LabelBlank &&
           m_Percent == other.m_Percent && m_Flow == other.m_Flow &&
           m_Inner == other.m_Inner && m_Empty == other.m_Empty &&
           m_Unnamed == other.m_Unnamed;
  }

  std::string m_Label = "label";
  std::string m_LabelBlank = "label with blank";
  int m_Percent = 100;
  float m_Flow = 0.3f;
  Tiny m_Inner;
  std::string m_Empty;
  int m_Unnamed = -1;
};

// A chain that nests itself through a routine: "Link" stores 0 or 1 and
// then, for 1, the next node. Stored data decides how deep it goes.
class Chain final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(1);
    fields[0]("Link", velmaris::RoutineAddress(&ArchiveLink), -2);
  }
  int Length() const { return m_Next ? 1 + m_Next->Length() : 1; }
  static std::unique_ptr<Chain> Make(int length) {
    auto head = std::make_unique<Chain>();
    if (length > 1) head->m_Next = Make(length - 1);
    return head;
  }

  std::unique_ptr<Chain> m_Next;

 private:
  static int ArchiveLink(SecureFile*, Mode, PersistentObject* owner) {
    Chain* self = static_cast<Chain*>(owner);
    int has = self->m_Next ? 1 : 0;
    int result = self->SimpleArchive(&has, 4);
    if (!self->ValidateItemCount(has, 4) || has == 0) return result;
    if (!self->m_Next) self->m_Next = std::make_unique<Chain>();
    return result + self->ArchiveArchive(self->m_Next.get());
  }
};

inline Sample FilledSample() {
  Sample s;
  s.m_Label = "Acetonitrile\t100 %\xB5l";
  s.m_LabelBlank = std::string("with\0nul", 8);
  s.m_Percent = -123456;
  s.m_Flow = -0.0f;
  s.m_Inner.m_A = 0x7FFFFFFF;
  s.m_Inner.m_B = "nested";
  s.m_Inner.m_Nested.m_Value = 1.5e-38f;
  s.m_Inner.m_Items = {Leaf(1.0f), Leaf(2.5f), Leaf(-3.25f)};
  s.m_Empty = "";
  s.m_Unnamed = 42;
  return s;
}

inline int SaveTo(PersistentObject& object, Bytes* out) {
  SecureArchive archive(*out, kModeSave);
  return object.Archive(archive);
}

inline int LoadFrom(PersistentObject& object, Bytes bytes) {
  SecureArchive archive(bytes, kModeLoad);
  return object.Archive(archive);
}

inline int SaveFile(PersistentObject& object, const std::string& path) {
  SecureFile file;
  if (!file.Open(path.c_str(), 1, nullptr)) return 0;
  return object.Archive(&file, kModeSave);
}

inline int LoadFile(PersistentObject& object, const std::string& path) {
  SecureFile file;
  if (!file.Open(path.c_str(), 0, nullptr)) return 0;
  return object.Archive(&file, kModeLoad);
}

// Hand encoder of the stored form, little-endian.
struct Encoder {
  Bytes m_Bytes;
  Encoder& U16(std::uint16_t v) {
    m_Bytes.push_back(static_cast<unsigned char>(v));
    m_Bytes.push_back(static_cast<unsigned char>(v >> 8));
    return *this;
  }
  Encoder& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      m_Bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    return *this;
  }
  Encoder& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  Encoder& F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  Encoder& Raw(const std::string& text) {
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    return *this;
  }
  Encoder& Raw(const Bytes& bytes) {
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// A field whose payload length is the payload's own.
inline Bytes Field(const std::string& name, int code, const Bytes& payload) {
  return Encoder()
      .U16(static_cast<std::uint16_t>(name.size()))
      .Raw(name)
      .I32(code)
      .U32(static_cast<std::uint32_t>(payload.size()))
      .Raw(payload)
      .m_Bytes;
}

inline Bytes Object(const std::vector<Bytes>& fields) {
  Encoder e;
  e.U32(static_cast<std::uint32_t>(fields.size()));
  for (const Bytes& f : fields) e.Raw(f);
  return e.m_Bytes;
}

inline Bytes Int32(std::int32_t v) { return Encoder().I32(v).m_Bytes; }
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

#endif  // VELMARIS_TESTS_HOST_PERSIST_TEST_CLASSES_H_
