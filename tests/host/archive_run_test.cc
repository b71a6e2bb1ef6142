// The template road of an archive run against the general one: objects of
// a class with a fixed layout are saved from a template and loaded through
// a one-comparison match, and every stored row that is not the template's
// shape must load exactly as the general matcher alone loads it.
#include "host/persistence/archive_run.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "pump/gradient_entry.h"
#include "pump/gradient_table.h"
#include "tests/host/persist_test_classes.h"

namespace {

// Three scalars, declared as a fixed layout. Counts its tables: the
// template road fills one for the first two rows of a run only.
class Row final : public PersistentObject {
 public:
  Row() = default;
  Row(int a, float b, int c) : m_A(a), m_B(b), m_C(c) {}
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    ++s_Tables;
    fields.resize(3);
    fields[0]("Row a", &m_A);
    fields[1]("Row\tb", &m_B);
    fields[2]("Row c ", &m_C);
  }
  bool operator==(const Row& other) const {
    return m_A == other.m_A && std::memcmp(&m_B, &other.m_B, 4) == 0 &&
           m_C == other.m_C;
  }

  int m_A = 0;
  float m_B = 0.0f;
  int m_C = 0;
  static int s_Tables;
};

int Row::s_Tables = 0;

const PersistentObject::FixedLayout kRowLayout(typeid(Row));

// Declared fixed, but the order of its two entries follows a member: the
// run must notice at the second object and keep to the general road.
class Swapping final : public PersistentObject {
 public:
  Swapping() = default;
  Swapping(int x, int y, int swapped) : m_X(x), m_Y(y), m_Swapped(swapped) {}
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(2);
    fields[m_Swapped != 0 ? 1 : 0]("x", &m_X);
    fields[m_Swapped != 0 ? 0 : 1]("y", &m_Y);
  }

  int m_X = 0;
  int m_Y = 0;
  int m_Swapped = 0;  // not stored
};

const PersistentObject::FixedLayout kSwappingLayout(typeid(Swapping));

// A scalar between two texts, the last text ending the object: the layout's
// pieces, and a text length that must stay inside the payload.
class Labelled final : public PersistentObject {
 public:
  Labelled() = default;
  Labelled(std::string head, int value, std::string tail)
      : m_Head(std::move(head)), m_Value(value), m_Tail(std::move(tail)) {}
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(3);
    fields[0]("Head", &m_Head);
    fields[1]("Value", &m_Value);
    fields[2]("Tail", &m_Tail);
  }
  bool operator==(const Labelled& other) const {
    return m_Head == other.m_Head && m_Value == other.m_Value &&
           m_Tail == other.m_Tail;
  }

  std::string m_Head;
  int m_Value = 0;
  std::string m_Tail;
};

const PersistentObject::FixedLayout kLabelledLayout(typeid(Labelled));

// Declared fixed, with a text whose place follows a member that changes
// between runs, not between the objects of one run.
class Reordered final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(2);
    fields[m_Swapped ? 1 : 0]("Name", &m_Name);
    fields[m_Swapped ? 0 : 1]("Count", &m_Count);
  }

  std::string m_Name = "n";
  int m_Count = 3;
  bool m_Swapped = false;  // not stored
};

const PersistentObject::FixedLayout kReorderedLayout(typeid(Reordered));

// A routine storing a count and then each item, as the instrument tables do.
template <class Item>
class Items final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(1);
    fields[0]("Items", velmaris::RoutineAddress(&ArchiveItems), -2);
  }

  std::vector<Item> m_Items;

 private:
  static int ArchiveItems(SecureFile*, Mode, PersistentObject* owner) {
    auto* self = static_cast<Items*>(owner);
    int count = static_cast<int>(self->m_Items.size());
    int result = self->SimpleArchive(&count, 4);
    if (!self->ValidateItemCount(count, 4)) return result;
    self->m_Items.resize(static_cast<std::size_t>(count));
    for (Item& item : self->m_Items) result += self->ArchiveArchive(&item);
    return result;
  }
};

Bytes SaveWith(PersistentObject& object, bool templates) {
  Bytes out;
  velmaris::ArchiveRun run(&out, 0, nullptr);
  run.UseTemplates(templates);
  EXPECT_TRUE(run.Run(object)) << run.Error().ToString();
  return out;
}

Bytes Float32(float v) { return Encoder().F32(v).m_Bytes; }

Bytes StoredRow(int a, float b, int c) {
  return Object({Field("Row a", 4, Int32(a)), Field("Row\tb", 4, Float32(b)),
                 Field("Row c ", 4, Int32(c))});
}

Bytes StoredItems(const std::vector<Bytes>& rows) {
  Encoder payload;
  payload.U32(static_cast<std::uint32_t>(rows.size()));
  for (const Bytes& row : rows) payload.Raw(row);
  return Object({Field("Items", -2, payload.m_Bytes)});
}

