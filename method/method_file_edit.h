// One change of one method file, from the read to the replace: the road by
// which every face (the lcmethod tool, the Python module, a host) rewrites
// a method file, so that none of them loses what another keeps.
//
//   Open    follows a symbolic link at the path to the file it names (that
//           file changes; the link stays), refuses a file marked read-only,
//           takes the edit lock (host/persistence/method_file_lock.h),
//           loads the method and tells whether the file is in this
//           version's own form. A file that a save of what was loaded would
//           not give back byte for byte (another version's, perhaps with
//           fields this one does not know and would drop) is refused.
//   Method  the loaded method, to be changed in place.
//   Commit  validates (only when asked), checks that the file at the name
//           is still the one that was loaded (a writer that takes no lock
//           may have replaced it or written into it), writes the new file
//           beside it and puts it in its place atomically (atomic_file.h),
//           keeping the read-only mark and, where the process may, the
//           owner and group; leftovers of earlier saves whose writer is
//           gone are swept. The lock is held until the edit is destroyed,
//           so an edit may commit more than once.
//
// Forcing lifts the refusals that protect what is on disk: a read-only
// file, a file of another form, a file changed since the stamp a caller
// passed, and, in kReplace, a file that does not load at all.
//
// Abandoning an edit (destroying it without a commit, after a failed one,
// or on the way out of an exception) changes nothing on disk and releases
// the lock. A failure changes nothing on disk either: the old file (if
// any) is byte-identical and nothing is left beside it.
//
// Hard links: an atomic replace gives the name a new file, so a second
// name of the old file keeps the old bytes.
//
// Not thread-safe; one object per edit. Two edits of one file exclude each
// other, in one process as in two.
#ifndef VELMARIS_METHOD_METHOD_FILE_EDIT_H_
#define VELMARIS_METHOD_METHOD_FILE_EDIT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/persistence/file_io.h"
#include "host/persistence/method_file_lock.h"
#include "host/persistence/persist_error.h"
#include "host/runtime/export.h"
#include "method/validation_finding.h"

class CVelMarisMethod;

namespace velmaris {

class MethodValidator;

// Which file a method was loaded from and what it held: the file a link
// led to, its identity on disk and the checksum of its bytes. A save that
// is given the stamp refuses a file that is no longer exactly that one.
struct VELMARIS_METHOD_API MethodFileStamp {
  bool m_Known = false;
  std::string m_Target;   // the file itself, past any link, as a canonical path
  FileIdentity m_Identity;
  std::uint32_t m_Checksum = 0;

  // The same file with the same bytes, by every measure the stamp holds.
  bool SameFileAs(const MethodFileStamp& other) const {
    return m_Known && other.m_Known && m_Target == other.m_Target &&
           m_Identity == other.m_Identity && m_Checksum == other.m_Checksum;
  }
};

class VELMARIS_METHOD_API MethodFileEdit {
 public:
  enum class Mode {
    // The file must exist; it is loaded into Method().
    kEdit,
    // No file may have the name, now or at the commit; nothing is locked
    // or loaded. Forced, a file at the name is replaced unread (under the
    // lock when it is a file that can be locked).
    kCreate,
    // A file at the name, if there is one, is replaced by the method given
    // to Commit; it is locked and checked as kEdit checks it (and loaded
    // only for that), or, forced, replaced unread. When there is none, the
    // commit makes it, and fails if another has appeared meanwhile.
    kReplace,
  };

  enum class Failure {
    kNone,
    kBusy,       // another edit held the lock for the whole wait
    kLink,       // a symbolic link at the name cannot be followed
    kReadOnly,   // the file is marked read-only
    kLoad,       // the file does not load (LoadError() says what and where)
    kLock,       // the lock could not be taken for another reason
    kOtherForm,  // stored in a form this version would not write back
    kChanged,    // not the file the caller's stamp (or this edit) loaded
    kExists,     // kCreate: a file has the name
    kInvalid,    // Commit's validation found what it was told to refuse
    kWrite,      // the new file could not be written or put in place
    kNotOpen,    // Commit without a successful Open
  };

  struct Options {
    Mode m_Mode = Mode::kEdit;
    bool m_Force = false;
    // How long to wait for another edit's lock.
    int m_WaitMs = MethodFileLock::kDefaultWaitMs;
    // False when the caller holds the edit lock on this file already (an
    // edit of its own, further up): taking it again would wait for itself.
    bool m_Lock = true;
    // kReplace: the file as the method was loaded from it. A file at the
    // name that is not exactly that one is kChanged unless forced; a stamp
    // of another file (the method is saved under a new name) is ignored.
    const MethodFileStamp* m_Expected = nullptr;
    // False: the form is not looked at (SameForm() stays false), for a load
    // that will not be written back.
    bool m_CheckForm = true;
    // Called with the stored body (the bytes between the file's header and
    // its checksum) of the file as it is loaded, while they are in memory.
    std::function<void(const unsigned char* body, std::size_t size)> m_OnLoad;
  };

