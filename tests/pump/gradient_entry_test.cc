/*
 * Checks one gradient entry on its own: defaults, copying, comparison, text, the field table, and
 * saving and loading through a buffer and a file. Where every bit counts, members are compared
 * through Row, because == on floats cannot tell -0 from 0 and never matches a NaN. The tests of
 * damage and failure save a good entry first, then require that a failed load leaves the target as
 * it was, and a failed save the old file.
 */
#include "pump/gradient_entry.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistence/persistent_field.h"
#include "tests/pump/gradient_test_support.h"
#include "tests/support/faulty_file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stored_leaf_driver.h"

namespace {

using component_test::ExpectEveryStoredValueSeen;
using component_test::ExpectFieldTable;
using component_test::LoadFromBuffer;
using component_test::LoadFromFile;
using test_support::ReadBytes;
using component_test::SaveToBuffer;
using component_test::SaveToFile;
using test_support::ScratchFolder;
using test_support::WriteBytes;
using gradient_test::Bits;
using gradient_test::Entry;
using gradient_test::Row;
using gradient_test::RowBits;

TEST(GradientEntryTest, DefaultsAndReset) {
  CVelMarisGradientEntry fresh;
  const RowBits defaults = {
      Bits(0.0f), 100, 0, 0, 0, Bits(0.3f), Bits(0.3f), 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Row(fresh), defaults);

  CVelMarisGradientEntry edited = Entry(-2.5f, 9);
  edited.CommonConstruct();
  EXPECT_EQ(Row(edited), defaults);

  CVelMarisGradientEntry copy(fresh);
  CVelMarisGradientEntry second;
  EXPECT_EQ(copy == fresh, 1);
  EXPECT_EQ(copy != fresh, 0);
  EXPECT_EQ(second == fresh, 1);
}

TEST(GradientEntryTest, CopiesCarryEveryMemberBitForBit) {
  // The time of -0 and the NaN flow are values that a float comparison gets wrong, so the copies
  // below are judged by their bits.
  CVelMarisGradientEntry source = Entry(-0.0f, 5);
  source.Flow() = std::numeric_limits<float>::quiet_NaN();
  CVelMarisGradientEntry constructed(source);
  EXPECT_EQ(Row(constructed), Row(source));
  CVelMarisGradientEntry assigned;
  assigned = source;
  EXPECT_EQ(Row(assigned), Row(source));
  const CVelMarisGradientEntry& same = assigned;
  assigned = same;  // self-assignment keeps the values
  EXPECT_EQ(Row(assigned), Row(source));
}

TEST(GradientEntryTest, EachMemberTakesPartInComparison) {
  const float time = 1.5f;
  // Each stored value by its last bit or by one.
  ExpectEveryStoredValueSeen(Entry(time, 2));

  CVelMarisGradientEntry zero;
  CVelMarisGradientEntry negative_zero;
  negative_zero.Time() = -0.0f;
  // The two times differ in their sign bit, but == compares values, so an entry at -0 equals one
  // at 0.
  EXPECT_EQ(zero == negative_zero, 1);
  EXPECT_EQ(zero != negative_zero, 0);

  // A time that is not a number equals nothing, not even itself.
  CVelMarisGradientEntry nan = Entry(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan == nan, 0);
  EXPECT_EQ(nan != nan, 1);
}

TEST(GradientEntryTest, TextFormatters) {
  struct Case {
    float time;
    int percent;
    float flow;
    const char* time_text;
    const char* percent_text;
    const char* flow_text;
  };
  // The time is padded to five characters, so 0 gets a leading space, while 123.46 runs longer and
  // is not cut. 1.25 is exact in binary, a tie that goes to the even digit, 1.2; 0.05f lies just
  // above 0.05 and becomes 0.1. A percentage of -5 is printed as it is, without clamping.
  const std::vector<Case> cases = {
      {0.0f, 100, 0.3f, " 0.00", "100.0", "0.3"},
      {12.5f, 0, 1.25f, "12.50", "0.0", "1.2"},
      {123.456f, -5, 2.0f, "123.46", "-5.0", "2.0"},
      {-1.0f, 7, 0.05f, "-1.00", "7.0", "0.1"},
  };
  for (const Case& c : cases) {
    CVelMarisGradientEntry e;
    e.Time() = c.time;
    e.PercentA() = c.percent;
    e.PercentB() = c.percent;
    e.PercentC() = c.percent;
    e.PercentD() = c.percent;
    e.Flow() = c.flow;
    const RowBits before = Row(e);
    EXPECT_EQ(e.GetTimeString(), c.time_text) << c.time;
    EXPECT_EQ(e.GetAString(), c.percent_text);
    EXPECT_EQ(e.GetBString(), c.percent_text);
    EXPECT_EQ(e.GetCString(), c.percent_text);
    EXPECT_EQ(e.GetDString(), c.percent_text);
    EXPECT_EQ(e.GetFlowString(), c.flow_text) << c.flow;
    EXPECT_EQ(Row(e), before);
  }
}

TEST(GradientEntryTest, AccessorsAreTheMembers) {
  CVelMarisGradientEntry e;
  e.PercentB() = 30;
  EXPECT_EQ(e.GetBString(), "30.0");
  // Setting B to 30 leaves A at 100: the entry does not balance its shares, which is up to whoever
  // fills it.
  EXPECT_EQ(e.PercentA(), 100);
  EXPECT_EQ(e.GetAString(), "100.0");
  // Each accessor hands out the same member every time.
  EXPECT_EQ(&e.Time(), &e.Time());
  // Both flows start at 0.3, so only their addresses show that they are two members.
  EXPECT_NE(static_cast<void*>(&e.Flow()),
            static_cast<void*>(&e.LoadingFlow()));
}

TEST(GradientEntryTest, FieldTableIsTheStoredLayout) {
  CVelMarisGradientEntry e;
  // Starts with 20 used fields, more than the 13 an entry has, so Fields must replace the list and
  // neither add to it nor leave a tail.
  PersistentFieldList stale(20);
  for (auto& field : stale) field("stale", nullptr, -3);
  // The names are the keys written to the file, so the tabs and the double space before Loading
  // Flow are part of the format: tidying a name would change the stored bytes.
  ExpectFieldTable(e, stale,
                   {
                       {"Gradient Time", &e.Time(), 4},
                       {"Gradient\tA", &e.PercentA(), 4},
                       {"Gradient\tB", &e.PercentB(), 4},
                       {"Gradient\tC", &e.PercentC(), 4},
                       {"Gradient\tD", &e.PercentD(), 4},
                       {"Gradient Flow", &e.Flow(), 4},
                       {"Gradient  Loading Flow", &e.LoadingFlow(), 4},
                       {"Gradient\tEventA", &e.EventA(), 4},
                       {"Gradient\tEventB", &e.EventB(), 4},
                       {"Gradient\tEvent3", &e.Event3(), 4},
                       {"Gradient\tEvent6", &e.Event6(), 4},
                       {"Gradient\tEvent7", &e.Event7(), 4},
                       {"Gradient\tEvent8", &e.Event8(), 4},
                   });
}

TEST(GradientEntryTest, StoredAndLoadedThroughBufferAndFile) {
  ScratchFolder folder;
  const auto path = folder.File("entry.vmm");
  CVelMarisGradientEntry source = Entry(-0.0f, 3);
  // One float step above the default 0.3, a difference that storing the value as rounded text
  // would lose.
  source.Flow() = std::nextafter(0.3f, 1.0f);
  source.Event8() = std::numeric_limits<int>::min();
  ASSERT_GT(SaveToFile(source, path), 0) << source.LastError().ToString();

  // The target starts with other values, so a member that the load skips shows up as a difference.
  CVelMarisGradientEntry from_file = Entry(7.0f, 11);
  ASSERT_GT(LoadFromFile(from_file, path), 0)
      << from_file.LastError().ToString();
  EXPECT_EQ(Row(from_file), Row(source));

  CVelMarisGradientEntry from_buffer = Entry(8.0f, 12);
  ASSERT_EQ(LoadFromBuffer(SaveToBuffer(source), from_buffer), 1);
  EXPECT_EQ(Row(from_buffer), Row(source));

  // The stored keys, each with its length in front, byte for byte.
  const std::string bytes = ReadBytes(path);
  PersistentFieldList fields;
  EHResult (*handler)(PersistError&, PersistentObject*) = nullptr;
  source.Fields(fields, handler);
  for (const auto& field : fields) {
    const std::string& name = field.Name();
    std::string keyed;
    // The length is two bytes, low byte first: the 13 characters of "Gradient Time" are preceded
    // by 13 and 0.
    keyed += static_cast<char>(name.size() & 0xFF);
    keyed += static_cast<char>(name.size() >> 8);
    keyed += name;
    EXPECT_NE(bytes.find(keyed), std::string::npos) << name;
  }
}

TEST(GradientEntryTest, DamagedFileFailsAndChangesNothing) {
  ScratchFolder folder;
  const auto good = folder.File("entry.vmm");
  const auto damaged = folder.File("damaged.vmm");
  CVelMarisGradientEntry source = Entry(4.0f, 2);
  ASSERT_GT(SaveToFile(source, good), 0);
  const std::string bytes = ReadBytes(good);
  ASSERT_GT(bytes.size(), 100u);

  CVelMarisGradientEntry untouched = Entry(9.0f, 6);
  const RowBits untouched_members = Row(untouched);
  auto expect_rejected = [&](const std::string& what) {
    CVelMarisGradientEntry target = untouched;
    EXPECT_LE(LoadFromFile(target, damaged), 0) << what;
    EXPECT_EQ(Row(target), untouched_members) << what;
  };
  // From the empty file up to one byte short; the full length is left out because it must load.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    WriteBytes(damaged, bytes.substr(0, length));
    expect_rejected("truncated to " + std::to_string(length));
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    // Flipping one bit changes the byte whatever it held: G, 0x47, becomes W, 0x57. No position is
    // exempt, names and numbers included.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    WriteBytes(damaged, flipped);
    expect_rejected("byte flipped at " + std::to_string(at));
  }
}