TEST(ArchiveRunTemplate, SavesTheBytesOfTheGeneralRoad) {
  Items<Row> rows;
  for (int i = 0; i < 6; ++i) {
    rows.m_Items.emplace_back(i * 7 - 3, 0.25f * static_cast<float>(i), -i);
  }
  std::vector<Bytes> expected_rows;
  for (const Row& row : rows.m_Items) {
    expected_rows.push_back(StoredRow(row.m_A, row.m_B, row.m_C));
  }
  const Bytes expected = StoredItems(expected_rows);
  Row::s_Tables = 0;
  EXPECT_EQ(SaveWith(rows, false), expected);
  EXPECT_EQ(Row::s_Tables, 6);
  // The first two rows the process meets build and confirm the layout;
  // from then on no run fills a table for a row.
  Row::s_Tables = 0;
  EXPECT_EQ(SaveWith(rows, true), expected);
  EXPECT_LE(Row::s_Tables, 2);
  Row::s_Tables = 0;
  EXPECT_EQ(SaveWith(rows, true), expected);
  EXPECT_EQ(Row::s_Tables, 0);
  // The public road appends to what the buffer holds.
  Bytes buffer = {0xAB, 0xCD};
  SecureArchive archive(buffer, kModeSave);
  ASSERT_EQ(rows.Archive(archive), 1);
  Bytes with_prefix = {0xAB, 0xCD};
  with_prefix.insert(with_prefix.end(), expected.begin(), expected.end());
  EXPECT_EQ(buffer, with_prefix);
}

TEST(ArchiveRunTemplate, KeepsToTheGeneralRoadWhenTheDeclarationDoesNotHold) {
  Items<Swapping> items;
  items.m_Items = {Swapping(1, 2, 0), Swapping(3, 4, 1), Swapping(5, 6, 1),
                   Swapping(7, 8, 0)};
  const Bytes expected = StoredItems({
      Object({Field("x", 4, Int32(1)), Field("y", 4, Int32(2))}),
      Object({Field("y", 4, Int32(4)), Field("x", 4, Int32(3))}),
      Object({Field("y", 4, Int32(6)), Field("x", 4, Int32(5))}),
      Object({Field("x", 4, Int32(7)), Field("y", 4, Int32(8))}),
  });
  EXPECT_EQ(SaveWith(items, true), expected);
  EXPECT_EQ(SaveWith(items, false), expected);
}

TEST(ArchiveRunTemplate, GradientRowsSaveAlikeOnBothRoads) {
  CVelMarisGradientTable table;
  for (int i = 0; i < 40; ++i) {
    CVelMarisGradientEntry entry;
    entry.Time() = 0.5f * static_cast<float>(i + 1);
    entry.PercentA() = 100 - i;
    entry.PercentB() = i;
    entry.Flow() = 0.1f * static_cast<float>(i % 7);
    entry.Event8() = i % 2;
    ASSERT_EQ(table.AddTableEntry(entry), i);
  }
  const Bytes general = SaveWith(table, false);
  EXPECT_EQ(SaveWith(table, true), general);

  // And load back alike.
  CVelMarisGradientTable loaded;
  velmaris::ArchiveRun run(general.data(), general.size(), 0, 0, nullptr);
  ASSERT_TRUE(run.Run(loaded)) << run.Error().ToString();
  EXPECT_EQ(SaveWith(loaded, false), general);
}

struct Outcome {
  bool m_Ok;
  PersistError m_Error;
  std::size_t m_Position;
  std::vector<Row> m_Rows;
};

Outcome LoadWith(const Bytes& bytes, bool templates) {
  Items<Row> rows;
  // Values the stored rows never hold: what a load leaves alone shows.
  rows.m_Items.assign(5, Row(-77, -7.5f, -777));
  velmaris::ArchiveRun run(bytes.data(), bytes.size(), 0, 0, nullptr);
  run.UseTemplates(templates);
  const bool ok = run.Run(rows);
  return {ok, run.Error(), run.Position(), rows.m_Items};
}

// Field bytes of a row, each a change away from the template's shape.
struct Refused {
  const char* m_What;
  std::vector<Bytes> m_Fields;
  bool m_Loads;
};

