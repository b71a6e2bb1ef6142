#include "host/persistence/persistent_object.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistence/crc32c.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "tests/host/persist_test_classes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

using test_support::ReadByteVector;
using test_support::ScratchFolder;

using velmaris::RoutineAddress;

namespace {

using Kind = PersistError::Kind;

Tiny GoldenTiny() {
  Tiny tiny;
  tiny.m_A = 0x01020304;
  tiny.m_B = "x\t";
  tiny.m_Nested.m_Value = 0.5f;
  tiny.m_Items = {Leaf(0.5f)};
  return tiny;
}

// The stored form of GoldenTiny, written out by hand. If this test fails,
// files written by earlier builds no longer load the same way.
const Bytes kGoldenTinyObject = {
    0x04, 0x00, 0x00, 0x00,                          // 4 fields
    0x01, 0x00, 'A',                                 // "A"
    0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  // code 4, 4 bytes
    0x04, 0x03, 0x02, 0x01,                          // 0x01020304
    0x02, 0x00, 'B', ' ',                            // "B "
    0xFD, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00,  // code -3, 2 bytes
    'x', '\t',                                       //
    0x01, 0x00, 'N',                                 // "N"
    0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0x00, 0x00, 0x00,  // code -1, 19 bytes
    0x01, 0x00, 0x00, 0x00,                          //   1 field
    0x01, 0x00, 'v',                                 //   "v"
    0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  //   code 4, 4 bytes
    0x00, 0x00, 0x00, 0x3F,                          //   0.5f
    0x01, 0x00, 'R',                                 // "R"
    0xFE, 0xFF, 0xFF, 0xFF, 0x17, 0x00, 0x00, 0x00,  // code -2, 23 bytes
    0x01, 0x00, 0x00, 0x00,                          //   count 1
    0x01, 0x00, 0x00, 0x00,                          //   item: 1 field
    0x01, 0x00, 'v',                                 //   "v"
    0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  //   code 4, 4 bytes
    0x00, 0x00, 0x00, 0x3F,                          //   0.5f
};

TEST(PersistStoredForm, ObjectBytesAreExact) {
  Tiny tiny = GoldenTiny();
  Bytes bytes;
  ASSERT_EQ(SaveTo(tiny, &bytes), 1) << tiny.LastError().ToString();
  EXPECT_EQ(bytes, kGoldenTinyObject);

  Tiny loaded;
  ASSERT_EQ(LoadFrom(loaded, kGoldenTinyObject), 1)
      << loaded.LastError().ToString();
  EXPECT_TRUE(loaded == tiny);
}

TEST(PersistStoredForm, FileBytesAreExact) {
  ScratchFolder folder;
  const std::string path = folder.File("tiny.vmm");
  Tiny tiny = GoldenTiny();
  ASSERT_EQ(SaveFile(tiny, path), 1) << tiny.LastError().ToString();

  Bytes expected = {'V', 'M', 'L', 'C', 'M', 'E', 'T', 'H',
                    0x01, 0x00,   // major 1
                    0x00, 0x00};  // minor 0
  expected.insert(expected.end(), kGoldenTinyObject.begin(),
                  kGoldenTinyObject.end());
  // CRC-32C of everything before it, worked out apart from crc32c.cc.
  expected.insert(expected.end(), {0x69, 0x5E, 0x41, 0x83});
  EXPECT_EQ(ReadByteVector(path), expected);
}

TEST(PersistStoredForm, Crc32cKnownValues) {
  EXPECT_EQ(velmaris::crc32c::Value("123456789", 9), 0xE3069283u);
  EXPECT_EQ(velmaris::crc32c::ExtendPortable(0, "123456789", 9), 0xE3069283u);
  EXPECT_EQ(velmaris::crc32c::Value("", 0), 0u);
  std::string text = "a longer text that crosses several eight-byte blocks";
  // Long enough for every way of splitting into the blocks of each road
  // (256-byte folds, 64- and 16-byte ones; 768- and 192-byte streams) and a
  // tail.
  for (int i = 0; i < 2500; ++i) text += static_cast<char>(i * 7 + i / 256);
  const std::uint32_t whole = velmaris::crc32c::Value(text.data(), text.size());
  EXPECT_EQ(velmaris::crc32c::ExtendPortable(0, text.data(), text.size()),
            whole);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    EXPECT_EQ(
        velmaris::crc32c::Extend(velmaris::crc32c::Value(text.data(), cut),
                                 text.data() + cut, text.size() - cut),
        whole)
        << cut;
    EXPECT_EQ(velmaris::crc32c::ExtendPortable(
                  velmaris::crc32c::Value(text.data(), cut), text.data() + cut,
                  text.size() - cut),
              whole)
        << cut;
  }
}

