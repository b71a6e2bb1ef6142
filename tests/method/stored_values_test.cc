// The walk over a method's stored values: every value a save stores, in the
// stored order, each classified by its member's C++ type and carrying the
// unit its class gave it; lookup by path; writing through the references.
#include "host/persistence/stored_values.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/memory_registry.h"
#include "host/persistence/persistent_object.h"
#include "method/velmaris_method.h"
#include "tests/method/method_fixture.h"
#include "tests/support/sample_methods.h"

using velmaris::FieldUnit;
using velmaris::FindStoredValue;
using velmaris::MutableStoredValue;
using velmaris::MutableStoredValueVisitor;
using velmaris::RoutineAddress;
using velmaris::StoredKind;
using velmaris::StoredPath;
using velmaris::StoredValue;
using velmaris::StoredValueVisitor;
using velmaris::UnitText;
using velmaris::UnitTextUtf8;
using velmaris::WalkStoredValues;

namespace {

// The path, kind and unit are copied, but m_Address points into the walked object, so a Leaf can
// only be followed while that object is alive and unmoved.
struct Leaf {
  std::string m_Path;
  StoredKind m_Kind;
  FieldUnit m_Unit;
  const void* m_Address;
};

// Every leaf and list the walk meets, in order.
class Recorder : public StoredValueVisitor {
 public:
  // Returning true lets the walk go on into the group. Groups of other kinds pass unrecorded; a
  // list is kept with its row count, since an empty one would leave no leaf to show it was met.
  bool Enter(const StoredPath& path, const StoredValue& group) override {
    if (group.Kind() == StoredKind::kList) {
      m_Lists.emplace_back(path.Text(), group.Count());
    }
    return true;
  }
  void Value(const StoredPath& path, const StoredValue& value) override {
    // Bytes4() is null for a text value, so the address falls back to the std::string itself.
    // Either way it is the member's own address, which the tests use to match a leaf to its
    // member.
    m_Leaves.push_back(
        {path.Text(), value.Kind(), value.Unit(), value.Bytes4() != nullptr
                                                      ? value.Bytes4()
                                                      : value.Text()});
  }

