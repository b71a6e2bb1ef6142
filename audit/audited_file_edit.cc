/*
 * Ties the rewriting of a method file to the record in its audit trail. Open notes the fingerprint
 * of the loaded body and, where a trail exists, keeps the method as it was before the edit. Commit
 * hooks into the write: one callback digests the new body and compares it with the old as the
 * bytes pass, the other appends the record just before the replace. Both callbacks share their
 * state through shared pointers. Open has to succeed before Commit; without an active trail Commit
 * hands straight over to the plain edit.
 */
#include "audit/audited_file_edit.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "audit/fingerprint.h"
#include "audit/method_changes.h"
#include "audit/sha256.h"
#include "host/persistence/file_io.h"

namespace velmaris {

namespace {

// Only a clear "not found" counts as absent. A trail that is there but cannot be opened still
// returns true, so a read error does not make the file pass for one without a trail.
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
  m_BeforeBody.clear();
  m_HaveBeforeBody = false;
  // Whether a trail is there is known only past a link; a look first
  // keeps a copy of the body from edits of files without one.
  std::string target = path;
  std::shared_ptr<FileIo> io = CurrentFileIo();
  const bool keep_body = io->ResolveLinks(path, &target).Ok() && Exists(AuditTrailPath(target));
  // The hook runs inside m_Edit->Open, so the fingerprint belongs to the very bytes that were
  // loaded and not to a second read of the file.
  options.m_OnLoad = [this, keep_body](const unsigned char* body, std::size_t size) {
    m_LoadedFingerprint = BodyFingerprint(body, size);
    if (keep_body) {
      m_BeforeBody.assign(body, body + size);
      m_HaveBeforeBody = true;
    }
  };
  if (!m_Edit->Open(path, options)) return false;
  // The first look only decided whether to copy the body; the target the edit itself settled on
  // decides whether there is a trail.
  target = m_Edit->Target();
  if (!Exists(AuditTrailPath(target))) {
    m_BeforeBody.clear();
    m_HaveBeforeBody = false;
    return true;
  }
  // Has to be a copy: the caller goes on to change m_Edit's method in place, and the record needs
  // the values from before.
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
  // An inactive audit makes Audited() false, so Commit will not touch m_Before.
  if (!m_Audit->Active()) m_Before.reset();
  return true;
}

bool AuditedFileEdit::Commit(const CVelMarisMethod* method,
                             MethodFileEdit::CommitOptions options) {
  if (!Audited()) return m_Edit->Commit(method, options);
  const CVelMarisMethod& after = method != nullptr ? *method : m_Edit->Method();
  auto sha = std::make_shared<Sha256>();
  // Where the new body differs from the old, found as the bytes go by,
  // in blocks: no copy of the new body is kept.
  struct BodyDiff {
    std::size_t m_Offset = 0;
    bool m_Comparable = true;
    std::vector<std::pair<std::size_t, std::size_t>> m_Changed;
  };
  auto diff = std::make_shared<BodyDiff>();
  diff->m_Comparable = m_HaveBeforeBody;
  const std::vector<unsigned char>* old_body = &m_BeforeBody;
  // The caller's own callback is taken out before the slot is overwritten, and is called at the
  // end of the new one.
  auto observer = std::move(options.m_OnNewBody);
  options.m_OnNewBody = [sha, diff, old_body, observer](const unsigned char* data,
                                                         std::size_t n) {
    sha->Update(data, n);
    if (diff->m_Comparable) {
      constexpr std::size_t kBlock = 64;
      constexpr std::size_t kMaxRanges = 1000;
      const std::size_t at = diff->m_Offset;
      // Bytes past the old end mean a longer body, whose fields cannot be matched by place. A
      // shorter one shows only at the end, when m_Offset falls short of the old size.
      if (at + n > old_body->size()) {
        diff->m_Comparable = false;
      } else if (std::memcmp(old_body->data() + at, data, n) != 0) {
        // A write of 150 bytes is compared as blocks of 64, 64 and 22.
        for (std::size_t k = 0; k < n; k += kBlock) {
          const std::size_t length = n - k < kBlock ? n - k : kBlock;
          if (std::memcmp(old_body->data() + at + k, data + k, length) == 0) continue;
          auto& changed = diff->m_Changed;
          // Neighbouring blocks join: 0-64 and 64-128 become the one range 0-128, which keeps the
          // list ascending and its ranges apart, as AlikeTopFields needs.
          if (!changed.empty() && changed.back().second == at + k) {
            changed.back().second += length;
          } else {
            changed.emplace_back(at + k, at + k + length);
          }
          if (changed.size() > kMaxRanges) diff->m_Comparable = false;
        }
      }
    }
    diff->m_Offset += n;
    if (observer) observer(data, n);
  };
  auto before_replace = std::move(options.m_BeforeReplace);
  options.m_BeforeReplace = [this, sha, diff, &after, before_replace](std::string* error) {
    // The caller's check goes first, so that its refusal leaves no record of a change that did not
    // happen.
    if (before_replace && !before_replace(error)) return false;
    try {
      const bool comparable = diff->m_Comparable && diff->m_Offset == m_BeforeBody.size();
      std::set<std::string> alike;
      if (comparable) {
        alike = AlikeTopFields(m_BeforeBody.data(), m_BeforeBody.size(), diff->m_Changed);
      }
      m_Audit->Record(*m_Before, after, kFingerprintPrefix + HexDigest(sha->Finish()),
                      comparable ? &alike : nullptr);
    } catch (const AuditRefusal& refusal) {
      *error = refusal.what();
      return false;
    }
    return true;
  };
  if (!m_Edit->Commit(method, options)) return false;
  // A second commit of the same edit records from here.
  *m_Before = after;
  // The old body no longer stands for the file: a second commit walks.
  m_BeforeBody.clear();
  m_HaveBeforeBody = false;
  return true;
}

}  // namespace velmaris