// Every round trip goes through both stored forms.
struct Medium {
  const char* m_Name;
  int (*m_Save)(PersistentObject&, const std::string& path, Bytes* buffer);
  int (*m_Load)(PersistentObject&, const std::string& path, const Bytes& buffer);
};

const Medium kMedia[] = {
    {"archive",
     [](PersistentObject& o, const std::string&, Bytes* b) { return SaveTo(o, b); },
     [](PersistentObject& o, const std::string&, const Bytes& b) {
       return LoadFrom(o, b);
     }},
    {"file",
     [](PersistentObject& o, const std::string& p, Bytes*) { return SaveFile(o, p); },
     [](PersistentObject& o, const std::string& p, const Bytes&) {
       return LoadFile(o, p);
     }},
};

TEST(PersistRoundTrip, EveryTypeCodeThroughEveryMedium) {
  ScratchFolder folder;
  for (const Medium& medium : kMedia) {
    SCOPED_TRACE(medium.m_Name);
    const std::string path = folder.File(std::string(medium.m_Name) + ".vmm");
    Bytes buffer;
    Sample original = FilledSample();
    ASSERT_EQ(medium.m_Save(original, path, &buffer), 1)
        << original.LastError().ToString();

    Sample loaded;  // defaults differ from every filled value
    ASSERT_FALSE(loaded == original);
    ASSERT_EQ(medium.m_Load(loaded, path, buffer), 1)
        << loaded.LastError().ToString();
    EXPECT_TRUE(loaded == original);
    EXPECT_TRUE(std::signbit(loaded.m_Flow));  // -0.0 keeps its sign bit
    EXPECT_EQ(loaded.m_LabelBlank.size(), 8u);

    // A table that shrinks on load drops the extra items.
    Sample shorter = original;
    shorter.m_Inner.m_Items.resize(1);
    Sample longer = original;
    longer.m_Inner.m_Items.resize(5);
    buffer.clear();
    ASSERT_EQ(medium.m_Save(shorter, path, &buffer), 1);
    ASSERT_EQ(medium.m_Load(longer, path, buffer), 1);
    EXPECT_EQ(longer.m_Inner.m_Items.size(), 1u);
    EXPECT_TRUE(longer == shorter);
  }
}

TEST(PersistRoundTrip, SelfNestingChainKeepsItsLength) {
  auto chain = Chain::Make(20);
  Bytes bytes;
  ASSERT_EQ(SaveTo(*chain, &bytes), 1) << chain->LastError().ToString();
  Chain loaded;
  ASSERT_EQ(LoadFrom(loaded, bytes), 1) << loaded.LastError().ToString();
  EXPECT_EQ(loaded.Length(), 20);
}

TEST(PersistMatching, UnknownFieldsAreSkippedAndMissingOnesKept) {
  // Stored: a field the class lacks (of each kind), "A", and "B" without its
  // trailing blank, which is another field. Stored order differs from live.
  Bytes stored = Object({
      Field("Unknown text", -3, Text("zzz")),
      Field("Unknown object", -1, Object({Field("q", 4, Int32(9))})),
      Field("Unknown routine", -2, Int32(77)),
      Field("B", -3, Text("not mine")),
      Field("A", 4, Int32(5)),
      Field("Future code", 99, Text("??")),
  });
  Tiny tiny = GoldenTiny();
  ASSERT_EQ(LoadFrom(tiny, stored), 1) << tiny.LastError().ToString();
  EXPECT_EQ(tiny.m_A, 5);
  Tiny expected = GoldenTiny();
  expected.m_A = 5;
  EXPECT_TRUE(tiny == expected);  // "B ", "N" and "R" kept their values
}