  std::vector<Leaf> m_Leaves;
  std::vector<std::pair<std::string, std::size_t>> m_Lists;
};

// The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
// After a failed walk the caller still gets the leaves met before the failure.
std::vector<Leaf> Leaves(const PersistentObject& object) {
  Recorder recorder;
  std::string error;
  EXPECT_TRUE(WalkStoredValues(object, recorder, &error)) << error;
  return recorder.m_Leaves;
}

// The kind a member's own C++ type gives: the expectation the walk is held
// against, written without the field tables.
StoredKind KindOf(const int*) { return StoredKind::kInt32; }
// Overload resolution picks the kind from the pointer's type. A member of a type without an
// overload here does not compile, so a new stored type cannot slip through unclassified.
StoredKind KindOf(const float*) { return StoredKind::kFloat32; }
StoredKind KindOf(const std::string*) { return StoredKind::kText; }

// Maps a member's address to the kind its type calls for. An address given twice overwrites its
// entry, so the map's size counts distinct members.
class MemberKinds {
 public:
  // Member is deduced from the pointer before the address becomes a plain const void* key.
  // Returning *this lets the calls be chained.
  template <class Member>
  MemberKinds& operator()(const Member* member) {
    m_Kinds[member] = KindOf(member);
    return *this;
  }
  std::map<const void*, StoredKind> m_Kinds;
};

// Every stored member of the five flat components and of a gradient row.
MemberKinds AllMembers(const CVelMarisInitialConditions& p,
                       const CVelMarisInitialEvents& e,
                       const CTavikAutoSamplerInitialCons& s,
                       const CVelMarisUVDetectorMethod& d,
                       const CTavikAutoSamplerMethodConfig& c,
                       CVelMarisGradientEntry& row) {
  MemberKinds kinds;
  // The keys are addresses inside the objects passed in, so the same objects must be walked
  // afterwards; a copy would match nothing.
  kinds(&p.m_FlowRate)(&p.m_RunTime)(&p.m_PumpDComp)(&p.m_PumpCComp)(
      &p.m_PumpBComp)(&p.m_PumpAComp)(&p.m_SolventA)(&p.m_SolventB)(
      &p.m_SolventC)(&p.m_SolventD)(&p.m_PumpBStatus)(&p.m_PumpCStatus)(
      &p.m_PumpDStatus)(&p.m_HighPressure)(&p.m_LowPressure)(
      &p.m_HoldGradientActive)(&p.m_FlowReducePercent)(&p.m_FlowReduce);
  kinds(&e.m_InitSwitch1)(&e.m_InitSwitch2)(&e.m_InitSwitch3)(
      &e.m_InitSwitch6)(&e.m_InitSwitch7)(&e.m_InitSwitch8)(
      &e.m_EventsEnabled);
  kinds(&s.m_VialReference)(&s.m_InjectionVolume)(&s.m_SyringeVolume)(
      &s.m_NeedleHeight)(&s.m_FlushVolume)(&s.m_RinsingSyringeSpeed)(
      &s.m_SamplingSyringeSpeed)(&s.m_TubingVolume)(&s.m_LoopVolume)(
      &s.m_InjectionMethod);
  kinds(&d.m_Wavelength1)(&d.m_Wavelength2)(&d.m_SignalRange)(
      &d.m_TimeConstant)(&d.m_MaxOutputVoltage)(&d.m_DualRatio);
  kinds(&c.m_TrayCoolingTemperature)(&c.m_LDFactor)(&c.m_LDInjectionControl)(
      &c.m_TrayCooling)(&c.m_FirstTransportVial)(&c.m_LastTransportVial)(
      &c.m_WellProcessOrder)(&c.m_WashMethod)(&c.m_WashVolume);
  // The row's accessors return references, so taking the address of the result gives the member's
  // own address.
  kinds(&row.Time())(&row.PercentA())(&row.PercentB())(&row.PercentC())(
      &row.PercentD())(&row.Flow())(&row.LoadingFlow())(&row.EventA())(
      &row.EventB())(&row.Event3())(&row.Event6())(&row.Event7())(
      &row.Event8());
  return kinds;
}

// Walks each component on its own (the aggregate hands out copies), and
// one row, and holds every leaf against its member's type.
TEST(StoredValuesTest, EveryStoredFieldIsClassifiedByItsMembersType) {
  ScopedRegistry registry(std::make_shared<velmaris::MemoryRegistry>());
  CVelMarisMethod method = sample_methods::Edited(1);
  CVelMarisInitialConditions pump;
  CVelMarisInitialEvents events;
  CTavikAutoSamplerInitialCons sampler;
  CVelMarisUVDetectorMethod detector;
  CTavikAutoSamplerMethodConfig config;
  CVelMarisGradientEntry row;
  // Each getter fills a local, and that local is both listed in AllMembers and walked, which keeps
  // the two sets of addresses the same. The row stays as constructed, since only its types and
  // addresses matter here.
  method.GetInitialCons(pump);
  method.GetInitialEvents(events);
  method.GetSamplerInitialCons(sampler);
  method.GetUVDetector(detector);
  method.GetSamplerMethodConfig(config);
  MemberKinds kinds =
      AllMembers(pump, events, sampler, detector, config, row);

  std::size_t seen = 0;
  const PersistentObject* parts[] = {&pump, &events, &sampler, &detector,
                                     &config, &row};
  for (const PersistentObject* part : parts) {
    for (const Leaf& leaf : Leaves(*part)) {
      SCOPED_TRACE(leaf.m_Path);
      // kNumber4 is the kind of a 4-byte field whose type was not told, as in Untyped below. The
      // fields of these classes must come out as a definite int or float.
      EXPECT_NE(leaf.m_Kind, StoredKind::kNumber4);
      auto found = kinds.m_Kinds.find(leaf.m_Address);
      // An ASSERT, since the next check reads through the iterator and must not do so at end().
      ASSERT_NE(found, kinds.m_Kinds.end()) << "not a stored member";
      EXPECT_EQ(leaf.m_Kind, found->second);
      ++seen;
    }
  }
  // Each member once: 18 + 7 + 10 + 6 + 9 + 13.
  EXPECT_EQ(seen, kinds.m_Kinds.size());
  // The literal catches a member dropped from both its class and AllMembers, where the two counts
  // would still agree with each other.
  EXPECT_EQ(seen, 63u);
}

// A minimal reader of the stored object form: the leaf paths in the order
// the bytes hold them, rows by index, so that the walk is held against what
// a save really writes.
class StoredForm {
 public:
  // Only a reference to the bytes is kept, so the vector must outlive the reader.
  explicit StoredForm(const std::vector<unsigned char>& bytes)
      : m_Bytes(bytes) {}

