#include "audit/audited_file_edit.h"

#include <utility>

#include "audit/fingerprint.h"
#include "audit/sha256.h"
#include "host/persistence/file_io.h"

namespace velmaris {

namespace {

bool Exists(const std::string& path) {
  std::shared_ptr<FileIo> io = CurrentFileIo();
  FileHandle handle = kInvalidFileHandle;
  const IoResult result = io->OpenRead(path, &handle);
  if (result.Ok()) (void)io->Close(handle);
  return result.m_Code != IoResult::Code::kNotFound;
}

}  // namespace

AuditedFileEdit::AuditedFileEdit(AuditRequest request, CVelMarisMethod* method)
    : m_Request(std::move(request)),
      m_Edit(method != nullptr ? std::make_unique<MethodFileEdit>(method)
                               : std::make_unique<MethodFileEdit>()) {}

AuditedFileEdit::~AuditedFileEdit() = default;

bool AuditedFileEdit::Open(const std::string& path, MethodFileEdit::Options options) {
  m_LoadedFingerprint.clear();
  options.m_OnLoad = [this](const unsigned char* body, std::size_t size) {
    m_LoadedFingerprint = BodyFingerprint(body, size);
  };
  if (!m_Edit->Open(path, options)) return false;
  const std::string& target = m_Edit->Target();
  if (!Exists(AuditTrailPath(target))) return true;
  m_Before = std::make_unique<CVelMarisMethod>();
  if (options.m_Mode == MethodFileEdit::Mode::kEdit) {
    *m_Before = m_Edit->Method();
  } else if (m_Edit->Existed()) {
    // Replaced, perhaps unread: what it held is what the record changes.
    PersistError error;
    if (MethodFileEdit::Load(target, *m_Before, nullptr, &error) != 1) {
      throw AuditRefusal(3, "has an audit trail, but the file it keeps does not "
                            "load (" + error.ToString() + "); it is not replaced");
    }
    std::string why;
    if (!FileFingerprint(target, &m_LoadedFingerprint, &why)) {
      throw AuditRefusal(3, why);
    }
  } else {
    throw AuditRefusal(3, "is gone, but its audit trail " + AuditTrailPath(target) +
                              " is still there; a new method under its name would "
                              "not be the one the trail keeps");
  }
  m_Audit = std::make_unique<AuditedEdit>(target, m_LoadedFingerprint, m_Request);
  if (!m_Audit->Active()) m_Before.reset();
  return true;
}

bool AuditedFileEdit::Commit(const CVelMarisMethod* method,
                             MethodFileEdit::CommitOptions options) {
  if (!Audited()) return m_Edit->Commit(method, options);
  const CVelMarisMethod& after = method != nullptr ? *method : m_Edit->Method();
  auto sha = std::make_shared<Sha256>();
  auto observer = std::move(options.m_OnNewBody);
  options.m_OnNewBody = [sha, observer](const unsigned char* data, std::size_t n) {
    sha->Update(data, n);
    if (observer) observer(data, n);
  };
  auto before_replace = std::move(options.m_BeforeReplace);
  options.m_BeforeReplace = [this, sha, &after, before_replace](std::string* error) {
    if (before_replace && !before_replace(error)) return false;
    try {
      m_Audit->Record(*m_Before, after,
                      kFingerprintPrefix + HexDigest(sha->Finish()));
    } catch (const AuditRefusal& refusal) {
      *error = refusal.what();
      return false;
    }
    return true;
  };
  if (!m_Edit->Commit(method, options)) return false;
  // A second commit of the same edit records from here.
  *m_Before = after;
  return true;
}

}  // namespace velmaris
