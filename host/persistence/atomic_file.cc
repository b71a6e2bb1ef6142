#include "host/persistence/atomic_file.h"

#include <utility>

namespace velmaris {
namespace {

template <typename Call>
IoResult Retry(Call call) {
  IoResult result;
  for (int attempt = 0; attempt < AtomicFile::kMaxRetries; ++attempt) {
    result = call();
    if (result.m_Code != IoResult::Code::kInterrupted) return result;
  }
  return result;
}

std::string Reason(const IoResult& result) {
  if (!result.m_Message.empty()) return result.m_Message;
  return result.m_Code == IoResult::Code::kInterrupted ? "interrupted"
                                                       : "failed";
}

IoResult Failure(std::string message) {
  IoResult result;
  result.m_Code = IoResult::Code::kFailed;
  result.m_Message = std::move(message);
  return result;
}

}  // namespace

AtomicFile::AtomicFile() : AtomicFile(CurrentFileIo()) {}

AtomicFile::AtomicFile(std::shared_ptr<FileIo> io) : m_Io(std::move(io)) {}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() noexcept {
  // Called from the destructor: a cleanup failure must never escape, and
  // only the temporary and the second name are ours to remove.
  try {
    if (m_Handle != kInvalidFileHandle) (void)m_Io->Close(m_Handle);
    if (!m_TempPath.empty()) {
      (void)Retry([&] { return m_Io->Remove(m_TempPath); });
    }
    if (!m_BackupPath.empty()) {
      (void)Retry([&] { return m_Io->Remove(m_BackupPath); });
    }
  } catch (...) {
  }
  m_Handle = kInvalidFileHandle;
  m_TempPath.clear();
  m_BackupPath.clear();
}

IoResult AtomicFile::Fail(IoResult result) {
  Discard();
  if (result.Ok()) result.m_Code = IoResult::Code::kFailed;
  if (result.m_Message.empty()) result.m_Message = Reason(result);
  return result;
}

IoResult AtomicFile::Create(const std::string& target) {
  Discard();
  m_Target = target;
  // Through a symbolic link the file it names is replaced and the link
  // stays: replacing the link itself would leave the file it named as it
  // was, and every other program that reads it through the link would go
  // on seeing the old method.
  std::string resolved;
  IoResult result = Retry([&] { return m_Io->ResolveLinks(target, &resolved); });
  if (!result.Ok()) return Fail(result);
  m_Target = resolved;
  FileHandle handle = kInvalidFileHandle;
  std::string temp;
  result = Retry([&] { return m_Io->CreateTemp(m_Target, &temp, &handle); });
  if (!result.Ok()) return Fail(result);
  m_Handle = handle;
  m_TempPath = std::move(temp);
  return result;
}

IoResult AtomicFile::Write(const void* data, std::size_t n,
                           std::size_t* done_out) {
  std::size_t done = 0;
  if (done_out != nullptr) *done_out = 0;
  if (m_Handle == kInvalidFileHandle) {
    return Failure("the file is not open for writing");
  }
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  int stalls = 0;
  while (done < n) {
    std::size_t written = 0;
    IoResult result = m_Io->Write(m_Handle, bytes + done, n - done, &written);
    if (result.m_Code != IoResult::Code::kInterrupted && !result.Ok()) {
      return Fail(result);
    }
    if (written > n - done) {
      return Fail(Failure("write reported more bytes than it was given"));
    }
    if (written == 0) {
      if (++stalls >= kMaxRetries) {
        return Fail(result.Ok() ? Failure("no progress writing") : result);
      }
      continue;
    }
    stalls = 0;
    done += written;
    if (done_out != nullptr) *done_out = done;
  }
  return IoResult::Success();
}

IoResult AtomicFile::Commit(Replace replace) {
  if (m_Handle == kInvalidFileHandle) {
    return Failure("the file is not open for writing");
  }
  // A flush that failed may have lost pages that the next one would not
  // report again: never retry it, never rename such a file over the target.
  // An interrupted one did nothing and is simply made again.
  IoResult result = Retry([&] { return m_Io->Flush(m_Handle); });
  if (!result.Ok()) return Fail(result);
  const FileHandle handle = m_Handle;
  m_Handle = kInvalidFileHandle;
  // Close releases the handle whatever it reports; an interruption there
  // says nothing about bytes that the flush already made durable.
  result = m_Io->Close(handle);
  if (!result.Ok() && result.m_Code != IoResult::Code::kInterrupted) {
    return Fail(result);
  }

  bool new_target = true;
  if (replace == Replace::kExisting) {
    // A second name for the old file lets a replacement whose folder cannot
    // be synced be undone, so that a failed save always leaves the old file.
    std::string backup;
    result = Retry([&] { return m_Io->KeepBackup(m_Target, &backup); });
    new_target = result.m_Code == IoResult::Code::kNotFound;
    if (result.Ok()) {
      m_BackupPath = backup;
    } else if (!new_target && result.m_Code != IoResult::Code::kUnsupported) {
      return Fail(result);
    }
    result = Retry([&] { return m_Io->Rename(m_TempPath, m_Target); });
  } else {
    result = Retry([&] { return m_Io->RenameNoReplace(m_TempPath, m_Target); });
  }
  if (!result.Ok()) return Fail(result);
  m_TempPath.clear();

  // Until the folder is synced the replacement may not survive a power loss:
  // a folder that cannot be synced is a failed commit, and the old file goes
  // back in place when it can.
  result = Retry([&] { return m_Io->SyncDirectory(m_Target); });
  if (!result.Ok()) {
    std::string message = Reason(result);
    if (!m_BackupPath.empty()) {
      IoResult undo =
          Retry([&] { return m_Io->Rename(m_BackupPath, m_Target); });
      if (undo.Ok()) {
        m_BackupPath.clear();
        message += "; the old file was put back";
      } else {
        message += "; the old file could not be put back: " + Reason(undo);
      }
    } else if (new_target &&
               Retry([&] { return m_Io->Remove(m_Target); }).Ok()) {
      message += "; the new file was removed";
    }
    result.m_Message = message;
    return Fail(result);
  }
  // The new file is durable; the second name of the old one only goes. If
  // it cannot, a stray name is left, never a wrong file, and the commit
  // stands.
  if (!m_BackupPath.empty()) {
    (void)Retry([&] { return m_Io->Remove(m_BackupPath); });
    m_BackupPath.clear();
  }
  m_Io->SweepLeftovers(m_Target);
  return IoResult::Success();
}

IoResult WriteFileAtomically(const std::string& target, const void* data,
                             std::size_t n, AtomicFile::Replace replace) {
  AtomicFile file;
  IoResult result = file.Create(target);
  if (result.Ok()) result = file.Write(data, n);
  if (result.Ok()) result = file.Commit(replace);
  return result;
}

}  // namespace velmaris