  // The whole buffer is one unnamed object, hence the empty path. Reading starts at m_Pos, which
  // is not rewound, so a reader serves for one call.
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    Object(std::string(), m_Bytes.size(), &paths);
    return paths;
  }

 private:
  std::uint32_t U32() {
    std::uint32_t v = 0;
    // Little-endian: the bytes 12 01 00 00 in hex give 0x112. Each byte is widened to 32 bits
    // before the shift, so the top byte cannot run into a sign bit, and at() throws if the buffer
    // ends early.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{m_Bytes.at(m_Pos++)} << (8 * i);
    return v;
  }
  std::uint16_t U16() {
    // Also little-endian: 34 12 in hex gives 0x1234. The bytes are promoted to int for the shift,
    // hence the cast back.
    std::uint16_t v = static_cast<std::uint16_t>(m_Bytes.at(m_Pos) |
                                                 (m_Bytes.at(m_Pos + 1) << 8));
    m_Pos += 2;
    return v;
  }
  static std::string Join(const std::string& path, const std::string& name) {
    // A one-segment StoredPath escapes the name by the same rules as the walk's own path text, so
    // the two lists can be compared as strings. The separator is added outside it, or it would be
    // escaped too.
    StoredPath step({name});
    return path.empty() ? step.Text() : path + "/" + step.Text();
  }
  // Reads a 32-bit item count, then for each item a 16-bit name length, the name, a 32-bit code, a
  // 32-bit payload size and the payload. Nested groups recurse with their path extended by the
  // name.
  void Object(const std::string& path, std::size_t end,
              std::vector<std::string>* paths) {
    const std::uint32_t count = U32();
    // The loop ends at the count or at the end of the enclosing payload, whichever comes first.
    // For a row that end is the end of the whole list, as rows carry no size of their own.
    for (std::uint32_t i = 0; i < count && m_Pos < end; ++i) {
      const std::uint16_t length = U16();
      std::string name(m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_Pos),
                       m_Bytes.begin() +
                           static_cast<std::ptrdiff_t>(m_Pos + length));
      m_Pos += length;
      // The code is read as signed because groups are marked by negative values: 0xFFFFFFFF
      // becomes -1.
      const auto code = static_cast<std::int32_t>(U32());
      const std::uint32_t payload = U32();
      // Taken after the size has been read, so it is measured from the first byte of the payload.
      const std::size_t payload_end = m_Pos + payload;
      const std::string here = Join(path, name);
      if (code == -1) {
        Object(here, payload_end, paths);
      } else if (code == -2 && name == "Gradient Table") {
        Object(here, payload_end, paths);
      } else if (code == -2) {
        const std::uint32_t rows = U32();
        for (std::uint32_t r = 0; r < rows; ++r) {
          // A row has no stored name; its index takes that place, giving paths such as "Gradient
          // Array/0/Gradient Flow".
          Object(Join(here, std::to_string(r)), payload_end, paths);
        }
      } else {
        // Any other code is a leaf. Only its path is wanted, and its payload is skipped below.
        paths->push_back(here);
      }
      // Steps over a leaf's payload, and puts the position right after a group however much of it
      // was read.
      m_Pos = payload_end;
    }
  }

  const std::vector<unsigned char>& m_Bytes;
  std::size_t m_Pos = 0;
};

