// An edit of a method file on the library's one road (MethodFileEdit,
// method/method_file_edit.h) that keeps the file's audit trail, for every
// face that rewrites a method: the tool, Python, a host.
//
// Open opens the edit and, when the file (past any link) has a trail
// beside it, reads and checks the trail and takes the file's fingerprint
// from the bytes the load reads; an edit the trail does not allow (a
// broken trail, a reason the configuration requires and that is missing,
// a file changed outside its trail) throws AuditRefusal, and nothing
// changes. Commit writes the new file, then, once it is whole and before it
// replaces the old one, appends the record of the change (its fingerprint
// digested from the bytes as they are written) and flushes the trail to
// disk; a record that cannot be appended fails the commit and leaves the
// old file. A method without a trail is edited exactly as MethodFileEdit
// would, and costs nothing more.
//
// Not thread-safe; one object per edit.
#ifndef VELMARIS_AUDIT_AUDITED_FILE_EDIT_H_
#define VELMARIS_AUDIT_AUDITED_FILE_EDIT_H_

#include <memory>
#include <string>
#include <vector>

#include "audit/audit_trail.h"
#include "method/method_file_edit.h"
#include "method/velmaris_method.h"

namespace velmaris {

class AuditedFileEdit {
 public:
  // An edit of its own method, or of `method` (which must outlive it).
  explicit AuditedFileEdit(AuditRequest request,
                           CVelMarisMethod* method = nullptr);
  AuditedFileEdit(const AuditedFileEdit&) = delete;
  AuditedFileEdit& operator=(const AuditedFileEdit&) = delete;
  ~AuditedFileEdit();

  // As MethodFileEdit::Open (the options' m_OnLoad is this object's own);
  // throws AuditRefusal once open when the trail does not allow the edit.
  bool Open(const std::string& path, MethodFileEdit::Options options);

  MethodFileEdit& Edit() { return *m_Edit; }
  const MethodFileEdit& Edit() const { return *m_Edit; }
  CVelMarisMethod& Method() { return m_Edit->Method(); }
  // Whether the file has a trail that this edit extends.
  bool Audited() const { return m_Audit != nullptr && m_Audit->Active(); }

  // As MethodFileEdit::Commit, with the record appended just before the
  // replace. False on failure (Edit().Reason() says why).
  bool Commit(const CVelMarisMethod* method, MethodFileEdit::CommitOptions options);
  bool Commit(const CVelMarisMethod* method = nullptr) {
    return Commit(method, MethodFileEdit::CommitOptions());
  }

 private:
  AuditRequest m_Request;
  std::unique_ptr<MethodFileEdit> m_Edit;
  std::string m_LoadedFingerprint;
  std::unique_ptr<AuditedEdit> m_Audit;
  // The method as the file holds it, for the record's changes; kept only
  // when the file has a trail.
  std::unique_ptr<CVelMarisMethod> m_Before;
  // The stored body as loaded (kept only when the file has a trail), so
  // that components an edit left alone are told so from their bytes.
  std::vector<unsigned char> m_BeforeBody;
  bool m_HaveBeforeBody = false;
};

}  // namespace velmaris

#endif  // VELMARIS_AUDIT_AUDITED_FILE_EDIT_H_