TEST(ArchiveRunTemplate, RowsOffTheTemplateLoadAsTheGeneralMatcherLoadsThem) {
  const Bytes a = Field("Row a", 4, Int32(41));
  const Bytes b = Field("Row\tb", 4, Float32(4.5f));
  const Bytes c = Field("Row c ", 4, Int32(43));
  const std::vector<Refused> cases = {
      {"the template's own shape", {a, b, c}, true},
      {"a renamed field", {a, Field("Row\tB", 4, Float32(4.5f)), c}, true},
      {"a name one byte longer", {a, b, Field("Row c  ", 4, Int32(43))}, true},
      {"a dropped field", {a, c}, true},
      {"an extra field", {a, b, c, Field("Row d", 4, Int32(44))}, true},
      {"an extra field first", {Field("Row d", 4, Int32(44)), a, b, c}, true},
      {"a reordered pair", {a, c, b}, true},
      {"a field twice", {a, b, Field("Row a", 4, Int32(45)), c}, true},
      {"a changed type code", {a, Field("Row\tb", -3, Float32(4.5f)), c},
       false},
      {"a changed length", {a, b, Field("Row c ", 4, Bytes(8, 0x11))}, false},
      {"an empty payload", {Field("Row a", 4, Bytes()), b, c}, false},
  };
  // Two rows build and confirm the layout, so that it is in use before the
  // loads below.
  ASSERT_TRUE(
      LoadWith(StoredItems({StoredRow(1, 1.5f, 3), StoredRow(4, 2.5f, 6)}), true)
          .m_Ok);
  for (const Refused& refused : cases) {
    SCOPED_TRACE(refused.m_What);
    // Rows of the template's shape around the one under test.
    const Bytes bytes = StoredItems({StoredRow(1, 1.5f, 3), StoredRow(4, 2.5f, 6),
                                     Object(refused.m_Fields),
                                     StoredRow(7, 3.5f, 9)});
    const Outcome general = LoadWith(bytes, false);
    Row::s_Tables = 0;
    const Outcome fast = LoadWith(bytes, true);
    // Only the row under test fills a table, and only when the layout
    // refuses it.
    EXPECT_EQ(Row::s_Tables, std::string(refused.m_What) ==
                                     "the template's own shape" ? 0 : 1);
    EXPECT_EQ(general.m_Ok, refused.m_Loads) << general.m_Error.ToString();
    EXPECT_EQ(fast.m_Ok, general.m_Ok);
    EXPECT_EQ(fast.m_Error.m_Kind, general.m_Error.m_Kind);
    EXPECT_EQ(fast.m_Error.m_Field, general.m_Error.m_Field);
    EXPECT_EQ(fast.m_Error.m_Offset, general.m_Error.m_Offset);
    EXPECT_EQ(fast.m_Error.m_Message, general.m_Error.m_Message);
    EXPECT_EQ(fast.m_Position, general.m_Position);
    ASSERT_EQ(fast.m_Rows.size(), general.m_Rows.size());
    for (std::size_t i = 0; i < general.m_Rows.size(); ++i) {
      EXPECT_TRUE(fast.m_Rows[i] == general.m_Rows[i]) << "row " << i;
    }
  }
}

// Damage in the bytes of a row that has the template's size: a bit flipped
// anywhere but in a value, or the input ending inside the row.
TEST(ArchiveRunTemplate, DamagedRowsLoadAsTheGeneralMatcherLoadsThem) {
  const Bytes row = StoredRow(41, 4.5f, 43);
  const Bytes before = StoredItems({StoredRow(1, 1.5f, 3), StoredRow(4, 2.5f, 6)});
  const Bytes whole = StoredItems({StoredRow(1, 1.5f, 3), StoredRow(4, 2.5f, 6),
                                   row, StoredRow(7, 3.5f, 9)});
  // The third row starts where the first two end.
  const std::size_t start = before.size();
  auto same = [](const Outcome& fast, const Outcome& general) {
    EXPECT_EQ(fast.m_Ok, general.m_Ok);
    EXPECT_EQ(fast.m_Error.ToString(), general.m_Error.ToString());
    ASSERT_EQ(fast.m_Rows.size(), general.m_Rows.size());
    for (std::size_t i = 0; i < general.m_Rows.size(); ++i) {
      EXPECT_TRUE(fast.m_Rows[i] == general.m_Rows[i]) << "row " << i;
    }
  };
  for (std::size_t at = start; at < start + row.size(); ++at) {
    for (unsigned char bit : {0x01, 0x80}) {
      SCOPED_TRACE("bit " + std::to_string(bit) + " of byte " +
                   std::to_string(at));
      Bytes damaged = whole;
      damaged[at] ^= bit;
      same(LoadWith(damaged, true), LoadWith(damaged, false));
    }
  }
  // The routine's payload, and so what the row may read, ends inside it.
  for (std::size_t cut = 0; cut < row.size(); ++cut) {
    SCOPED_TRACE("row cut after " + std::to_string(cut) + " bytes");
    const Bytes cut_short = StoredItems(
        {StoredRow(1, 1.5f, 3), StoredRow(4, 2.5f, 6),
         Bytes(row.begin(), row.begin() + static_cast<long>(cut))});
    const Outcome general = LoadWith(cut_short, false);
    EXPECT_FALSE(general.m_Ok);
    same(LoadWith(cut_short, true), general);
  }
}