TEST(StoredValuesTest, WalkVisitsWhatASaveStoresInStoredOrder) {
  ScopedRegistry registry(std::make_shared<velmaris::MemoryRegistry>());
  CVelMarisMethod method = sample_methods::Edited(3);
  std::vector<unsigned char> bytes = sample_methods::StoredBytes(method);
  std::vector<std::string> stored = StoredForm(bytes).Paths();

  Recorder recorder;
  ASSERT_TRUE(WalkStoredValues(method, recorder));
  std::vector<std::string> walked;
  for (const Leaf& leaf : recorder.m_Leaves) walked.push_back(leaf.m_Path);
  EXPECT_EQ(walked, stored);
  ASSERT_EQ(recorder.m_Lists.size(), 1u);
  EXPECT_EQ(recorder.m_Lists[0].first,
            "VelMarisPumpGradient/Gradient Table/Gradient Array");
  EXPECT_EQ(recorder.m_Lists[0].second, 3u);
  // Names keep their bytes: the tab is escaped in the text only.
  EXPECT_EQ(walked.size(), 18u + 3 * 13 + 7 + 10 + 6 + 9);
  // Guards the indexing below, which would otherwise read past the end of a short walk.
  ASSERT_GT(walked.size(), 19u);
  // Indexes 0 to 17 are the pump's 18 values and 18 is the first value of row 0, so 19 is that
  // row's second.
  EXPECT_EQ(walked[19],
            "VelMarisPumpGradient/Gradient Table/Gradient Array/0/Gradient\\tA");
}

TEST(StoredValuesTest, UnitsAsTheClassesGiveThem) {
  ScopedRegistry registry(std::make_shared<velmaris::MemoryRegistry>());
  CVelMarisMethod method = sample_methods::Edited(1);
  std::map<std::string, FieldUnit> units;
  for (const Leaf& leaf : Leaves(method)) units[leaf.m_Path] = leaf.m_Unit;
  const std::string row = "VelMarisPumpGradient/Gradient Table/Gradient Array/0/";
  // Paths must match the stored names to the byte, odd spacing and spelling included. "Wavelength
  // 2 " with a trailing space and "Wavelength 2" without it are two separate values with different
  // units, so tidying a name here changes what is tested.
  const std::pair<std::string, FieldUnit> cases[] = {
      {"VelMarisPumpInitialConditions/FlowRate", FieldUnit::kMlPerMinute},
      {"VelMarisPumpInitialConditions/RunTime", FieldUnit::kMinutes},
      {"VelMarisPumpInitialConditions/PumpCComp", FieldUnit::kPercent},
      {"VelMarisPumpInitialConditions/HighPressure", FieldUnit::kPsi},
      {"VelMarisPumpInitialConditions/Hold Gradient Flow Reduce %",
       FieldUnit::kPercent},
      {"VelMarisPumpInitialConditions/PumpBStatus", FieldUnit::kNone},
      {"VelMarisPumpInitialConditions/SolventA", FieldUnit::kNone},
      {row + "Gradient Time", FieldUnit::kMinutes},
      {row + "Gradient\\tD", FieldUnit::kPercent},
      {row + "Gradient Flow", FieldUnit::kMlPerMinute},
      {row + "Gradient  Loading Flow", FieldUnit::kNone},
      {row + "Gradient\\tEvent8", FieldUnit::kNone},
      {"TavikSamplerInitialCons/InjectionVolume", FieldUnit::kMicrolitres},
      {"TavikSamplerInitialCons/Needle Height", FieldUnit::kMillimetres},
      {"TavikSamplerInitialCons/Loop Vol", FieldUnit::kMicrolitres},
      {"TavikSamplerInitialCons/Rinsing Syringe Speed", FieldUnit::kNone},
      {"VelMarisUVDetectorMethod/Wavelength 2 ", FieldUnit::kNanometres},
      {"VelMarisUVDetectorMethod/Wavelength 2", FieldUnit::kNone},
      {"TavikSamplerMethodConfig/Tray Cooling Temperature",
       FieldUnit::kDegreesCelsius},
      {"TavikSamplerMethodConfig/Wash Volumn", FieldUnit::kNone},
  };
  for (const auto& c : cases) {
    // The presence check comes first because operator[] would insert a missing path with a zero
    // unit and compare that instead.
    ASSERT_EQ(units.count(c.first), 1u) << c.first;
    EXPECT_EQ(units[c.first], c.second) << c.first;
  }
  // UnitText gives the micro sign as the single byte B5, as in Latin-1; the UTF-8 form needs the
  // two bytes C2 B5.
  EXPECT_STREQ(UnitText(FieldUnit::kMicrolitres), "\xB5l");
  EXPECT_STREQ(UnitTextUtf8(FieldUnit::kMicrolitres), "\xC2\xB5l");
  // The literal is split because C is a hex digit and would be taken into the escape, as \xB0C.
  EXPECT_STREQ(UnitText(FieldUnit::kDegreesCelsius), "\xB0" "C");
  EXPECT_STREQ(UnitTextUtf8(FieldUnit::kDegreesCelsius), "\xC2\xB0" "C");
  // A value outside the enumeration yields an empty string, not a null pointer.
  EXPECT_STREQ(UnitText(static_cast<FieldUnit>(200)), "");
}

