/*
 * Loads method files and rewrites them through an edit object, turning the library's failures into
 * short reasons or a ToolError. The load calls share one path: the name is converted, a SecureFile
 * opened and the method's own Archive run over it, and a PersistError becomes a LoadFailure whose
 * empty m_Reason means success. Writing goes through ToolEdit: its constructor opens the target,
 * the caller changes Method() or brings its own method, and Commit puts it in place. Both sides
 * word a failed load with the same helper.
 */
#include "tools/lcmethod/method_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

#include "host/persistence/file_io.h"
#include "host/persistence/pending_names.h"
#include "host/persistence/persist_error.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/file_bytes.h"
#include "host/text/value_text.h"
#include "tools/lcmethod/tool_error.h"

using velmaris::OneLine;

namespace {

// The library's messages name the file; a tool line names it already.
std::string WithoutPath(std::string message, const std::string& path) {
  // With an empty path the search text would be a single space, and every space in the message
  // would be erased.
  if (!path.empty()) {
    for (std::size_t at; (at = message.find(" " + path)) != std::string::npos;) {
      message.erase(at, path.size() + 1);
    }
  }
  // Tested after the path is gone: "cannot load /a/b: reason" has by then become "cannot load:
  // reason", which this prefix matches.
  const std::string load = "cannot load: ";
  if (message.compare(0, load.size(), load) == 0) message.erase(0, load.size());
  return message;
}

// Sorts an error into the parts of a LoadFailure; `native` is the path as the library saw it, the
// spelling its messages would hold.
LoadFailure Failure(const PersistError& error, const std::string& native,
                    const std::string& otherwise) {
  LoadFailure failure;
  if (!error.IsSet()) {
    // An empty m_Reason would read as a successful load, so an error that was never set still gets
    // a text.
    failure.m_Reason = otherwise;
    return failure;
  }
  PersistError shown = error;
  shown.m_Message = WithoutPath(error.m_Message, native);
  if (error.m_Kind == PersistError::Kind::kBadMagic) {
    failure.m_NotAMethod = true;
    failure.m_Reason = "not a method file";
  } else if (error.m_Kind == PersistError::Kind::kOpen && error.m_Offset == 0) {
    // Nothing was read: the system's reason is the whole story.
    failure.m_Reason = shown.m_Message.empty() ? otherwise : shown.m_Message;
  } else {
    // ToString runs on the copy, so its text is built from the message without the path.
    failure.m_Reason = shown.ToString();
    failure.m_HasByte = true;
    failure.m_Byte = error.m_Offset;
    failure.m_Field = error.m_Field;
  }
  return failure;
}

// Loads `path`; on success, `*same_form` (when not null) tells whether
// saving the loaded method gives back the stored object byte for byte.
LoadFailure Load(const std::string& path, CVelMarisMethod* method,
                 bool* same_form) {
  std::string native;
  try {
    native = NativePath(path);
  } catch (const ToolError&) {
    // One such name among many checked files is that file's failure only.
    LoadFailure failure;
    failure.m_Reason = "the name has characters the method library cannot open";
    return failure;
  }
  SecureFile file;
  if (!file.Open(native.c_str(), SecureFile::kOpenRead, nullptr)) {
    return Failure(file.LastError(), native, "cannot be opened");
  }
  if (method->Archive(&file, kModeLoad) <= 0) {
    return Failure(method->LastError(), native, "does not load");
  }
  if (same_form != nullptr) {
    std::vector<unsigned char> bytes;
    // The same form is the same size: room for it at once, not doubled
    // up to it beside the file's own bytes.
    bytes.reserve(file.BodySize());
    SecureArchive archive(bytes, kModeSave);
    *same_form = method->Archive(archive) == 1 &&
                 bytes.size() == file.BodySize() &&
                 std::equal(bytes.begin(), bytes.end(), file.BodyData());
  }
  // The default m_Reason is empty, which callers take as loaded.
  return LoadFailure();
}

}  // namespace

LoadFailure TryLoadMethod(const std::string& path, CVelMarisMethod* method) {
  return Load(path, method, nullptr);
}

std::string TryLoadMethodFile(const std::string& path,
                              CVelMarisMethod* method) {
  return Load(path, method, nullptr).m_Reason;
}

