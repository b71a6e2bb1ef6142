#include "method/method_file_edit.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "host/persistence/file_protection.h"
#include "host/persistence/persist_types.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "host/report/format.h"
#include "host/runtime/framework_exception.h"
#include "method/method_validator.h"
#include "method/velmaris_method.h"

namespace velmaris {
namespace {

constexpr int kRetries = 64;

template <typename Call>
IoResult Retry(Call call) {
  IoResult result;
  for (int attempt = 0; attempt < kRetries; ++attempt) {
    result = call();
    if (result.m_Code != IoResult::Code::kInterrupted) return result;
  }
  return result;
}

// The system's reason alone, from "cannot follow the link PATH: reason":
// a face names the path itself.
std::string SystemReason(const IoResult& result) {
  const std::string& message = result.m_Message;
  const std::size_t colon = message.rfind(": ");
  if (colon == std::string::npos) return message.empty() ? "failed" : message;
  return message.substr(colon + 2);
}

// One spelling per file ("m.vmm", "./m.vmm" and "/lab/m.vmm" alike), so
// that a stamp is recognised whichever name a later save is given.
std::string CanonicalPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

std::string WaitText(int wait_ms) {
  return FormatDecimal(static_cast<unsigned long long>(wait_ms / 1000)) + "." +
         FormatDecimal(static_cast<unsigned long long>(wait_ms % 1000 / 100)) + " s";
}

}  // namespace

MethodFileEdit::MethodFileEdit()
    : m_Own(std::make_unique<CVelMarisMethod>()), m_Method(m_Own.get()) {}

MethodFileEdit::MethodFileEdit(CVelMarisMethod* method) : m_Method(method) {}

MethodFileEdit::~MethodFileEdit() = default;

bool MethodFileEdit::Fail(Failure failure, std::string reason) {
  m_Failure = failure;
  m_Reason = std::move(reason);
  return false;
}

bool MethodFileEdit::IdentifyTarget(FileIdentity* identity, bool* exists) {
  const IoResult result = Retry(
      [&] { return CurrentFileIo()->Identify(m_Target, identity); });
  *exists = result.Ok();
  if (result.Ok() || result.m_Code == IoResult::Code::kNotFound) return true;
  if (result.m_Code == IoResult::Code::kUnsupported) {
    // A file system that cannot tell: existence is what the load finds.
    *exists = true;
    *identity = FileIdentity();
    return true;
  }
  return Fail(Failure::kLoad, "cannot be looked at: " + SystemReason(result));
}

bool MethodFileEdit::Open(const std::string& path, const Options& options) {
  m_FileLock.Unlock();
  m_Options = options;
  m_Path = path;
  m_Target.clear();
  m_Open = false;
  m_Existed = false;
  m_SameForm = false;
  m_Stamp = MethodFileStamp();
  m_Failure = Failure::kNone;
  m_Reason.clear();
  m_LoadError.Clear();
  m_Findings.clear();
  m_OwnershipNote.clear();

  if (path.find('\0') != std::string::npos || path.empty()) {
    m_LoadError = PersistError(PersistError::Kind::kOpen, std::string(), 0,
                               path.empty() ? "no file name"
                                            : "the path holds a NUL byte");
    return Fail(Failure::kLoad, m_LoadError.m_Message);
  }
  const IoResult resolved =
      Retry([&] { return CurrentFileIo()->ResolveLinks(path, &m_Target); });
  if (!resolved.Ok()) {
    return Fail(Failure::kLink,
                "the link cannot be followed: " + SystemReason(resolved));
  }
  FileIdentity identity;
  if (!IdentifyTarget(&identity, &m_Existed)) return false;
  m_Stamp.m_Target = CanonicalPath(m_Target);
  m_Stamp.m_Identity = identity;

  const bool check = m_Existed && !(options.m_Force && options.m_Mode != Mode::kEdit);
  if (options.m_Mode == Mode::kCreate && m_Existed && !options.m_Force) {
    return Fail(Failure::kExists, "already exists");
  }
  if (check && !options.m_Force && IsReadOnlyFile(m_Target)) {
    return Fail(Failure::kReadOnly, "is read-only");
  }
  MethodFileLock::Result locked = MethodFileLock::Result::kFailed;
  if (m_Existed && options.m_Lock) {
    locked = m_FileLock.Lock(m_Target, options.m_WaitMs);
    if (locked == MethodFileLock::Result::kBusy) {
      return Fail(Failure::kBusy, "locked by another edit (waited " +
                                      WaitText(options.m_WaitMs) + ")");
    }
  }
  if (m_Existed && options.m_Lock) {
    // The lock may have waited for another edit that gave the name a new
    // file: the stamp is of the file that is loaded, the one locked now.
    bool still = false;
    if (!IdentifyTarget(&identity, &still)) {
      m_FileLock.Unlock();
      return false;
    }
    m_Stamp.m_Identity = identity;
  }
  if (check || options.m_Mode == Mode::kEdit) {
    if (!LoadAndCheck(options)) {
      m_FileLock.Unlock();
      return false;
    }
    // After the load, so that a missing or damaged file says so first.
    if (options.m_Lock && !m_FileLock.Held()) {
      return Fail(Failure::kLock, m_FileLock.Error());
    }
    if (options.m_CheckForm && !m_SameForm && !options.m_Force) {
      m_FileLock.Unlock();
      return Fail(Failure::kOtherForm,
                  "stored in a form this version would not write back as it "
                  "is (another version's file, perhaps with fields this one "
                  "does not know and would drop)");
    }
    const MethodFileStamp* expected = options.m_Expected;
    if (expected != nullptr && expected->m_Known &&
        expected->m_Target == m_Stamp.m_Target && !options.m_Force &&
        !m_Stamp.SameFileAs(*expected)) {
      m_FileLock.Unlock();
      return Fail(Failure::kChanged, "changed since it was loaded");
    }
  }
  m_Open = true;
  return true;
}

bool MethodFileEdit::LoadAndCheck(const Options& options) {
  // kReplace only checks what is there: the caller's method is not touched.
  std::unique_ptr<CVelMarisMethod> scratch;
  CVelMarisMethod* into = m_Method;
  std::optional<CVelMarisMethod> backup;
  if (options.m_Mode != Mode::kEdit) {
    scratch = std::make_unique<CVelMarisMethod>();
    into = scratch.get();
  } else if (m_Own == nullptr) {
    // A caller's method stays as it was when its file does not load.
    backup.emplace(*m_Method);
  }
  auto failed = [&](const PersistError& error) {
    m_LoadError = error;
    if (backup) *m_Method = *backup;
    if (into == m_Own.get()) {
      m_Own = std::make_unique<CVelMarisMethod>();
      m_Method = m_Own.get();
    }
    return Fail(Failure::kLoad, error.m_Message.empty() ? std::string("does not load")
                                                        : error.m_Message);
  };
  try {
    SecureFile file;
    if (!file.Open(m_Target.c_str(), SecureFile::kOpenRead, nullptr)) {
      return failed(file.LastError());
    }
    if (options.m_OnLoad) options.m_OnLoad(file.BodyData(), file.BodySize());
    if (into->Archive(&file, kModeLoad) <= 0) return failed(into->LastError());
    m_Stamp.m_Known = true;
    m_Stamp.m_Checksum = file.Checksum();
    if (!options.m_CheckForm) return true;
    std::vector<unsigned char> bytes;
    // The same form is the same size: room for it at once.
    bytes.reserve(file.BodySize());
    SecureArchive archive(bytes, kModeSave);
    m_SameForm = into->Archive(archive) == 1 && bytes.size() == file.BodySize() &&
                 std::equal(bytes.begin(), bytes.end(), file.BodyData());
  } catch (const FrameworkException& exception) {
    return failed(PersistError(PersistError::Kind::kInternal, std::string(), 0,
                               exception.what()));
  }
  // The stamp's identity is of the file as it was found before the read; a
  // replace in between makes it disagree with itself, which a later check
  // takes for a change, as it should.
  return true;
}

bool MethodFileEdit::Commit(const CVelMarisMethod* method,
                            const CommitOptions& options) {
  m_Failure = Failure::kNone;
  m_Reason.clear();
  m_Findings.clear();
  m_OwnershipNote.clear();
  if (!m_Open) return Fail(Failure::kNotOpen, "the edit is not open");
  // A save changes no value of the method; the archive run keeps its own
  // state in the object it walks, hence the cast.
  CVelMarisMethod& saved =
      method != nullptr ? const_cast<CVelMarisMethod&>(*method) : *m_Method;

  if (options.m_Validator != nullptr) {
    std::vector<Finding> findings = options.m_Validator->Validate(saved);
    for (Finding& finding : findings) {
      if (finding.m_Severity >= options.m_RefuseAt) m_Findings.push_back(std::move(finding));
    }
    if (!m_Findings.empty()) {
      const Finding& first = m_Findings.front();
      return Fail(Failure::kInvalid,
                  "does not validate: " +
                      FormatDecimal(static_cast<unsigned long long>(m_Findings.size())) +
                      (m_Findings.size() == 1 ? " finding" : " findings") +
                      ", the first " + first.m_Code + " at " + first.m_Path + ": " +
                      first.m_Message);
    }
  }

  // Under the lock no other edit can have touched the file; a program that
  // takes no lock can, and its change must not be undone without a word.
  FileIdentity now;
  bool exists = false;
  if (!IdentifyTarget(&now, &exists)) return false;
  const bool forced_unread = m_Options.m_Force && m_Options.m_Mode != Mode::kEdit;
  if (m_Existed && !forced_unread) {
    if (!exists) return Fail(Failure::kChanged, "was removed since it was loaded");
    if (now != m_Stamp.m_Identity) {
      return Fail(Failure::kChanged, "changed since it was loaded (by a program "
                                     "that takes no edit lock)");
    }
  }
  const bool replace = m_Existed || m_Options.m_Force;

  const FileProtection before = exists ? ProtectionOf(m_Target) : FileProtection();
  LiftReadOnly(m_Target, before);
  // The method's own save: measured first, then written in pieces while
  // they are in the cache, never held whole.
  SecureFile file;
  file.SetReplaceExisting(replace);
  if (options.m_OnNewBody) file.SetBodyObserver(options.m_OnNewBody);
  if (options.m_BeforeReplace) file.SetBeforeReplace(options.m_BeforeReplace);
  bool written = false;
  PersistError error;
  try {
    if (!file.Open(m_Target.c_str(), SecureFile::kOpenWrite, nullptr)) {
      error = file.LastError();
    } else if (saved.Archive(&file, kModeSave) <= 0) {
      error = saved.LastError();
    } else {
      written = true;
    }
  } catch (const FrameworkException& exception) {
    error = PersistError(PersistError::Kind::kInternal, std::string(), 0,
                         exception.what());
  }
  RestoreProtection(m_Target, before);
  if (!written) {
    if (error.m_Kind == PersistError::Kind::kExists) {
      return Fail(Failure::kExists, "already exists (made since the edit began)");
    }
    const std::string reason = error.ToString();
    return Fail(Failure::kWrite, reason.empty() ? "cannot be written" : reason);
  }
  m_OwnershipNote = OwnershipChange(m_Target, m_Path, before);
  m_Existed = true;
  m_Stamp.m_Target = CanonicalPath(m_Target);
  m_Stamp.m_Checksum = file.Checksum();
  m_Stamp.m_Known =
      Retry([&] { return CurrentFileIo()->Identify(m_Target, &m_Stamp.m_Identity); })
          .Ok();
  // Whatever this edit writes is in this version's form.
  m_SameForm = true;
  return true;
}

int MethodFileEdit::Load(const std::string& path, CVelMarisMethod& method,
                         MethodFileStamp* stamp, PersistError* error) {
  MethodFileEdit edit(&method);
  Options options;
  options.m_Lock = false;
  options.m_Force = true;  // a plain load refuses nothing it can read
  options.m_CheckForm = false;
  const bool loaded = edit.Open(path, options);
  if (!loaded) {
    if (error != nullptr) {
      *error = edit.LastFailure() == Failure::kLoad
                   ? edit.LoadError()
                   : PersistError(PersistError::Kind::kOpen, std::string(), 0,
                                  "cannot load " + path + ": " + edit.Reason());
    }
    return 0;
  }
  if (stamp != nullptr) *stamp = edit.Stamp();
  return 1;
}

}  // namespace velmaris