TEST(PersistMatching, NamesMatchByteForByte) {
  Sample sample;
  Bytes stored = Object({
      Field("Label ", -3, Text("blank")),
      Field("label", -3, Text("lower case")),
      Field("Gradient A", 4, Int32(1)),  // a blank, not a tab
      Field(std::string("Gradient\tA\0", 11), 4, Int32(2)),
  });
  ASSERT_EQ(LoadFrom(sample, stored), 1) << sample.LastError().ToString();
  EXPECT_EQ(sample.m_Label, "label");
  EXPECT_EQ(sample.m_LabelBlank, "blank");
  EXPECT_EQ(sample.m_Percent, 100);
}

// One loader body over every kind of damaged object form.
struct DamagedCase {
  const char* m_What;
  Bytes m_Bytes;
  Kind m_Kind;
  const char* m_Field;
  std::uint64_t m_Offset;
};

Bytes WithByte(Bytes bytes, std::size_t at, unsigned char value) {
  bytes[at] = value;
  return bytes;
}

Bytes Cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

Bytes Append(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

std::vector<DamagedCase> DamagedCases() {
  const Bytes leaf = Object({Field("v", 4, Encoder().F32(1.0f).m_Bytes)});
  // Offsets: a root object's first field starts at 4; its name "A" at 6,
  // its code at 7, its payload length at 11, its payload at 15.
  return {
      {"empty input", {}, Kind::kTruncated, "", 0},
      {"field count larger than the bytes could hold",
       Encoder().U32(0xFFFFFFFFu).m_Bytes, Kind::kBadCount, "", 0},
      {"second field missing",
       Cut(Object({Field("A", 4, Int32(1)), Field("x", 4, Int32(1))}), 6),
       Kind::kTruncated, "", 19},
      {"name runs past the end",
       Encoder().U32(1).U16(50).Raw(std::string(10, 'A')).m_Bytes,
       Kind::kTruncated, "", 4},
      {"payload runs past the end",
       Cut(Object({Field("B ", -3, Text("xy"))}), 1), Kind::kTruncated, "B ",
       12},
      {"payload length near 4 GiB",
       WithByte(WithByte(Object({Field("A", 4, Int32(1))}), 14, 0xFF), 13, 0xFF),
       Kind::kTruncated, "A", 11},
      {"stored type code differs", Object({Field("A", -3, Text("zz"))}),
       Kind::kTypeMismatch, "A", 7},
      {"nested type code differs",
       Object({Field("N", -1, Object({Field("v", -3, Text("x"))}))}),
       Kind::kTypeMismatch, "N/v", 22},
      {"scalar of three bytes", Object({Field("A", 4, Bytes{1, 2, 3})}),
       Kind::kBadLength, "A", 11},
      {"nested field count past its own payload",
       Object({Field("N", -1, Append(Encoder().U32(3).m_Bytes,
                                     Field("v", 4, Int32(1)))),
               Field("A", 4, Int32(1)), Field("B ", -3, Text("room after"))}),
       Kind::kBadCount, "N", 15},
      {"bytes after a nested object",
       Object({Field("N", -1, Append(leaf, Bytes{0}))}), Kind::kBadLength, "N",
       15 + 19},
      {"negative item count", Object({Field("R", -2, Int32(-1))}),
       Kind::kBadCount, "R", 15},
      {"huge item count", Object({Field("R", -2, Int32(0x7FFFFFFF))}),
       Kind::kBadCount, "R", 15},
      {"count of two, one item stored",
       Object({Field("R", -2, Append(Int32(2), leaf))}), Kind::kTruncated,
       "R[1]", 15 + 4 + 19},
      {"type code differs in the second item",
       Object({Field("R", -2,
                     Append(Append(Int32(2), leaf),
                            Object({Field("v", -3, Text("x"))})))}),
       Kind::kTypeMismatch, "R[1]/v", 15 + 4 + 19 + 7},
      {"routine leaves bytes unread",
       Object({Field("R", -2, Append(Int32(0), Bytes{7, 7, 7}))}),
       Kind::kBadLength, "R", 19},
      {"routine payload shorter than its count",
       Object({Field("R", -2, Bytes{1, 0})}), Kind::kTruncated, "R", 15},
  };
}

TEST(PersistDamagedInput, EachFaultFailsWithWhatAndWhere) {
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.m_What);
    Tiny tiny;
    EXPECT_LE(LoadFrom(tiny, c.m_Bytes), 0);
    const PersistError& error = tiny.LastError();
    EXPECT_EQ(error.m_Kind, c.m_Kind) << error.ToString();
    EXPECT_EQ(error.m_Field, c.m_Field) << error.ToString();
    EXPECT_EQ(error.m_Offset, c.m_Offset) << error.ToString();
    EXPECT_FALSE(error.m_Message.empty());
    // No stored count allocates more items than there are bytes.
    EXPECT_LE(tiny.m_Items.capacity(), c.m_Bytes.size());
  }
}