  struct CommitOptions {
    // When set, the method is validated first and a finding at or above
    // m_RefuseAt refuses the commit (kInvalid, the findings in Findings()).
    const MethodValidator* m_Validator = nullptr;
    Severity m_RefuseAt = Severity::kError;
    // Called with the new stored body's bytes in order, piece by piece as
    // they are written (a digest of a large method needs no copy of it).
    std::function<void(const unsigned char* data, std::size_t n)> m_OnNewBody;
    // Called once the new file is written in full and before it replaces
    // the old one; false (with `*error` set) fails the commit and leaves
    // the old file.
    std::function<bool(std::string* error)> m_BeforeReplace;
  };

  // An edit of its own method, or of `method` (which must outlive it).
  MethodFileEdit();
  explicit MethodFileEdit(CVelMarisMethod* method);
  MethodFileEdit(const MethodFileEdit&) = delete;
  MethodFileEdit& operator=(const MethodFileEdit&) = delete;
  ~MethodFileEdit();

  // False on failure, with Failure() and Reason() set and nothing changed.
  bool Open(const std::string& path, const Options& options);
  bool Open(const std::string& path) { return Open(path, Options()); }

  // The method being edited: as loaded (kEdit) or as constructed.
  CVelMarisMethod& Method() { return *m_Method; }
  // Puts `method`, or Method() when it is null, in the file's place; false
  // on failure. May be called again after a success.
  bool Commit(const CVelMarisMethod* method, const CommitOptions& options);
  bool Commit(const CVelMarisMethod* method = nullptr) {
    return Commit(method, CommitOptions());
  }

  bool IsOpen() const { return m_Open; }
  const std::string& Path() const { return m_Path; }      // as given
  const std::string& Target() const { return m_Target; }  // past any link
  // Whether a file was at the name when the edit opened.
  bool Existed() const { return m_Existed; }
  // kEdit (and a checked kReplace), unless m_CheckForm was false: whether the file as loaded is in this
  // version's own form; it was refused at Open if not, unless forced.
  bool SameForm() const { return m_SameForm; }
  // The file as it is now: after Open, the one loaded (or found); after a
  // commit, the new one.
  const MethodFileStamp& Stamp() const { return m_Stamp; }

  Failure LastFailure() const { return m_Failure; }
  // Why, without the path: "is read-only", "locked by another edit (waited
  // 10.0 s)", "stored in a form this version would not write back ...".
  // A face adds the path and its own way to force.
  const std::string& Reason() const { return m_Reason; }
  // kLoad: the load's own error (what, at which byte, in which field).
  const PersistError& LoadError() const { return m_LoadError; }
  // kInvalid: what the validation found.
  const std::vector<Finding>& Findings() const { return m_Findings; }
  // After a commit: the owner or group that the new file could not keep
  // ("owner and group changed from 1000:1000 to 0:0 (...)"), else empty.
  const std::string& OwnershipNote() const { return m_OwnershipNote; }

  // Loads `path` into `method` as CVelMarisMethod::GetMethodFromDiskFile
  // does (a failed load changes nothing), and on success fills `*stamp`
  // (when not null) for a later save with Options::m_Expected. Returns 1 or
  // 0; `*error` (when not null) says why not.
  static int Load(const std::string& path, CVelMarisMethod& method,
                  MethodFileStamp* stamp, PersistError* error);

 private:
  bool Fail(Failure failure, std::string reason);
  bool LoadAndCheck(const Options& options);
  bool IdentifyTarget(FileIdentity* identity, bool* exists);

  std::unique_ptr<CVelMarisMethod> m_Own;
  CVelMarisMethod* m_Method;
  MethodFileLock m_FileLock;
  Options m_Options;
  std::string m_Path;
  std::string m_Target;
  bool m_Open = false;
  bool m_Existed = false;
  bool m_SameForm = false;
  MethodFileStamp m_Stamp;
  Failure m_Failure = Failure::kNone;
  std::string m_Reason;
  PersistError m_LoadError;
  std::vector<Finding> m_Findings;
  std::string m_OwnershipNote;
};

}  // namespace velmaris

#endif  // VELMARIS_METHOD_METHOD_FILE_EDIT_H_
