/*
 * Checks the audit trail kept for a method file, using real files in a scratch folder. A helper
 * builds a trail by saving a method, starting its trail and making run-time edits, each of which
 * loads the method, records the change and then replaces the file. The tests then alter the trail,
 * the method or both and look at the verdict: its status, the line it names and the words of its
 * reason. They also check when an edit is refused, and how the chain goes on after a forced edit
 * or one that was recorded but never saved.
 */
#include "audit/audit_trail.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audit/fingerprint.h"
#include "method/velmaris_method.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

using velmaris::AuditRecord;
using velmaris::AuditRefusal;
using velmaris::AuditRequest;
using velmaris::AuditedEdit;
using velmaris::TrailVerdict;

AuditRequest Request(const std::string& reason, bool force = false) {
  AuditRequest request;
  request.m_Program = "audit test";
  request.m_Command = "set";
  request.m_Reason = reason;
  request.m_Force = force;
  return request;
}

std::string Fingerprint(const std::string& path) {
  std::string fingerprint;
  std::string error;
  EXPECT_TRUE(velmaris::FileFingerprint(path, &fingerprint, &error)) << error;
  return fingerprint;
}

// One audited edit of the run time, as a face makes it: load, record,
// replace.
void EditRunTime(const std::string& path, float run_time, const AuditRequest& request) {
  CVelMarisMethod before;
  ASSERT_EQ(before.GetMethodFromDiskFile(path.c_str()), 1);
  // The fingerprint is taken while the file still holds the old method. A refusal is thrown from
  // this constructor, before anything is saved.
  AuditedEdit edit(path, Fingerprint(path), request);
  CVelMarisMethod after = before;
  CVelMarisInitialConditions pump;
  after.GetInitialCons(pump);
  pump.m_RunTime = run_time;
  after.SetInitialCons(pump);
  // Record goes before the save: if the save never comes, the trail still tells of the edit, a
  // state that a later test builds on purpose.
  edit.Record(before, after);
  ASSERT_EQ(after.PutMethodToDiskFile(path.c_str()), 1);
}

class AuditTrailTest : public ::testing::Test {
 protected:
  // A method with a trail of `records` records: the start and one run-time
  // change each after it.
  std::string MakeTrail(std::size_t records) {
    const std::string path = m_Folder.File("m.vmm");
    CVelMarisMethod method = sample_methods::Edited(5);
    EXPECT_EQ(method.PutMethodToDiskFile(path.c_str()), 1);
    velmaris::StartAuditTrail(path, Request("validated method"));
    for (std::size_t i = 1; i < records; ++i) {
      // Gives 31.0, 32.0 and so on. No value equals the one before it or the starting 42.75, so
      // each edit is a real change.
      EditRunTime(path, 30.0f + static_cast<float>(i), Request("change " + std::to_string(i)));
    }
    return path;
  }

  TrailVerdict Verify(const std::string& path, const std::string& head = "") {
    return velmaris::VerifyAuditTrail(path, head);
  }

  test_support::ScratchFolder m_Folder;
};

TEST_F(AuditTrailTest, AWholeTrailVerifiesAndRecordsEachChange) {
  const std::string path = MakeTrail(3);
  const TrailVerdict verdict = Verify(path);
  EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kWhole) << verdict.m_Reason;
  EXPECT_EQ(verdict.m_Records, 3u);
  EXPECT_EQ(verdict.m_Fingerprint, Fingerprint(path));
  EXPECT_EQ(Verify(path, verdict.m_Head).m_Status, TrailVerdict::Status::kWhole);
  EXPECT_EQ(Verify(path, velmaris::FingerprintHex(verdict.m_Head)).m_Status,
            TrailVerdict::Status::kWhole);

  const velmaris::TrailReading reading =
      velmaris::ReadAuditTrail(velmaris::AuditTrailPath(path));
  ASSERT_EQ(reading.m_Records.size(), 3u);
  EXPECT_EQ(reading.m_Records[0].m_Event, "start");
  EXPECT_EQ(reading.m_Records[0].m_Reason, "validated method");
  const AuditRecord& second = reading.m_Records[1];
  EXPECT_EQ(second.m_Seq, 2u);
  EXPECT_EQ(second.m_Event, "edit");
  EXPECT_EQ(second.m_Before, reading.m_Records[0].m_After);
  ASSERT_EQ(second.m_Changes.size(), 1u);
  EXPECT_EQ(second.m_Changes[0].m_Path, "VelMarisPumpInitialConditions/RunTime");
  EXPECT_EQ(second.m_Changes[0].m_Old, std::string("42.75"));
  EXPECT_EQ(second.m_Changes[0].m_New, std::string("31.0"));
  EXPECT_FALSE(second.m_User.empty());
  EXPECT_FALSE(second.m_Host.empty());
  EXPECT_EQ(second.m_Time.size(), 24u);
}