TEST(PersistDamagedInput, ErrorTextSaysWhatAndWhere) {
  Tiny tiny;
  ASSERT_EQ(LoadFrom(tiny, Object({Field("R", -2, Int32(-5))})), 0);
  EXPECT_EQ(tiny.LastError().ToString(),
            "bad count at byte 15 in R: negative count -5");
}

TEST(PersistDamagedInput, NestingIsBounded) {
  // A chain that nests as deep as the stored bytes say: build the stored
  // form of a 1000-deep chain by hand, innermost first.
  Bytes inner = Object({Field("Link", -2, Int32(0))});
  for (int i = 1; i < 1000; ++i) {
    inner = Object({Field("Link", -2, Append(Int32(1), inner))});
  }
  Chain chain;
  EXPECT_EQ(LoadFrom(chain, inner), 0);
  EXPECT_EQ(chain.LastError().m_Kind, Kind::kTooDeep)
      << chain.LastError().ToString();

  auto deep = Chain::Make(1000);
  Bytes out;
  EXPECT_EQ(SaveTo(*deep, &out), 0);
  EXPECT_EQ(deep->LastError().m_Kind, Kind::kTooDeep);
  EXPECT_TRUE(out.empty());  // a failed save leaves the buffer as it was
}

// A class whose Fields is replaced again one level further down: the
// framework must reach it through the virtual call.
class SampleWithExtra : public Sample {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override {
    Sample::Fields(fields, handler);
    fields.resize(8);
    fields[7]("Extra", &m_Extra, 4);
  }
  int m_Extra = 17;
};