StoredPath Path(const std::string& text) {
  StoredPath path;
  std::string error;
  EXPECT_TRUE(StoredPath::FromText(text, &path, &error)) << error;
  return path;
}

const char kRows[] = "VelMarisPumpGradient/Gradient Table/Gradient Array";

TEST(StoredValuesTest, FindNamesOneValueOrNothing) {
  ScopedRegistry registry(std::make_shared<velmaris::MemoryRegistry>());
  CVelMarisMethod method = sample_methods::Edited(3);
  // Looking up through a const reference takes the read-only form of FindStoredValue; the tests
  // that write pass the method itself.
  const CVelMarisMethod& view = method;

  auto flow = FindStoredValue(view, Path(std::string(kRows) + "/2/Gradient Flow"));
  ASSERT_TRUE(flow.has_value());
  ASSERT_NE(flow->Float(), nullptr);
  EXPECT_EQ(flow->Int(), nullptr);
  // The comparison is exact, so the expected value is written as float arithmetic: index 2 gives
  // about 0.502.
  EXPECT_EQ(*flow->Float(), 0.5f + 0.001f * 2);
  EXPECT_EQ(flow->Unit(), FieldUnit::kMlPerMinute);

  auto list = FindStoredValue(view, Path(kRows));
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->Kind(), StoredKind::kList);
  EXPECT_EQ(list->Count(), 3u);
  auto table = FindStoredValue(view, Path("VelMarisPumpGradient/Gradient Table"));
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->Kind(), StoredKind::kObject);

  // Besides the row cases, these cover a step below a leaf, a name in the wrong case, a trailing
  // space that only "Wavelength 2 " has, and an unknown top-level name.
  for (const std::string& missing : {
           std::string(kRows) + "/3/Gradient Flow",   // past the last row
           std::string(kRows) + "/02/Gradient Flow",  // one index, one path
           std::string(kRows) + "/-1/Gradient Flow",
           std::string(kRows) + "/x",
           std::string("VelMarisPumpInitialConditions/FlowRate/more"),
           std::string("VelMarisPumpInitialConditions/flowrate"),
           std::string("VelMarisUVDetectorMethod/Wavelength 1 "),
           std::string("Nowhere"),
       }) {
    EXPECT_FALSE(FindStoredValue(view, Path(missing)).has_value()) << missing;
  }
  // An empty path does not stand for the method as a whole; it finds nothing.
  EXPECT_FALSE(FindStoredValue(view, StoredPath()).has_value());
}