TEST_F(AuditTrailTest, TheHeadCatchesATrailCutBackWithItsMethod) {
  const std::string path = MakeTrail(3);
  const std::string head = Verify(path).m_Head;
  // The trail and the method as they were one edit earlier: whole by
  // themselves, caught only by the head kept elsewhere.
  const std::string trail = velmaris::AuditTrailPath(path);
  std::string bytes = test_support::ReadBytes(trail);
  // The search starts before the final line feed and so finds the one that ends the previous
  // record. With three records of 10 bytes each, it starts at 28, finds 19 and erases from 20,
  // leaving two records.
  bytes.erase(bytes.rfind('\n', bytes.size() - 2) + 1);
  ASSERT_TRUE(test_support::WriteBytes(trail, bytes));
  CVelMarisMethod method;
  ASSERT_EQ(method.GetMethodFromDiskFile(path.c_str()), 1);
  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  // The second record set the run time to 31.0, so the saved file again matches the last record
  // that is left.
  pump.m_RunTime = 31.0f;
  method.SetInitialCons(pump);
  ASSERT_EQ(method.PutMethodToDiskFile(path.c_str()), 1);
  EXPECT_EQ(Verify(path).m_Status, TrailVerdict::Status::kWhole);
  const TrailVerdict verdict = Verify(path, head);
  EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kBroken);
  EXPECT_NE(verdict.m_Reason.find("is not the expected"), std::string::npos)
      << verdict.m_Reason;
}

// In a trail of 20 records, every one of a spread of single-byte changes,
// every record deleted, duplicated and swapped with the next, and the trail
// cut at every record boundary: verify fails for each and names the record.
TEST_F(AuditTrailTest, EveryTamperingIsFoundAndNamed) {
  const std::string path = MakeTrail(20);
  const std::string trail = velmaris::AuditTrailPath(path);
  const std::string original = test_support::ReadBytes(trail);
  ASSERT_EQ(Verify(path).m_Status, TrailVerdict::Status::kWhole);
  // Holds the start of each record and, last, the end of the file, since the trail ends in a line
  // feed: 20 records give 21 entries.
  std::vector<std::size_t> starts{0};
  for (std::size_t at = 0; (at = original.find('\n', at)) != std::string::npos; ++at) {
    starts.push_back(at + 1);
  }
  ASSERT_EQ(starts.size(), 21u);
  // Maps a byte offset to a record number counted from 1. A record's own line feed still belongs
  // to it; the offset starts[1] is the first that gives 2.
  auto record_at = [&](std::size_t offset) {
    std::size_t record = 1;
    while (record < 20 && starts[record] <= offset) ++record;
    return record;
  };
  auto expect_broken = [&](const std::string& bytes, std::size_t named,
                           const std::string& what) {
    ASSERT_TRUE(test_support::WriteBytes(trail, bytes));
    const TrailVerdict verdict = Verify(path);
    EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kBroken) << what;
    if (named != 0) {
      EXPECT_EQ(verdict.m_Line, named) << what << ": " << verdict.m_Reason;
    }
  };

  // At least 2 000 offsets, spread evenly over the whole trail (every
  // record's bytes, its hash and line feed included), each byte changed by
  // a flip of its low bit and by a flip of its high bit.
  const std::size_t step = original.size() / 2000 > 0 ? original.size() / 2000 : 1;
  std::size_t changed = 0;
  // The step is rounded down, so a long enough trail gives no fewer than 2000 offsets: 7000 bytes
  // give step 3, 2334 offsets and 4668 changes.
  for (std::size_t offset = 0; offset < original.size(); offset += step) {
    for (unsigned char flip : {0x01, 0x80}) {
      std::string bytes = original;
      // One flipped bit always changes the byte. A line feed becomes another character, which
      // joins its record to the next one, and the first of the two is named.
      bytes[offset] = static_cast<char>(bytes[offset] ^ flip);
      expect_broken(bytes, record_at(offset),
                    "byte " + std::to_string(offset) + " ^ " + std::to_string(flip));
      ++changed;
    }
  }
  EXPECT_GE(changed, 4000u);

  for (std::size_t record = 1; record <= 20; ++record) {
    const std::string line =
        original.substr(starts[record - 1], starts[record] - starts[record - 1]);
    std::string deleted = original;
    deleted.erase(starts[record - 1], line.size());
    // The last record deleted leaves a whole shorter chain: the file is then
    // what tells.
    expect_broken(deleted, record == 20 ? 0 : record,
                  "record " + std::to_string(record) + " deleted");
    std::string duplicated = original;
    // The copy lands directly after its original, so the line that breaks the chain is record + 1;
    // for record 20 the copy goes at the end of the file.
    duplicated.insert(starts[record], line);
    expect_broken(duplicated, record + 1, "record " + std::to_string(record) + " twice");
    if (record < 20) {
      const std::string next = original.substr(starts[record], starts[record + 1] - starts[record]);
      std::string swapped = original;
      swapped.replace(starts[record - 1], line.size() + next.size(), next + line);
      expect_broken(swapped, record, "records " + std::to_string(record) + " and next swapped");
    }
  }
  // Cutting at a boundary leaves an intact shorter chain, so only the method file, now ahead of
  // the last record, gives it away. With nothing kept there is no record to compare with, and the
  // reason is not checked.
  for (std::size_t kept = 0; kept < 20; ++kept) {
    ASSERT_TRUE(test_support::WriteBytes(trail, original.substr(0, starts[kept])));
    const TrailVerdict verdict = Verify(path);
    EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kBroken) << kept << " records kept";
    if (kept > 0) {
      EXPECT_NE(verdict.m_Reason.find("changed outside its audit trail"), std::string::npos)
          << verdict.m_Reason;
    }
  }
  ASSERT_TRUE(test_support::WriteBytes(trail, original));
  EXPECT_EQ(Verify(path).m_Status, TrailVerdict::Status::kWhole);
}