TEST(GradientEntryTest, FailedSaveLeavesTheOldFile) {
  ScratchFolder folder;
  const auto path = folder.File("entry.vmm");
  CVelMarisGradientEntry old_entry = Entry(1.0f, 1);
  CVelMarisGradientEntry new_entry = Entry(2.0f, 2);
  // The new entry is saved first only to learn its bytes; the old one goes last, so the file holds
  // it when the failures begin.
  ASSERT_GT(SaveToFile(new_entry, path), 0);
  const std::string new_bytes = ReadBytes(path);
  ASSERT_GT(SaveToFile(old_entry, path), 0);
  const std::string old_bytes = ReadBytes(path);

  // Each file-system call of a save over the old file made to fail in turn:
  // the save either fails and the old file stands, or it went through.
  auto io = std::make_shared<FaultyFileIo>();
  ScopedFileIo installed(io);
  // A save over an existing file with no failure armed counts the calls, which sets how far the
  // loop below has to go.
  ASSERT_GT(SaveToFile(old_entry, path), 0);
  const int calls = io->TotalCalls();
  ASSERT_GT(calls, 0);
  int failed = 0;
  for (int n = 1; n <= calls; ++n) {
    io->Reset();
    io->FailNthCall(n);
    const int result = SaveToFile(new_entry, path);
    EXPECT_EQ(ReadBytes(path), result > 0 ? new_bytes : old_bytes)
        << io->Describe(n);
    EXPECT_EQ(io->OpenHandles(), 0u) << io->Describe(n);
    if (result <= 0) ++failed;
    // Disarms the failure before the old file is put back, or that save could fail too and the
    // next round would start from the wrong bytes.
    io->Reset();
    ASSERT_GT(SaveToFile(old_entry, path), 0);
  }
  EXPECT_GT(failed, 0);

  // A folder that vanished between opening and saving. Windows refuses to
  // remove a folder while the save's temporary in it is open, so there the
  // folder cannot vanish and the save simply goes through.
  const std::filesystem::path gone = std::filesystem::u8path(folder.File("gone"));
  std::filesystem::create_directories(gone);
  {
    // The inner scope ends the file's life before the last remove_all, which on Windows an open
    // temporary would block.
    SecureFile file;
    const auto target = gone / "entry.vmm";
    ASSERT_NE(
        file.Open(target.string().c_str(), SecureFile::kOpenWrite, nullptr), 0);
    // Taking an error_code keeps a refused removal from throwing; the save is expected to fail
    // only when the folder is really gone.
    std::error_code refused;
    std::filesystem::remove_all(gone, refused);
    if (!refused) {
      EXPECT_LE(new_entry.Archive(&file, kModeSave), 0);
    }
  }
  std::filesystem::remove_all(gone);
  EXPECT_FALSE(std::filesystem::exists(gone / "entry.vmm"));
  EXPECT_EQ(ReadBytes(path), old_bytes);
}

}  // namespace