TEST(PersistObjectBase, FieldsIsCalledAsAVirtualOperation) {
  SampleWithExtra derived;
  PersistentObject& base = derived;
  Bytes bytes;
  SecureArchive out(bytes, kModeSave);
  ASSERT_EQ(base.Archive(out), 1);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Extra"), std::string::npos);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], 8);  // eight fields
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Under the Itanium ABI a pointer to a virtual member holds 1 + the byte
// offset of its slot.
template <typename Pmf>
std::size_t SlotOf(Pmf pmf) {
  std::uintptr_t raw;
  static_assert(sizeof pmf >= sizeof raw, "member pointer layout");
  std::memcpy(&raw, &pmf, sizeof raw);
  return (raw - 1) / sizeof(void*);
}

TEST(PersistObjectBase, VirtualSlotsKeepTheirOrder) {
  using FileArchive = int (PersistentObject::*)(SecureFile*, Mode);
  const std::size_t fields = SlotOf(&PersistentObject::Fields);
  EXPECT_EQ(SlotOf(&PersistentObject::SetErrorHandler), fields + 1);
  EXPECT_EQ(SlotOf(&PersistentObject::Overlay), fields + 2);
  EXPECT_EQ(SlotOf(static_cast<FileArchive>(&PersistentObject::Archive)),
            fields + 3);
  EXPECT_EQ(fields, 0u);
}
#endif

TEST(PersistObjectBase, CopyAndAssignmentLeaveTheBaseStateBehind) {
  Tiny failed;
  ASSERT_EQ(LoadFrom(failed, Bytes{}), 0);
  ASSERT_TRUE(failed.LastError().IsSet());

  Tiny copy(failed);
  EXPECT_FALSE(copy.LastError().IsSet());

  Tiny assigned = GoldenTiny();
  assigned = failed;
  EXPECT_FALSE(assigned.LastError().IsSet());

  Tiny target;
  ASSERT_EQ(LoadFrom(target, Bytes{}), 0);
  target = GoldenTiny();
  EXPECT_TRUE(target.LastError().IsSet());  // its own record stays
  EXPECT_EQ(target.m_A, 0x01020304);

  // A fresh run clears the record.
  Bytes bytes;
  ASSERT_EQ(SaveTo(target, &bytes), 1);
  EXPECT_FALSE(target.LastError().IsSet());
}

EHResult SkipEverything(PersistError&, PersistentObject*) {
  return EHResult::kContinue;
}

TEST(PersistObjectBase, AnInstalledHandlerMaySkipAMismatchedField) {
  Bytes stored = Object({Field("A", -3, Text("zz")), Field("B ", -3, Text("ok"))});
  Tiny strict;
  EXPECT_EQ(LoadFrom(strict, stored), 0);

  Tiny lenient;
  EHResult (*handler)(PersistError&, PersistentObject*) = &SkipEverything;
  lenient.SetErrorHandler(handler);
  ASSERT_EQ(LoadFrom(lenient, stored), 1) << lenient.LastError().ToString();
  EXPECT_EQ(lenient.m_A, 0);
  EXPECT_EQ(lenient.m_B, "ok");
}

TEST(PersistObjectBase, ClearingTheHandlerMakesLoadsStrictAgain) {
  Bytes stored = Object({Field("A", -3, Text("zz"))});
  Tiny tiny;
  EHResult (*handler)(PersistError&, PersistentObject*) = &SkipEverything;
  tiny.SetErrorHandler(handler);
  ASSERT_EQ(LoadFrom(tiny, stored), 1);
  handler = nullptr;
  tiny.SetErrorHandler(handler);
  EXPECT_EQ(LoadFrom(tiny, stored), 0);
  EXPECT_EQ(tiny.LastError().m_Kind, Kind::kTypeMismatch);
}

// Installs its handler from Fields, that is while its run is under way,
// and archives raw bytes through a routine afterwards.
class InstallsOwnHandler final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&handler)(PersistError&, PersistentObject*)) override {
    handler = &SkipEverything;
    fields.resize(2);
    fields[0]("v", &m_V, 4);
    fields[1]("Raw", RoutineAddress(&Raw), -2);
  }
  static int Raw(SecureFile*, Mode, PersistentObject* owner) {
    auto* self = static_cast<InstallsOwnHandler*>(owner);
    return self->SimpleArchive(&self->m_Raw, 4);
  }
  int RawOutsideARun() { return SimpleArchive(&m_Raw, 4); }
  int m_V = 0;
  int m_Raw = 0;
};

TEST(PersistObjectBase, AHandlerInstalledByFieldsServesTheRunUnderWay) {
  InstallsOwnHandler object;
  ASSERT_EQ(LoadFrom(object, Object({Field("v", -3, Text("zz")),
                                     Field("Raw", -2, Int32(42))})),
            1)
      << object.LastError().ToString();
  EXPECT_EQ(object.m_V, 0);
  EXPECT_EQ(object.m_Raw, 42);
  // Its part of the run is over: the raw-byte call is refused now.
  EXPECT_EQ(object.RawOutsideARun(), 0);
  EXPECT_EQ(object.LastError().m_Kind, Kind::kInternal);
}

