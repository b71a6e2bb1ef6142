/*
 * Reads, checks and extends the hash-chained log beside a method file. ReadAuditTrail takes it
 * line by line and stops at the first record ChainFault rejects; verifying, editing and starting a
 * trail each begin with that reading. An edit goes in two steps: the AuditedEdit constructor
 * refuses it or settles which event it is, then Record builds, hashes and appends the record. The
 * new hash continues from the last record read, so nothing else may append between the two steps.
 * Reading and verifying report through a status, while the editing side throws AuditRefusal.
 */
#include "audit/audit_trail.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "audit/fingerprint.h"
#include "audit/method_changes.h"
#include "audit/system_identity.h"
#include "host/configuration/configuration_values.h"
#include "host/configuration/registry.h"
#include "host/persistence/file_io.h"
#include "host/persistence/secure_file.h"
#include "host/text/cp1252.h"

namespace velmaris {

namespace {

// Bounds the retries of an interrupted file call, so that a call interrupted without end cannot
// hang the program.
constexpr int kMaxStalls = 100;

// Checks the shape, not the ranges of month or hour. Equal length and fixed separators are what
// make the text comparison of two times in ChainFault meaningful.
bool IsRecordTime(const std::string& time) {
  static const char kForm[] = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (time.size() != sizeof kForm - 1) return false;
  for (std::size_t i = 0; i < time.size(); ++i) {
    if (kForm[i] == 'd' ? (time[i] < '0' || time[i] > '9') : time[i] != kForm[i]) {
      return false;
    }
  }
  return true;
}

// The whole trail; false with `*reason` when it cannot be read, true with
// `*missing` when there is none.
bool ReadWhole(const std::string& path, std::string* bytes, bool* missing,
               std::string* reason) {
  std::shared_ptr<FileIo> io = CurrentFileIo();
  FileHandle handle = kInvalidFileHandle;
  *missing = false;
  IoResult result;
  // The first try has stalls at 0, so an open is tried at most 101 times before the interruption
  // is reported as the failure.
  for (int stalls = 0;; ++stalls) {
    result = io->OpenRead(path, &handle);
    if (result.m_Code != IoResult::Code::kInterrupted || stalls >= kMaxStalls) break;
  }
  if (result.m_Code == IoResult::Code::kNotFound) {
    *missing = true;
    return true;
  }
  if (!result.Ok()) {
    *reason = result.m_Message.empty() ? "cannot be opened" : result.m_Message;
    return false;
  }
  std::uint64_t size = 0;
  result = io->Size(handle, &size);
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  if (!result.Ok() || size > SecureFile::kMaxFileBytes) {
    (void)io->Close(handle);
    *reason = result.Ok() ? "is larger than any trail can be" : result.m_Message;
    return false;
  }
  bytes->assign(static_cast<std::size_t>(size), '\0');
  std::size_t have = 0;
  // Reads may return less than asked, so each one continues at `have`. The stall count runs over
  // the whole read and is not reset by progress.
  for (int stalls = 0; have < bytes->size();) {
    std::size_t got = 0;
    result = io->Read(handle, &(*bytes)[have], bytes->size() - have, &got);
    if (result.m_Code == IoResult::Code::kInterrupted && ++stalls < kMaxStalls) continue;
    if (!result.Ok()) break;
    if (got == 0) {
      // Shorter than it said: a trail cut while it was read.
      bytes->resize(have);
      break;
    }
    have += got;
  }
  (void)io->Close(handle);
  if (!result.Ok()) {
    *reason = result.m_Message.empty() ? "cannot be read" : result.m_Message;
    return false;
  }
  return true;
}

// Why `record` cannot follow `previous` (null for the first), or empty.
std::string ChainFault(const AuditRecord* previous, const AuditRecord& record,
                       std::size_t line, const std::string& content) {
  if (record.m_Seq != line) {
    return "sequence number " + std::to_string(record.m_Seq) + " where " +
           std::to_string(line) + " belongs (a record missing, repeated or moved)";
  }
  if (!IsRecordTime(record.m_Time)) {
    return "its time \"" + record.m_Time + "\" is not an RFC 3339 UTC time";
  }
  // These texts seed the first hash and link the records, so their form is settled before they are
  // compared.
  if (!IsFingerprintText(record.m_Before) || !IsFingerprintText(record.m_After) ||
      (!record.m_Recorded.empty() && !IsFingerprintText(record.m_Recorded))) {
    return "a fingerprint in it is not \"sha256:\" and 64 hex digits";
  }
  // These two events may have a "before" that differs from the previous "after", and must name
  // that "after" in m_Recorded.
  const bool explains = record.m_Event == AuditRecord::kEventResume ||
                        record.m_Event == AuditRecord::kEventOutside;
  if (previous == nullptr) {
    if (record.m_Event != AuditRecord::kEventStart) {
      return "the first record is not the start of a trail";
    }
    // The start fixes a fingerprint without an edit, so both sides must agree and no change may be
    // listed.
    if (record.m_Before != record.m_After || !record.m_Changes.empty()) {
      return "the start of a trail records a change";
    }
  } else {
    if (record.m_Event == AuditRecord::kEventStart) {
      return "a second start of the trail";
    }
    if (record.m_Event != AuditRecord::kEventEdit && !explains) {
      return "an unknown event \"" + record.m_Event + "\"";
    }
    // Equal times pass, since two records can fall in the same millisecond.
    if (record.m_Time < previous->m_Time) {
      return "its time " + record.m_Time + " is before the previous record's " +
             previous->m_Time;
    }
    if (explains) {
      if (record.m_Recorded != previous->m_After) {
        return "it names " + record.m_Recorded +
               " as last recorded, but the previous record's \"after\" is " +
               previous->m_After;
      }
      // After a record from A to B whose save never landed, the file is still A: the resuming
      // record has "recorded" B and "before" A. An outside change may start from any fingerprint,
      // so it skips this test.
      if (record.m_Event == AuditRecord::kEventResume &&
          record.m_Before != previous->m_Before) {
        return "it resumes from " + record.m_Before +
               ", which is not the previous record's \"before\" " + previous->m_Before;
      }
    } else if (!record.m_Recorded.empty()) {
      return "an edit that names a last recorded fingerprint";
    } else if (record.m_Before != previous->m_After) {
      return "its \"before\" " + record.m_Before +
             " is not the previous record's \"after\" " + previous->m_After;
    }
  }
  // The first record has no predecessor and is seeded with its own "before", as StartAuditTrail
  // does. The hash is tested last, so that a more specific reason is given where one applies.
  const std::string& chained = previous == nullptr ? record.m_Before : previous->m_Hash;
  if (RecordHash(chained, content) != record.m_Hash) {
    return "its hash does not match its content and the record before it";
  }
  return std::string();
}

std::string Plural(std::size_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

}  // namespace

std::string AuditTrailPath(const std::string& method_path) {
  return method_path + ".audit";
}

std::string TrailReading::Head() const {
  return m_Records.empty() ? std::string() : m_Records.back().m_Hash;
}

TrailReading ReadAuditTrail(const std::string& native_trail_path) {
  TrailReading reading;
  std::string bytes;
  bool missing = false;
  if (!ReadWhole(native_trail_path, &bytes, &missing, &reading.m_Reason)) {
    reading.m_Status = TrailReading::Status::kUnreadable;
    return reading;
  }
  // The status is still kNone here, which tells a missing trail from an empty one.
  if (missing) return reading;
  reading.m_Status = TrailReading::Status::kWhole;
  // Records accepted so far stay in the reading, so a caller can still report their number and
  // head.
  auto broken = [&](std::size_t line, std::string reason) {
    reading.m_Status = TrailReading::Status::kBroken;
    reading.m_Line = line;
    reading.m_Reason = std::move(reason);
    return reading;
  };
  // Without this, an empty file would skip the loop and count as whole; callers take
  // m_Records.back() of a whole trail and rely on at least one record.
  if (bytes.empty()) return broken(1, "the trail holds no record");
  std::size_t start = 0;
  for (std::size_t line = 1; start < bytes.size(); ++line) {
    const std::size_t end = bytes.find('\n', start);
    const std::size_t length = (end == std::string::npos ? bytes.size() : end) - start;
    // The 1 is the line feed, which the limit includes. The test comes before the line is copied
    // and parsed.
    if (length + 1 > AuditRecord::kMaxLineBytes) {
      return broken(line, "a line of " + std::to_string(length) +
                              " bytes, longer than any record");
    }
    // The line feed is the last byte an append writes, so a line without one is refused even if
    // its JSON is complete.
    if (end == std::string::npos) {
      return broken(line, "the line is cut short (no line feed: an append that did "
                          "not finish)");
    }
    const std::string text = bytes.substr(start, length);
    AuditRecord record;
    std::string why;
    // A cheap test that spares the JSON parser a line that cannot be canonical, since "seq" is
    // written first.
    if (text.compare(0, 7, "{\"seq\":") != 0) {
      return broken(line, "not a record (a record starts {\"seq\":)");
    }
    if (!ParseRecordLine(text, &record, &why)) return broken(line, why);
    // Equals the bytes on disk without the hash, because ParseRecordLine has just compared them.
    const std::string content = RecordContent(record);
    // Points into the vector, so it holds only until the push_back below, which may move the
    // records.
    const AuditRecord* previous =
        reading.m_Records.empty() ? nullptr : &reading.m_Records.back();
    const std::string fault = ChainFault(previous, record, line, content);
    if (!fault.empty()) return broken(line, fault);
    reading.m_Records.push_back(std::move(record));
    start = end + 1;
  }
  return reading;
}

TrailVerdict VerifyAuditTrail(const std::string& native_method_path,
                              const std::string& expected_head) {
  TrailVerdict verdict;
  std::string error;
  // The method file comes first: if it cannot be read, the trail is not opened and the verdict has
  // no record count or head.
  if (!FileFingerprint(native_method_path, &verdict.m_Fingerprint, &error)) {
    verdict.m_Status = TrailVerdict::Status::kUnreadable;
    verdict.m_Reason = error;
    return verdict;
  }
  const TrailReading reading = ReadAuditTrail(AuditTrailPath(native_method_path));
  // Filled in before the status is looked at, so a broken trail still reports how many records
  // held and their head.
  verdict.m_Records = reading.m_Records.size();
  verdict.m_Head = reading.Head();
  switch (reading.m_Status) {
    case TrailReading::Status::kNone:
      verdict.m_Status = TrailVerdict::Status::kBroken;
      verdict.m_Reason = "has no audit trail";
      return verdict;
    case TrailReading::Status::kUnreadable:
      verdict.m_Status = TrailVerdict::Status::kUnreadable;
      verdict.m_Reason = "audit trail: " + reading.m_Reason;
      return verdict;
    case TrailReading::Status::kBroken:
      verdict.m_Status = TrailVerdict::Status::kBroken;
      verdict.m_Line = reading.m_Line;
      verdict.m_Reason = reading.m_Reason;
      return verdict;
    case TrailReading::Status::kWhole:
      break;
  }
  const AuditRecord& last = reading.m_Records.back();
  // The chain may be whole and still not belong to this file. If the last record goes from A to B,
  // a file at A missed its save, while a file at C was changed elsewhere. m_Line stays 0, as no
  // line is at fault.
  if (verdict.m_Fingerprint != last.m_After) {
    verdict.m_Status = TrailVerdict::Status::kBroken;
    verdict.m_Reason =
        verdict.m_Fingerprint == last.m_Before
            ? "the last recorded edit did not reach the file (record " +
                  std::to_string(last.m_Seq) + "; the file is as before it)"
            : "changed outside its audit trail: fingerprint " + verdict.m_Fingerprint +
                  ", last recorded " + last.m_After;
    return verdict;
  }
  if (!expected_head.empty()) {
    // Accepts the head with or without its 7-character "sha256:" prefix. The rest is compared
    // exactly, so upper-case hex does not match.
    const std::string expected = expected_head.compare(0, 7, kFingerprintPrefix) == 0
                                     ? expected_head
                                     : kFingerprintPrefix + expected_head;
    if (expected != verdict.m_Head) {
      verdict.m_Status = TrailVerdict::Status::kBroken;
      verdict.m_Reason = "the trail's head " + verdict.m_Head + " is not the expected " +
                         expected + " (" + Plural(verdict.m_Records, "record") +
                         ": records were removed or rewritten)";
    }
  }
  return verdict;
}

// A result of 0 from the registry read counts as no value. Negative numbers are stopped before the
// cast, which would turn them into a huge minimum.
std::size_t RequiredReasonCharacters() {
  int value = 0;
  if (ReadRegistryPath(kAuditReasonRequiredValue.Path(), value, HKEY_LOCAL_MACHINE) ==
          0 ||
      value <= 0) {
    return 0;
  }
  return static_cast<std::size_t>(value);
}

namespace {

// Characters, not bytes: a reason in another script is as long as it reads.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é", stored as C3 A9,
  // adds one.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Text of nothing but blanks gives an empty string. Past that test a non-blank character exists,
// so the search from the end finds one too.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Fills in what start and edit records share. The caller still sets event, fingerprints and
// changes, and must compute the hash last, over the finished content.
AuditRecord NewRecord(const AuditRequest& request, const TrailReading& reading) {
  AuditRecord record;
  record.m_Seq = reading.m_Records.size() + 1;
  record.m_Time = AuditTimeNow();
  // ChainFault rejects a time earlier than the previous one, so a record written now would break
  // the trail for good. Refusing here leaves it whole.
  if (!reading.m_Records.empty() && record.m_Time < reading.m_Records.back().m_Time) {
    throw AuditRefusal(3, "the system clock (" + record.m_Time +
                              ") is behind the audit trail's last record (" +
                              reading.m_Records.back().m_Time +
                              "); a record cannot go back in time");
  }
  record.m_User = SystemUserName();
  record.m_Host = SystemHostName();
  // Converted to valid UTF-8 because the line would otherwise not parse when the trail is next
  // read.
  record.m_Program = AuditText(request.m_Program);
  record.m_Command = AuditText(request.m_Command);
  record.m_Reason = AuditText(request.m_Reason);
  return record;
}

// Lets kNone through as well as kWhole; callers deal with a missing trail themselves.
void RequireWhole(const TrailReading& reading) {
  if (reading.m_Status == TrailReading::Status::kUnreadable) {
    throw AuditRefusal(3, "its audit trail cannot be read (" + reading.m_Reason +
                              "); no edit goes on a trail it cannot extend");
  }
  if (reading.m_Status == TrailReading::Status::kBroken) {
    throw AuditRefusal(3, "its audit trail is broken at record " +
                              std::to_string(reading.m_Line) + " (" + reading.m_Reason +
                              "); no edit goes on a trail it cannot extend");
  }
}

}  // namespace

AuditedEdit::AuditedEdit(std::string native_method_path, std::string file_fingerprint,
                         AuditRequest request)
    : m_Trail(AuditTrailPath(native_method_path)),
      m_Fingerprint(std::move(file_fingerprint)),
      m_Request(std::move(request)) {
  m_Reading = ReadAuditTrail(m_Trail);
  // Leaves m_Active false, which turns both Record methods into no-ops.
  if (m_Reading.m_Status == TrailReading::Status::kNone) return;
  m_Active = true;
  RequireWhole(m_Reading);
  // Blanks at the ends do not count toward the minimum. With a minimum of 0 the test cannot fail,
  // and an empty reason passes.
  const std::size_t given = Characters(Trimmed(m_Request.m_Reason));
  if (given < m_Request.m_MinReasonCharacters) {
    throw AuditRefusal(
        2, given == 0
               ? "an edit of a method with an audit trail needs a reason here "
                 "(--reason TEXT, at least " +
                     Plural(m_Request.m_MinReasonCharacters, "character") + ")"
               : "the reason has " + Plural(given, "character") + "; at least " +
                     std::to_string(m_Request.m_MinReasonCharacters) +
                     " are required here");
  }
  const AuditRecord& last = m_Reading.m_Records.back();
  // "After" is compared before "before" on purpose: a start record has the same fingerprint in
  // both, and the edit that follows it is an ordinary edit, not a resumed one.
  if (m_Fingerprint == last.m_After) {
    m_Event = AuditRecord::kEventEdit;
  } else if (m_Fingerprint == last.m_Before) {
    m_Event = AuditRecord::kEventResume;
  } else if (!m_Request.m_Force) {
    throw AuditRefusal(3, "changed outside its audit trail (fingerprint " +
                              m_Fingerprint + ", last recorded " + last.m_After +
                              "); --force with --reason edits it all the same and "
                              "records that it was");
  } else if (Trimmed(m_Request.m_Reason).empty()) {
    throw AuditRefusal(2, "changed outside its audit trail: --force needs a reason "
                          "(--reason TEXT) to go on");
  } else {
    m_Event = AuditRecord::kEventOutside;
  }
}

void AuditedEdit::Record(const PersistentObject& before, PersistentObject& after) {
  // Tested before the fingerprint is computed, so a method without a trail does not pay for it.
  if (!m_Active) return;
  std::string fingerprint;
  std::string error;
  if (!MethodFingerprint(after, &fingerprint, &error)) {
    throw AuditRefusal(3, "the edited method " + error);
  }
  Record(before, after, fingerprint);
}

// Does the work for both overloads. Members change after the append has succeeded, so a refusal
// leaves this object as it was.
void AuditedEdit::Record(const PersistentObject& before, const PersistentObject& after,
                         const std::string& after_fingerprint,
                         const std::set<std::string>* alike) {
  if (!m_Active) return;
  AuditRecord record = NewRecord(m_Request, m_Reading);
  record.m_Event = m_Event;
  const AuditRecord& last = m_Reading.m_Records.back();
  // Names the fingerprint the file should have had. ChainFault requires it for resumed and outside
  // edits and forbids it on plain ones.
  if (m_Event != AuditRecord::kEventEdit) record.m_Recorded = last.m_After;
  record.m_Before = m_Fingerprint;
  record.m_After = after_fingerprint;
  std::string error;
  MethodChanges changes;
  // Lists at most kMaxChanges changes; the number beyond that goes to m_Omitted, so the record
  // stays bounded but admits the gap.
  if (!FindMethodChanges(before, after, AuditRecord::kMaxChanges, &changes, &error, true,
                         alike)) {
    throw AuditRefusal(3, "the changes cannot be listed: " + error);
  }
  record.m_Changes = std::move(changes.m_Changes);
  record.m_Omitted = changes.m_Omitted;
  // Must follow the last change to the record: a field set after this line would no longer match
  // the hash.
  record.m_Hash = RecordHash(last.m_Hash, RecordContent(record));
  AppendAuditRecord(m_Trail, record, false);
  // `last` refers into this vector and may dangle from here on.
  m_Reading.m_Records.push_back(std::move(record));
  // Prepares for another Record on the same object: the edited state is now the starting point,
  // and the next record is a plain edit from it.
  m_Fingerprint = m_Reading.m_Records.back().m_After;
  m_Event = AuditRecord::kEventEdit;
}

void StartAuditTrail(const std::string& native_method_path, const AuditRequest& request) {
  const std::string trail = AuditTrailPath(native_method_path);
  const TrailReading reading = ReadAuditTrail(trail);
  // A broken or unreadable trail also counts as existing, so a damaged one cannot be replaced by
  // starting afresh.
  if (reading.m_Status != TrailReading::Status::kNone) {
    throw AuditRefusal(3, "has an audit trail already (" + trail + ")");
  }
  std::string fingerprint;
  std::string error;
  if (!FileFingerprint(native_method_path, &fingerprint, &error)) {
    throw AuditRefusal(3, error);
  }
  // The reading is empty here, so the sequence number is 1 and there is no earlier time to compare
  // with.
  AuditRecord record = NewRecord(request, reading);
  record.m_Event = AuditRecord::kEventStart;
  record.m_Before = fingerprint;
  record.m_After = fingerprint;
  // No previous hash exists, so the fingerprint takes its place; ChainFault seeds the first record
  // the same way.
  record.m_Hash = RecordHash(fingerprint, RecordContent(record));
  AppendAuditRecord(trail, record, true);
}

// Writes the record as given, without checking that it fits the chain; the callers have read the
// trail and computed the hash.
void AppendAuditRecord(const std::string& native_trail_path, const AuditRecord& record,
                       bool create) {
  const std::string line = RecordLine(record);
  // Checked before the file is opened: a longer line would be refused by ReadAuditTrail and block
  // later edits.
  if (line.size() > AuditRecord::kMaxLineBytes) {
    throw AuditRefusal(3, "the record of this edit would be longer than a trail "
                          "line may be");
  }
  std::shared_ptr<FileIo> io = CurrentFileIo();
  FileHandle handle = kInvalidFileHandle;
  IoResult result;
  for (int stalls = 0;; ++stalls) {
    result = io->OpenAppend(native_trail_path, create, &handle);
    if (result.m_Code != IoResult::Code::kInterrupted || stalls >= kMaxStalls) break;
  }
  // Builds the refusal but leaves the throw to the caller, so that the handle can be closed first.
  auto fail = [&](const char* what, const IoResult& failure) -> AuditRefusal {
    return AuditRefusal(3, std::string("audit trail ") + native_trail_path + ": " +
                               what + (failure.m_Message.empty() ? "" : ": ") +
                               failure.m_Message);
  };
  if (!result.Ok()) throw fail("cannot be opened to append", result);
  // One write for the whole line wherever the system takes it so: a record
  // is then on disk whole or not at all, short of a torn write on power
  // loss, which verify names as a line cut short.
  std::size_t done = 0;
  // After a partial write the next one continues at `done`; starting over would put the first
  // bytes in the file twice.
  for (int stalls = 0; done < line.size();) {
    std::size_t written = 0;
    result = io->Write(handle, line.data() + done, line.size() - done, &written);
    if (result.m_Code == IoResult::Code::kInterrupted && ++stalls < kMaxStalls) continue;
    if (!result.Ok()) break;
    done += written;
  }
  if (result.Ok()) {
    // The record must be on disk before the caller replaces the method file, or a crash could
    // leave a changed file with no record of the change.
    for (int stalls = 0;; ++stalls) {
      result = io->Flush(handle);
      if (result.m_Code != IoResult::Code::kInterrupted || stalls >= kMaxStalls) break;
    }
    if (!result.Ok()) {
      (void)io->Close(handle);
      throw fail("cannot be flushed to disk", result);
    }
  } else {
    (void)io->Close(handle);
    throw fail("cannot be written", result);
  }
  result = io->Close(handle);
  // A close can report a write error that came late, so its result counts here, unlike on the
  // failure paths above.
  if (!result.Ok()) throw fail("cannot be closed", result);
  // A new file's name lives in its folder, which flushing the file does not cover; without the
  // sync, a power loss could lose the whole trail.
  if (create) {
    result = io->SyncDirectory(native_trail_path);
    if (!result.Ok()) throw fail("its folder cannot be synced", result);
  }
}

}  // namespace velmaris