Bytes StoredLabelled(const std::string& head, int value,
                     const std::string& tail) {
  return Object({Field("Head", -3, Text(head)), Field("Value", 4, Int32(value)),
                 Field("Tail", -3, Text(tail))});
}

struct LabelledOutcome {
  bool m_Ok;
  std::string m_Error;
  std::size_t m_Position;
  std::vector<Labelled> m_Items;
};

LabelledOutcome LoadLabelled(const Bytes& bytes, bool templates) {
  Items<Labelled> items;
  items.m_Items.assign(4, Labelled("old head", -9, "old tail"));
  velmaris::ArchiveRun run(bytes.data(), bytes.size(), 0, 0, nullptr);
  run.UseTemplates(templates);
  const bool ok = run.Run(items);
  return {ok, ok ? std::string() : run.Error().ToString(), run.Position(),
          items.m_Items};
}

// Every bit flip and every cut inside an object with texts loads as the
// general road loads it, once its layout is confirmed.
TEST(ArchiveRunTemplate, ObjectsWithTextsLoadAsTheGeneralMatcherLoadsThem) {
  const Bytes first = StoredLabelled("", 1, "a");
  const Bytes second = StoredLabelled("bb", 2, "");
  const Bytes row = StoredLabelled("head text", 41, "tail");
  ASSERT_TRUE(LoadLabelled(StoredItems({first, second}), true).m_Ok);
  ASSERT_TRUE(LoadLabelled(StoredItems({first, second}), true).m_Ok);
  const std::size_t start = StoredItems({first, second}).size();
  const Bytes whole = StoredItems({first, second, row, first});
  auto same = [](const LabelledOutcome& fast, const LabelledOutcome& general) {
    EXPECT_EQ(fast.m_Ok, general.m_Ok);
    EXPECT_EQ(fast.m_Error, general.m_Error);
    EXPECT_EQ(fast.m_Position, general.m_Position);
    EXPECT_TRUE(fast.m_Items == general.m_Items);
  };
  same(LoadLabelled(whole, true), LoadLabelled(whole, false));
  EXPECT_TRUE(LoadLabelled(whole, true).m_Items[2] ==
              Labelled("head text", 41, "tail"));
  for (std::size_t at = start; at < start + row.size(); ++at) {
    for (unsigned char bit : {0x01, 0x80}) {
      SCOPED_TRACE("bit " + std::to_string(bit) + " of byte " +
                   std::to_string(at));
      Bytes damaged = whole;
      damaged[at] ^= bit;
      same(LoadLabelled(damaged, true), LoadLabelled(damaged, false));
    }
  }
  for (std::size_t cut = 0; cut < row.size(); ++cut) {
    SCOPED_TRACE("row cut after " + std::to_string(cut) + " bytes");
    const Bytes cut_short = StoredItems(
        {first, second, Bytes(row.begin(), row.begin() + static_cast<long>(cut))});
    const LabelledOutcome general = LoadLabelled(cut_short, false);
    EXPECT_FALSE(general.m_Ok);
    same(LoadLabelled(cut_short, true), general);
  }
}

TEST(ArchiveRunTemplate, TextsSaveAsTheGeneralRoadSavesThem) {
  Items<Labelled> items;
  items.m_Items = {Labelled("", 0, ""), Labelled("x", -1, std::string(300, 'y')),
                   Labelled(std::string("a\0b", 3), 7, "z")};
  const Bytes expected = StoredItems(
      {StoredLabelled("", 0, ""), StoredLabelled("x", -1, std::string(300, 'y')),
       StoredLabelled(std::string("a\0b", 3), 7, "z")});
  EXPECT_EQ(SaveWith(items, false), expected);
  EXPECT_EQ(SaveWith(items, true), expected);
  EXPECT_EQ(SaveWith(items, true), expected);
}

// The second run's table differs from the first run's: the layout built
// from the first is refused for good, and every later run saves by the
// general road.
TEST(ArchiveRunTemplate, ALayoutThatChangesBetweenRunsIsRefused) {
  Reordered object;
  const Bytes plain = Object({Field("Name", -3, Text("n")),
                              Field("Count", 4, Int32(3))});
  const Bytes swapped = Object({Field("Count", 4, Int32(3)),
                                Field("Name", -3, Text("n"))});
  EXPECT_EQ(SaveWith(object, true), plain);
  object.m_Swapped = true;
  EXPECT_EQ(SaveWith(object, true), swapped);
  object.m_Swapped = false;
  EXPECT_EQ(SaveWith(object, true), plain);
  object.m_Swapped = true;
  EXPECT_EQ(SaveWith(object, true), swapped);
}

}  // namespace