// Its routine saves another object of its class in a run of its own, in
// the middle of the outer run: the outer run's table must stay its own.
class SavesAnotherInItsRoutine final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(3);
    fields[0]("v", &m_V, 4);
    fields[1]("Side", RoutineAddress(&Side), -2);
    fields[2]("w", &m_W, 4);
  }
  static int Side(SecureFile*, Mode mode, PersistentObject* owner) {
    auto* self = static_cast<SavesAnotherInItsRoutine*>(owner);
    if (mode != kModeSave || self->m_Other == nullptr) return 1;
    SecureArchive inner(self->m_InnerBytes, kModeSave);
    return self->m_Other->Archive(inner);
  }
  int m_V = 0;
  int m_W = 0;
  SavesAnotherInItsRoutine* m_Other = nullptr;
  Bytes m_InnerBytes;
};

TEST(PersistObjectBase, ARunStartedInsideARoutineKeepsTheOuterTable) {
  SavesAnotherInItsRoutine inner;
  inner.m_V = 10;
  inner.m_W = 20;
  SavesAnotherInItsRoutine outer;
  outer.m_V = 1;
  outer.m_W = 2;
  outer.m_Other = &inner;
  Bytes bytes;
  ASSERT_EQ(SaveTo(outer, &bytes), 1) << outer.LastError().ToString();
  ASSERT_FALSE(outer.m_InnerBytes.empty());

  SavesAnotherInItsRoutine loaded;
  ASSERT_EQ(LoadFrom(loaded, bytes), 1) << loaded.LastError().ToString();
  EXPECT_EQ(loaded.m_V, 1);
  EXPECT_EQ(loaded.m_W, 2);
  SavesAnotherInItsRoutine loaded_inner;
  ASSERT_EQ(LoadFrom(loaded_inner, outer.m_InnerBytes), 1);
  EXPECT_EQ(loaded_inner.m_W, 20);
}

TEST(PersistObjectBase, TheBaseCostsOneWordBesideTheVirtualTable) {
  // Tables of many small entries depend on it.
  EXPECT_LE(sizeof(PersistentObject), 2 * sizeof(void*));
  Tiny never_failed;
  EXPECT_FALSE(never_failed.LastError().IsSet());
}

// A routine that tries to archive its own owner again, and one that calls
// the raw-byte operation of an object outside any run.
class Misbehaving : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(1);
    fields[0]("Again", RoutineAddress(&Again), -2);
  }
  static int Again(SecureFile*, Mode, PersistentObject* owner) {
    return static_cast<Misbehaving*>(owner)->ArchiveArchive(owner);
  }
};

TEST(PersistObjectBase, MisuseFailsWithoutHarm) {
  Misbehaving again;
  Bytes bytes;
  EXPECT_EQ(SaveTo(again, &bytes), 0);
  EXPECT_EQ(again.LastError().m_Kind, Kind::kInternal);
  EXPECT_TRUE(bytes.empty());

  Tiny tiny;
  EXPECT_EQ(tiny.Archive(nullptr, kModeSave), 0);
  EXPECT_EQ(tiny.LastError().m_Kind, Kind::kInternal);

  ScratchFolder folder;
  SecureFile writing;
  ASSERT_NE(writing.Open(folder.File("w.vmm").c_str(), 1, nullptr), 0);
  EXPECT_EQ(tiny.Archive(&writing, kModeLoad), 0);
  EXPECT_EQ(tiny.LastError().m_Kind, Kind::kInternal);
  EXPECT_EQ(tiny.Archive(&writing, static_cast<Mode>(7)), 0);
  EXPECT_EQ(tiny.Archive(&writing, kModeSave), 1);
  EXPECT_EQ(tiny.Archive(&writing, kModeSave), 0);  // one commit per open
}

}  // namespace