TEST_F(AuditTrailTest, BadTrailsFailClearlyAndRefuseEdits) {
  const std::string path = MakeTrail(2);
  const std::string trail = velmaris::AuditTrailPath(path);
  const std::string original = test_support::ReadBytes(trail);
  struct Case {
    const char* m_Name;
    std::string m_Bytes;
    std::size_t m_Line;
    const char* m_Says;
  };
  std::string binary(300, '\0');
  // Multiples of 7 cut to a byte pass through every byte value within 256 steps, so the data
  // includes zero bytes and line feeds; the first line feed is at index 38.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  const std::string second = original.substr(original.find('\n') + 1);
  std::string by_hand = second;
  by_hand.replace(by_hand.find("\"seq\":2"), 7, "\"seq\":3");
  std::string made_up = original;
  // Counting back over the line feed, brace and quote reaches the last digit of the last hash; the
  // line below gives it a different digit in either case.
  char& digit = made_up[made_up.size() - 4];
  digit = digit == '0' ? '1' : '0';
  const Case cases[] = {
      {"empty", "", 1, "no record"},
      {"not JSON Lines", "hello\n", 1, "not a record"},
      {"binary", binary + "\n", 1, "not a record"},
      {"cut short", original.substr(0, original.size() - 1), 2, "cut short"},
      {"too long", original + std::string(AuditRecord::kMaxLineBytes, 'x') + "\n", 3,
       "longer than any record"},
      {"spaces", original.substr(0, 1) + " " + original.substr(1), 1, "not a record"},
      {"appended by hand", original + by_hand, 3, "is not the previous record's"},
      {"a hash made up", made_up, 2,
       "hash does not match"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(test_support::WriteBytes(trail, c.m_Bytes));
    const TrailVerdict verdict = Verify(path);
    EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kBroken) << c.m_Name;
    EXPECT_EQ(verdict.m_Line, c.m_Line) << c.m_Name << ": " << verdict.m_Reason;
    EXPECT_NE(verdict.m_Reason.find(c.m_Says), std::string::npos)
        << c.m_Name << ": " << verdict.m_Reason;
    const std::string before = test_support::ReadBytes(path);
    try {
      AuditedEdit edit(path, Fingerprint(path), Request("x"));
      ADD_FAILURE() << c.m_Name << ": an edit went on";
    } catch (const AuditRefusal& refusal) {
      EXPECT_EQ(refusal.Status(), 3) << c.m_Name;
      EXPECT_NE(std::string(refusal.what()).find("cannot extend"), std::string::npos);
    }
    EXPECT_EQ(test_support::ReadBytes(path), before);
  }

  // A trail of another method: the file is not its last state.
  ASSERT_TRUE(test_support::WriteBytes(trail, original));
  const std::string other = m_Folder.File("other.vmm");
  CVelMarisMethod method;
  ASSERT_EQ(method.PutMethodToDiskFile(other.c_str()), 1);
  ASSERT_TRUE(test_support::WriteBytes(velmaris::AuditTrailPath(other), original));
  const TrailVerdict verdict = Verify(other);
  EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kBroken);
  EXPECT_NE(verdict.m_Reason.find("changed outside its audit trail: fingerprint "),
            std::string::npos)
      << verdict.m_Reason;
}

