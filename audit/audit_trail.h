// A method's audit trail: the file `m.vmm.audit` beside `m.vmm`, JSON Lines
// of AuditRecord (audit_record.h), one record per change, appended and
// flushed to disk under the method's edit lock before the method is
// replaced.
//
// What a whole trail proves: its records form one hash chain from the
// fingerprint the method had when the trail started, with sequence numbers
// 1, 2, ... and times that never go backwards; each record's "before" is
// the previous record's "after" (or the record says why not: a resumed
// edit, or a change outside the trail that an edit was forced over); and
// the last "after" is the file's fingerprint. What it cannot prove: the
// user name is the system's, not a signature; anyone can write a new chain
// that is whole by itself, and a trail deleted or cut back together with
// its method is gone. Checking the head (the last record's hash) against
// one kept elsewhere catches the last (VerifyAuditTrail's expected head).
//
// Reading is bounded: a trail of at most SecureFile::kMaxFileBytes, lines
// of at most AuditRecord::kMaxLineBytes. All file access goes through the
// installed FileIo. Not thread-safe.
#ifndef VELMARIS_AUDIT_AUDIT_TRAIL_H_
#define VELMARIS_AUDIT_AUDIT_TRAIL_H_

#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "audit/audit_record.h"

class PersistentObject;

namespace velmaris {

// "m.vmm" -> "m.vmm.audit".
std::string AuditTrailPath(const std::string& method_path);

// The records of a trail as far as they form a chain.
struct TrailReading {
  enum class Status {
    kNone,        // no trail
    kWhole,       // every line a record, the chain unbroken
    kBroken,      // m_Line is the first record that breaks it
    kUnreadable,  // the trail cannot be read at all (m_Reason)
  };
  Status m_Status = Status::kNone;
  std::vector<AuditRecord> m_Records;  // the records before the break
  std::size_t m_Line = 0;              // kBroken: 1-based line
  std::string m_Reason;
  // The last whole record's hash; empty without one.
  std::string Head() const;
};

// Reads and checks the chain of the trail at `native_trail_path` (not yet
// against the method file).
TrailReading ReadAuditTrail(const std::string& native_trail_path);

struct TrailVerdict {
  enum class Status {
    kWhole,       // exit 0
    kBroken,      // exit 1: m_Line (0: the file against the trail) and m_Reason
    kUnreadable,  // exit 3: the method or its trail cannot be read
  };
  Status m_Status = Status::kWhole;
  std::size_t m_Line = 0;
  std::string m_Reason;
  std::size_t m_Records = 0;
  std::string m_Head;         // of the whole records
  std::string m_Fingerprint;  // the method file's; empty when unreadable
};

// Checks the trail of the method file at `native_method_path` and the file
// against its last record; with `expected_head` not empty, the head
// against it too. A method without a trail is kBroken ("has no audit
// trail").
TrailVerdict VerifyAuditTrail(const std::string& native_method_path,
                              const std::string& expected_head = std::string());

// Why an audited edit may not go on. Status 2 for a missing or short
// reason, 3 for a trail or file that does not allow it; nothing was
// changed.
class AuditRefusal : public std::runtime_error {
 public:
  AuditRefusal(int status, const std::string& message)
      : std::runtime_error(message), m_Status(status) {}
  int Status() const { return m_Status; }

 private:
  int m_Status;
};

struct AuditRequest {
  std::string m_Program;  // "lcmethod 1.0.0"
  std::string m_Command;  // "set"
  std::string m_Reason;
  // Go on over a file changed outside its trail; the record says so.
  bool m_Force = false;
  // A reason of at least this many characters is required (0: none);
  // RequiredReasonCharacters() reads it from the configuration.
  std::size_t m_MinReasonCharacters = 0;
};

// The configuration value "Audit Reason Required" below the line's
// configuration key: the fewest characters a reason must have for an edit
// of a method with a trail; 0 when absent, 0 or negative.
std::size_t RequiredReasonCharacters();

// One audited edit of a method file, from its load to its replace. Made
// under the edit lock once the file is loaded; refuses (AuditRefusal) an
// edit the trail does not allow: a broken or unreadable trail, a reason
// that the configuration requires and that is missing or short, a file
// changed outside its trail without m_Force (and a reason). A method
// without a trail makes an inactive edit that records nothing.
class AuditedEdit {
 public:
  AuditedEdit(std::string native_method_path, std::string file_fingerprint,
              AuditRequest request);

  bool Active() const { return m_Active; }

  // Appends the record of the change from `before` to `after` and flushes
  // it to disk, just before the method file is replaced. Throws
  // AuditRefusal (status 3) when the trail cannot take it; then nothing
  // was appended, or what was is no record.
  void Record(const PersistentObject& before, PersistentObject& after);
  // The same with the fingerprint of `after` known already (digested from
  // the bytes a save writes).
  // `alike` names fields of the root stored alike before and after, which
  // are not walked for changes (AlikeTopFields, method_changes.h).
  void Record(const PersistentObject& before, const PersistentObject& after,
              const std::string& after_fingerprint,
              const std::set<std::string>* alike = nullptr);

 private:
  std::string m_Trail;
  std::string m_Fingerprint;
  AuditRequest m_Request;
  bool m_Active = false;
  TrailReading m_Reading;
  std::string m_Event;
};

// Starts a trail for the method file at `native_method_path` with a first
// record ("start"). Throws AuditRefusal when it has one already or it
// cannot be written. The caller holds the edit lock.
void StartAuditTrail(const std::string& native_method_path,
                     const AuditRequest& request);

// Appends `record`, hash and all, as one write followed by a flush; syncs
// the folder when the trail is new.
void AppendAuditRecord(const std::string& native_trail_path,
                       const AuditRecord& record, bool create);

}  // namespace velmaris

#endif  // VELMARIS_AUDIT_AUDIT_TRAIL_H_