// A row's time written through its reference, out of order: the table sees
// it as a loaded table of unknown order would be.
TEST(StoredValuesTest, WritingARowTimeLeavesTheTableConsistent) {
  ScopedRegistry registry(std::make_shared<velmaris::MemoryRegistry>());
  CVelMarisMethod method;
  CVelMarisGradientTable table;
  for (float time : {1.0f, 2.0f, 3.0f}) {
    CVelMarisGradientEntry entry;
    entry.Time() = time;
    table.AddTableEntry(entry);
  }
  method.SetGradient(table);
  auto time = FindStoredValue(method, Path(std::string(kRows) + "/0/Gradient Time"));
  ASSERT_TRUE(time.has_value());
  ASSERT_NE(time->Float(), nullptr);
  *time->Float() = 5.0f;

  CVelMarisGradientTable changed = method.GetGradient();
  // The rows now read 5, 2, 3. The lookup must find 5 at index 0 though the table is out of order,
  // which a search trusting ascending times could miss.
  EXPECT_EQ(changed.FindTableEntry(5.0f), 0);
  // The old time is gone from the table, and -1 is the answer for no match.
  EXPECT_EQ(changed.FindTableEntry(1.0f), -1);
  changed.Sort();
  CVelMarisGradientEntry entry;
  std::vector<float> times;
  for (int i = 0; i < changed.GetSize(); ++i) {
    changed.GetTableEntry(i, entry);
    times.push_back(entry.Time());
  }
  EXPECT_EQ(times, (std::vector<float>{2.0f, 3.0f, 5.0f}));

  auto list = FindStoredValue(method, Path(kRows));
  ASSERT_TRUE(list.has_value());
  // Growing from 3 rows to 5 and then emptying the list shows in the method itself, so the value
  // found refers to the live rows and not to a copy.
  ASSERT_TRUE(list->Resize(5));
  EXPECT_EQ(list->Count(), 5u);
  EXPECT_EQ(method.GetGradient().GetSize(), 5);
  ASSERT_TRUE(list->Resize(0));
  EXPECT_EQ(method.GetGradient().GetSize(), 0);
  auto leaf = FindStoredValue(method, Path("VelMarisPumpInitialConditions/RunTime"));
  ASSERT_TRUE(leaf.has_value());
  // Only a list has a length to change; on a single value Resize reports false.
  EXPECT_FALSE(leaf->Resize(1));
}

// A read-write walk reaches every value: changing each changes the stored
// bytes, and the whole method then compares unequal to the original.
TEST(StoredValuesTest, ReadWriteWalkChangesEveryValue) {
  ScopedRegistry registry(std::make_shared<velmaris::MemoryRegistry>());
  CVelMarisMethod method = sample_methods::Edited(2);
  // The copy has to be taken before the walk, which changes the method in place.
  const CVelMarisMethod original = method;
  // Enter is not overridden, so reaching the rows also shows that the base class goes into groups
  // by default.
  struct Bump : MutableStoredValueVisitor {
    void Value(const StoredPath&, const MutableStoredValue& value) override {
      // Wrapped as the stored 32 bits would: a row holds INT_MAX.
      if (int* i = value.Int()) {
        *i = static_cast<int>(static_cast<unsigned>(*i) + 1u);
      }
      // Adding 1 alters a float only while it is small enough: 16777216.0f + 1.0f rounds back to
      // 16777216.0f. Sample values must stay below that for the comparison further down to hold.
      if (float* f = value.Float()) *f += 1.0f;
      if (std::string* s = value.Text()) *s += "+";
      ++m_Count;
    }
    int m_Count = 0;
  } bump;
  ASSERT_TRUE(WalkStoredValues(method, bump));
  EXPECT_EQ(bump.m_Count, 18 + 2 * 13 + 7 + 10 + 6 + 9);

  // Every leaf differs from the original's, path by path.
  std::vector<Leaf> before = Leaves(original);
  std::vector<Leaf> after = Leaves(method);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].m_Path);
    ASSERT_EQ(before[i].m_Path, after[i].m_Path);
    // A text leaf's address is that of a std::string object, whose raw bytes say nothing reliable
    // about its contents, so it is compared as a string. Other leaves are exactly four bytes and
    // are compared bit for bit.
    if (before[i].m_Kind == StoredKind::kText) {
      EXPECT_NE(*static_cast<const std::string*>(before[i].m_Address),
                *static_cast<const std::string*>(after[i].m_Address));
    } else {
      EXPECT_NE(std::memcmp(before[i].m_Address, after[i].m_Address, 4), 0);
    }
  }
}