TEST_F(AuditTrailTest, ReasonsChangesOutsideAndAnEditThatDidNotArrive) {
  const std::string path = MakeTrail(2);
  AuditRequest required = Request("");
  required.m_MinReasonCharacters = 10;
  try {
    AuditedEdit edit(path, Fingerprint(path), required);
    ADD_FAILURE() << "an edit without a reason went on";
  } catch (const AuditRefusal& refusal) {
    EXPECT_EQ(refusal.Status(), 2);
  }
  // Nine characters with its blanks and five without: below ten either way.
  required.m_Reason = "  short  ";
  EXPECT_THROW(AuditedEdit(path, Fingerprint(path), required), AuditRefusal);
  required.m_Reason = "r\xC3\xA9vision 4.2";  // 12 characters, 13 bytes
  // This edit is dropped without a call to Record; the count of three records further down shows
  // that it left nothing in the trail.
  EXPECT_NO_THROW(AuditedEdit(path, Fingerprint(path), required));

  // Changed outside the trail: refused, then forced with a reason.
  CVelMarisMethod method;
  ASSERT_EQ(method.GetMethodFromDiskFile(path.c_str()), 1);
  CVelMarisInitialConditions pump;
  method.GetInitialCons(pump);
  pump.m_FlowRate = 0.5f;
  method.SetInitialCons(pump);
  ASSERT_EQ(method.PutMethodToDiskFile(path.c_str()), 1);
  try {
    AuditedEdit edit(path, Fingerprint(path), Request("x"));
    ADD_FAILURE() << "an edit over a change outside the trail went on";
  } catch (const AuditRefusal& refusal) {
    EXPECT_EQ(refusal.Status(), 3);
    EXPECT_NE(std::string(refusal.what()).find("changed outside its audit trail"),
              std::string::npos);
  }
  // Force alone is not enough: without a reason the edit is still refused.
  EXPECT_THROW(AuditedEdit(path, Fingerprint(path), Request("", true)), AuditRefusal);
  const std::string outside = Fingerprint(path);
  EditRunTime(path, 50.0f, Request("found changed; checked", true));
  EXPECT_EQ(Verify(path).m_Status, TrailVerdict::Status::kWhole) << Verify(path).m_Reason;
  velmaris::TrailReading reading = velmaris::ReadAuditTrail(velmaris::AuditTrailPath(path));
  ASSERT_EQ(reading.m_Records.size(), 3u);
  EXPECT_EQ(reading.m_Records[2].m_Event, "outside");
  // The record keeps both states: m_Before is the file as it was found, m_Recorded the state that
  // the trail last knew.
  EXPECT_EQ(reading.m_Records[2].m_Before, outside);
  EXPECT_EQ(reading.m_Records[2].m_Recorded, reading.m_Records[1].m_After);

  // A record appended, the replace never made (a save killed between).
  const std::string unchanged = test_support::ReadBytes(path);
  {
    CVelMarisMethod before;
    ASSERT_EQ(before.GetMethodFromDiskFile(path.c_str()), 1);
    AuditedEdit edit(path, Fingerprint(path), Request("lost"));
    CVelMarisMethod after = before;
    after.GetInitialCons(pump);
    pump.m_RunTime = 60.0f;
    after.SetInitialCons(pump);
    // The block ends without a save, which leaves the trail one record ahead of the file.
    edit.Record(before, after);
  }
  EXPECT_EQ(test_support::ReadBytes(path), unchanged);
  TrailVerdict verdict = Verify(path);
  EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kBroken);
  EXPECT_NE(verdict.m_Reason.find("the last recorded edit did not reach the file"),
            std::string::npos)
      << verdict.m_Reason;
  // The next edit goes on from the file as it is and says so.
  EditRunTime(path, 61.0f, Request("again"));
  verdict = Verify(path);
  EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kWhole) << verdict.m_Reason;
  reading = velmaris::ReadAuditTrail(velmaris::AuditTrailPath(path));
  // Two records from the start, then the outside, lost and resumed edits make five. The lost edit
  // never reached the file, so the resumed one starts from the same state.
  ASSERT_EQ(reading.m_Records.size(), 5u);
  EXPECT_EQ(reading.m_Records[4].m_Event, "resume");
  EXPECT_EQ(reading.m_Records[4].m_Before, reading.m_Records[3].m_Before);
}

TEST_F(AuditTrailTest, AStartIsRefusedOverAnExistingTrail) {
  const std::string path = MakeTrail(1);
  EXPECT_THROW(velmaris::StartAuditTrail(path, Request("")), AuditRefusal);
  const std::string plain = m_Folder.File("plain.vmm");
  CVelMarisMethod method;
  ASSERT_EQ(method.PutMethodToDiskFile(plain.c_str()), 1);
  const TrailVerdict verdict = Verify(plain);
  EXPECT_EQ(verdict.m_Status, TrailVerdict::Status::kBroken);
  EXPECT_EQ(verdict.m_Reason, "has no audit trail");
  // A method with no trail can be edited without a reason: the constructor does not throw, and the
  // edit is inactive.
  AuditedEdit edit(plain, Fingerprint(plain), Request(""));
  EXPECT_FALSE(edit.Active());
}

}  // namespace
