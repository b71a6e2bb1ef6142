// One record of a method's audit trail and its one canonical line.
//
// A trail (audit_trail.h) is JSON Lines: one record per line, each line
// exactly the canonical form below, so that the bytes a record's hash covers
// are the bytes on disk and any other spelling of the same values (spaces,
// another key order, an escape written differently) is not a record:
//
//   {"seq":N,"time":"2027-01-04T04:29:14.123Z","user":U,"host":H,
//    "program":P,"command":C,"event":E,"reason":R,
//    "changes":[{"path":S,["at":T,]"old":V,"new":V},...],["omitted":K,]
//    ["recorded":F,]"before":F,"after":F,"hash":F}
//
// on one line, without spaces. Texts are UTF-8 with only '"', '\\' and the
// control characters escaped (\" \\ \b \f \n \r \t, else \u00XX); V is a
// text or null (a timetable row that one side lacks); T the time of the
// timetable row a change is in, in minutes; F a fingerprint
// ("sha256:" and 64 lower-case hex digits). The record's content is its
// line without the "hash" member; its hash is the SHA-256 of the previous
// record's hash text followed by the content (for the first record, of the
// "before" fingerprint followed by the content), so a change to any byte
// of any record no longer matches.
#ifndef VELMARIS_AUDIT_AUDIT_RECORD_H_
#define VELMARIS_AUDIT_AUDIT_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmaris {

// One stored value that an edit changed: its path as `show` prints it, the
// value before and after in the same words; a row that only one side has
// has no value on the other.
struct AuditChange {
  std::string m_Path;
  // In a timetable row: the row's time in minutes, as a number text.
  std::optional<std::string> m_At;
  std::optional<std::string> m_Old;
  std::optional<std::string> m_New;

  bool operator==(const AuditChange& other) const {
    return m_Path == other.m_Path && m_At == other.m_At && m_Old == other.m_Old &&
           m_New == other.m_New;
  }
};

struct AuditRecord {
  // What a record stands for. Written to disk: never rename.
  static constexpr const char kEventStart[] = "start";    // the trail begins
  static constexpr const char kEventEdit[] = "edit";      // an edit through the trail
  // An edit of a file whose last recorded edit never reached it (a save
  // killed between its record and the replace): the chain goes on from the
  // file as it is.
  static constexpr const char kEventResume[] = "resume";
  // An edit, forced, of a file changed outside its trail.
  static constexpr const char kEventOutside[] = "outside";

  std::uint64_t m_Seq = 0;
  std::string m_Time;     // RFC 3339, UTC, milliseconds
  std::string m_User;     // the operating system's user
  std::string m_Host;     // and host name
  std::string m_Program;  // "lcmethod 1.0.0"
  std::string m_Command;  // "set", "gradient add", ...
  std::string m_Event = kEventEdit;
  std::string m_Reason;
  std::vector<AuditChange> m_Changes;
  // Changes left out of m_Changes to bound the record (kMaxChanges).
  std::uint64_t m_Omitted = 0;
  // resume, outside: the previous record's "after", which this record's
  // "before" is not.
  std::string m_Recorded;
  std::string m_Before;
  std::string m_After;
  std::string m_Hash;

  // The most changes one record lists; the rest are counted in m_Omitted.
  static constexpr std::size_t kMaxChanges = 10000;
  // The longest line a trail may hold, its line feed included.
  static constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;
};

// The record's content: its canonical line without the hash member and
// without the line feed.
std::string RecordContent(const AuditRecord& record);
// The hash of a record whose content is `content`, after a record whose
// hash (or, for the first, the trail's starting fingerprint) is `previous`.
std::string RecordHash(const std::string& previous, const std::string& content);
// The whole line, line feed included, with m_Hash as it is.
std::string RecordLine(const AuditRecord& record);

// Reads one line (without its line feed) back. False, with `*why`, when it
// is not a record in the canonical form: not JSON, a member missing or of
// the wrong kind, or bytes that another spelling of its values would give.
// The hash is read, not checked (that needs the previous record).
bool ParseRecordLine(const std::string& line, AuditRecord* record,
                     std::string* why);

// Now, as a record writes it.
std::string AuditTimeNow();
// A text as a record may hold it: valid UTF-8 stays; any other byte string
// is read as code-page bytes (host/text/cp1252.h).
std::string AuditText(const std::string& bytes);

}  // namespace velmaris

#endif  // VELMARIS_AUDIT_AUDIT_RECORD_H_