bool StartsAsMethodFile(const std::string& path) {
  static const char kMagic[] = "VMLCMETH";
  std::shared_ptr<velmaris::FileIo> io = velmaris::CurrentFileIo();
  velmaris::FileHandle handle = velmaris::kInvalidFileHandle;
  std::string native;
  try {
    native = NativePath(path);
  } catch (const ToolError&) {
    return false;
  }
  if (!io->OpenRead(native, &handle).Ok()) return false;
  // Eight bytes: the magic without its terminating NUL.
  char head[sizeof kMagic - 1];
  std::size_t have = 0;
  // A read may give fewer bytes than asked, so they are gathered until the head is full.
  // Interrupted reads are retried, but a hundred of them in all end the loop, so it cannot spin
  // forever.
  for (int stalls = 0; have < sizeof head && stalls < 100;) {
    std::size_t got = 0;
    velmaris::IoResult result =
        io->Read(handle, head + have, sizeof head - have, &got);
    if (result.m_Code == velmaris::IoResult::Code::kInterrupted) {
      ++stalls;
      continue;
    }
    if (!result.Ok() || got == 0) break;
    have += got;
  }
  (void)io->Close(handle);
  // Compares just the bytes that arrived: a file holding only "VML" counts as a method file cut
  // short, while an empty one does not.
  return have > 0 && std::memcmp(head, kMagic, have) == 0;
}

void LoadMethodFile(const std::string& path, CVelMarisMethod* method) {
  std::string reason = TryLoadMethodFile(path, method);
  if (!reason.empty()) throw ToolError(ToolError::kFile, path + ": " + reason);
}

void RefuseToReplace(const std::string& path, bool replace) {
  if (!replace && PathExists(path)) {
    throw ToolError(ToolError::kFile,
                    path + ": already exists (--force replaces it)");
  }
}

int LockWaitMs() {
  const char* text = std::getenv("LCMETHOD_LOCK_WAIT_MS");
  if (text == nullptr || *text == '\0') {
    return velmaris::MethodFileLock::kDefaultWaitMs;
  }
  // A number with anything after it, such as "5s", leaves `end` short of the NUL and is refused.
  // Zero is accepted. The limit is one day, 86,400,000 ms, which fits an int; a value too large
  // for long comes back as LONG_MAX and fails the same test.
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 24L * 3600 * 1000) {
    throw ToolError(ToolError::kUsage,
                    std::string("LCMETHOD_LOCK_WAIT_MS: \"") + text +
                        "\" is not a number of milliseconds");
  }
  return static_cast<int>(value);
}


std::string ToolProgram() { return std::string("lcmethod ") + LCMETHOD_VERSION; }

velmaris::AuditRequest ToolAuditRequest(const std::string& command,
                                        const std::string& reason, bool force) {
  velmaris::AuditRequest request;
  request.m_Program = ToolProgram();
  request.m_Command = command;
  request.m_Reason = reason;
  request.m_Force = force;
  request.m_MinReasonCharacters = velmaris::RequiredReasonCharacters();
  return request;
}

ToolEdit::ToolEdit(const std::string& file, Mode mode, bool force,
                   const std::string& command, const std::string& reason)
    : m_File(file), m_Edit(ToolAuditRequest(command, reason, force)) {
  velmaris::MethodFileEdit::Options options;
  options.m_Mode = mode;
  options.m_Force = force;
  // Read before the try block, so a bad setting is a usage error raised before the file is opened.
  options.m_WaitMs = LockWaitMs();
  try {
    if (!m_Edit.Open(NativePath(file), options)) Throw();
  } catch (const velmaris::AuditRefusal& refusal) {
    // Keeps the refusal's own status, where Throw() reports kFile.
    throw ToolError(refusal.Status(), m_File + ": " + refusal.what());
  }
}

void ToolEdit::Commit(const CVelMarisMethod* method) {
  // An interrupted save takes its temporary with it.
  velmaris::RemovePendingFilesOnSignals();
  if (!m_Edit.Commit(method)) Throw();
  // The save has already succeeded here; the note is a warning and does not change the outcome.
  if (!m_Edit.Edit().OwnershipNote().empty()) {
    std::cerr << "lcmethod: " << OneLine(m_Edit.Edit().OwnershipNote()) << "\n";
  }
}

void ToolEdit::Throw() const {
  using Why = velmaris::MethodFileEdit::Failure;
  const velmaris::MethodFileEdit& edit = m_Edit.Edit();
  std::string reason = edit.Reason();
  switch (edit.LastFailure()) {
    case Why::kLoad:
      // The path is stripped as the edit's target, since m_File, the user's spelling, is put in
      // front below.
      reason = Failure(edit.LoadError(), edit.Target(), "does not load").m_Reason;
      break;
    case Why::kReadOnly:
      reason += " (--force replaces it all the same)";
      break;
    case Why::kOtherForm:
      reason += "; --force rewrites it in this version's form";
      break;
    case Why::kExists:
      reason = "already exists (--force replaces it)";
      break;
    case Why::kChanged:
      reason += "; nothing was written";
      break;
    default:
      break;
  }
  throw ToolError(ToolError::kFile, m_File + ": " + reason);
}

void SaveMethodFile(const std::string& path, CVelMarisMethod& method,
                    bool replace) {
  // `replace` serves as the edit's force, and the method passed to Commit is stored instead of the
  // edit's own.
  ToolEdit edit(path, ToolEdit::Mode::kCreate, replace);
  edit.Commit(&method);
}