TEST(StoredValuesTest, PathTextRoundTripsEveryByte) {
  // The explicit length of 2 takes just the two control bytes. The empty segment is there because
  // it must survive as a segment of its own.
  const std::vector<std::string> segments = {
      "Gradient\tA", "a/b", "x=y", "back\\slash", std::string("\x01\x7F", 2),
      "\xB5l", "", "\r\n"};
  StoredPath path(segments);
  const std::string text = path.Text();
  // Separators, equals signs and backslashes get a backslash, control bytes a letter or two hex
  // digits, and the byte B5 passes through unchanged. The empty segment shows as two slashes in a
  // row.
  EXPECT_EQ(text,
            "Gradient\\tA/a\\/b/x\\=y/back\\\\slash/\\x01\\x7F/\xB5l//\\r\\n");
  StoredPath read;
  std::string error;
  ASSERT_TRUE(StoredPath::FromText(text, &read, &error)) << error;
  EXPECT_EQ(read.Segments(), segments);
  EXPECT_TRUE(read == path);

  // In turn: a backslash with nothing after it, an unknown escape letter, a hex escape one digit
  // short, and one with a digit that is not hex. Each must be refused with a reason.
  for (const char* bad : {"a\\", "a\\q", "a\\x4", "a\\xG0"}) {
    std::string why;
    EXPECT_FALSE(StoredPath::FromText(bad, &read, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
}

// Tables filled the untyped way: their 4-byte fields are of unknown kind,
// and a routine nobody described stops the walk with its path.
class Untyped final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(2);
    // kTypeScalar4 tells only that the field is four bytes wide, not whether it is an int or a
    // float, so the walk reports kNumber4.
    fields[0]("Count", &m_Count, kTypeScalar4);
    fields[1]("Rows", RoutineAddress(&Routine), kTypeRoutine);
  }
  static int Routine(SecureFile*, Mode, PersistentObject*) { return 1; }
  int m_Count = 7;
};

// Puts Untyped one level down, so that the error has to carry a full path and not just the field's
// name.
class Outer final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(1);
    fields[0]("Inner", &m_Inner);
  }
  Untyped m_Inner;
};

TEST(StoredValuesTest, UndescribedRoutineFailsTheWalkWithItsPath) {
  Outer outer;
  Recorder recorder;
  std::string error;
  EXPECT_FALSE(WalkStoredValues(outer, recorder, &error));
  EXPECT_EQ(error,
            "Inner/Rows: archived by a routine whose items are not described");
  // Count comes before Rows in the field list, so it has been visited by the time the walk fails.
  // A visitor must expect to have seen some values of a walk that returns false.
  ASSERT_EQ(recorder.m_Leaves.size(), 1u);
  EXPECT_EQ(recorder.m_Leaves[0].m_Kind, StoredKind::kNumber4);
  EXPECT_EQ(recorder.m_Leaves[0].m_Path, "Inner/Count");
  // The field exists, but a lookup cannot describe it either and finds nothing.
  EXPECT_FALSE(FindStoredValue(outer, Path("Inner/Rows")).has_value());
}

}  // namespace
