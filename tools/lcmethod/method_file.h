// Method files as the tool reads and writes them: through the library's own
// secure file and the method's own archive run, so that a failure can be
// told with the framework's reason (what, at which field, at which byte).
//
// Loads are all or nothing for the caller: a method handed to LoadMethodFile
// must be thrown away when it throws. Saves replace the target atomically;
// a failed save leaves an existing file byte-identical.
#ifndef LCMETHOD_METHOD_FILE_H_
#define LCMETHOD_METHOD_FILE_H_

#include <cstdint>
#include <string>

#include "audit/audited_file_edit.h"
#include "method/method_file_edit.h"
#include "method/velmaris_method.h"

// Why a file did not load, in parts, for a report of many files.
struct LoadFailure {
  // Empty when the file loaded; otherwise why not, without the file's name
  // ("bad checksum at byte 1234: the file is damaged ...", "cannot open:
  // Permission denied", "not a method file").
  std::string m_Reason;
  bool m_NotAMethod = false;  // some other kind of file (its magic)
  bool m_HasByte = false;     // m_Byte says where in the file
  std::uint64_t m_Byte = 0;
  std::string m_Field;        // the stored field, when one is to blame
};

LoadFailure TryLoadMethod(const std::string& path, CVelMarisMethod* method);
// True when the file's first bytes are those of a method file (or the start
// of them, in a file cut short), read without loading it. False for a file
// that cannot be opened.
bool StartsAsMethodFile(const std::string& path);

// Empty when `path` loaded into `method`; otherwise why not, without the
// path ("bad checksum at byte 1234: ...").
std::string TryLoadMethodFile(const std::string& path, CVelMarisMethod* method);
// Throws ToolError (status 3) "path: reason" when the file does not load.
void LoadMethodFile(const std::string& path, CVelMarisMethod* method);
// An edit of one method file through the library's one road
// (method/method_file_edit.h): every command that rewrites a method file
// (set, the gradient edits, new, import) opens one, changes Method() and
// commits. Failures are ToolError (status 3) "FILE: reason", with --force
// named where it lifts the refusal. The lock waits LCMETHOD_LOCK_WAIT_MS
// milliseconds (10 000 by default) for another edit. A symbolic link at
// FILE stays and the file it names changes; an owner or group that the new
// file could not keep is said on standard error.
class ToolEdit {
 public:
  using Mode = velmaris::MethodFileEdit::Mode;

  // kEdit loads FILE, refusing a read-only file or one of another
  // version's form unless `force`; kCreate refuses an existing FILE unless
  // `force`, which replaces it unread.
  //
  // A file with an audit trail beside it (audit/audit_trail.h) is edited
  // through it: `command` and `reason` go into the record appended before
  // the replace, and what the trail refuses (a broken trail, a missing
  // reason the configuration requires, a change outside the trail without
  // --force and a reason) is a ToolError with the refusal's status.
  ToolEdit(const std::string& file, Mode mode, bool force,
           const std::string& command = std::string(),
           const std::string& reason = std::string());

  CVelMarisMethod& Method() { return m_Edit.Method(); }
  bool Audited() const { return m_Edit.Audited(); }
  // Puts `method` (Method() when null) in the file's place. An interrupted
  // commit takes its temporary with it.
  void Commit(const CVelMarisMethod* method = nullptr);

 private:
  [[noreturn]] void Throw() const;

  std::string m_File;
  velmaris::AuditedFileEdit m_Edit;
};

// How long an edit waits for another edit's lock: LCMETHOD_LOCK_WAIT_MS
// milliseconds, 10 000 by default; a usage error for a value that is none.
int LockWaitMs();

// What the tool writes into an audit record as its program: "lcmethod 1.0.0".
std::string ToolProgram();
// The request of an audited edit by `command`, with the configuration's
// required reason length (the configuration must be installed).
velmaris::AuditRequest ToolAuditRequest(const std::string& command,
                                        const std::string& reason, bool force);

// `method` saved as a new file at `path` (a ToolEdit of kCreate): an
// existing file is replaced only when `replace`; of two saves racing to make
// one file exactly one succeeds and the other leaves nothing.
void SaveMethodFile(const std::string& path, CVelMarisMethod& method,
                    bool replace);
// Throws ToolError (status 3) unless `path` is free or `replace` is true.
void RefuseToReplace(const std::string& path, bool replace);

#endif  // LCMETHOD_METHOD_FILE_H_
