#include "host/persistence/secure_file.h"

#include <cstring>
#include <utility>

#include "host/persistence/coding.h"
#include "host/persistence/crc32c.h"
#include "host/report/format.h"
#include "host/runtime/framework_exception.h"

namespace {

using Kind = PersistError::Kind;
using velmaris::DecodeFixed16;
using velmaris::DecodeFixed32;
using velmaris::EncodeFixed16;
using velmaris::EncodeFixed32;
using velmaris::PutFixed32;

constexpr char kMagic[8] = {'V', 'M', 'L', 'C', 'M', 'E', 'T', 'H'};
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kChecksumBytes = 4;
// Method files are a few kilobytes; anything near this is not one.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;
// A call that keeps reporting an interruption, or a write that keeps making
// no progress, is a failure rather than a reason to spin.
constexpr int kMaxRetries = 64;

template <typename Call>
IoResult Retry(Call call) {
  IoResult result;
  for (int attempt = 0; attempt < kMaxRetries; ++attempt) {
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

}  // namespace

SecureFile::SecureFile() = default;

SecureFile::SecureFile(std::shared_ptr<FileIo> io) : m_OwnIo(std::move(io)) {}

SecureFile::~SecureFile() { Discard(); }

void SecureFile::Discard() noexcept {
  // Called from the destructor: a cleanup failure must never escape, and the
  // temporary is only ours to remove.
  try {
    if (m_Handle != kInvalidFileHandle && m_Io) (void)m_Io->Close(m_Handle);
    if (!m_TempPath.empty() && m_Io) {
      (void)Retry([&] { return m_Io->Remove(m_TempPath); });
    }
    if (!m_BackupPath.empty() && m_Io) {
      (void)Retry([&] { return m_Io->Remove(m_BackupPath); });
    }
  } catch (...) {
  }
  m_Handle = kInvalidFileHandle;
  m_TempPath.clear();
  m_BackupPath.clear();
}

int SecureFile::Open(const char* path, unsigned flags, FileException* error) {
  Discard();
  m_Open = false;
  m_Writing = false;
  m_Committed = false;
  m_Body.clear();
  m_LastError.Clear();
  m_Path = path != nullptr ? path : "";
  m_Io = m_OwnIo != nullptr ? m_OwnIo : CurrentFileIo();

  auto fail = [&](Kind kind, std::uint64_t offset, std::string message) {
    // Every message names the file, once.
    if (message.find(m_Path) == std::string::npos || m_Path.empty()) {
      message = (flags == kOpenWrite ? "cannot save " : "cannot load ") +
                m_Path + ": " + message;
    }
    m_LastError = PersistError(kind, std::string(), offset, std::move(message));
    if (m_Handle != kInvalidFileHandle) {
      (void)m_Io->Close(m_Handle);
      m_Handle = kInvalidFileHandle;
    }
    m_Body.clear();
    m_Body.shrink_to_fit();
    if (error != nullptr) {
      *error = FileException(m_LastError.ToString(), m_LastError);
    }
    return 0;
  };

  if (path == nullptr || *path == '\0') {
    return fail(Kind::kOpen, 0, "no file name");
  }
  if (flags == kOpenWrite) {
    FileHandle handle = kInvalidFileHandle;
    std::string temp;
    IoResult result =
        Retry([&] { return m_Io->CreateTemp(m_Path, &temp, &handle); });
    if (!result.Ok()) return fail(Kind::kOpen, 0, Reason(result));
    m_Handle = handle;
    m_TempPath = std::move(temp);
    m_Writing = true;
    m_Open = true;
    return 1;
  }
  if (flags != kOpenRead) {
    return fail(Kind::kInternal, 0, "unknown open flags");
  }

  FileHandle handle = kInvalidFileHandle;
  IoResult result = Retry([&] { return m_Io->OpenRead(m_Path, &handle); });
  if (!result.Ok()) return fail(Kind::kOpen, 0, Reason(result));
  m_Handle = handle;
  std::uint64_t size = 0;
  result = Retry([&] { return m_Io->Size(m_Handle, &size); });
  if (!result.Ok()) return fail(Kind::kOpen, 0, Reason(result));
  if (size > kMaxFileBytes) {
    return fail(Kind::kTooLarge, 0,
                "file of " + FormatDecimal(size) + " bytes is larger than " +
                    FormatDecimal(kMaxFileBytes));
  }
  // The size is only a hint: the file may shrink or grow while it is read.
  // Read one byte more than it claims so that growth is noticed.
  m_Body.resize(static_cast<std::size_t>(size) + 1);
  std::size_t have = 0;
  int stalls = 0;
  while (have < m_Body.size()) {
    std::size_t got = 0;
    result = m_Io->Read(m_Handle, m_Body.data() + have, m_Body.size() - have,
                        &got);
    if (result.m_Code == IoResult::Code::kInterrupted) {
      if (++stalls >= kMaxRetries) return fail(Kind::kOpen, have, Reason(result));
      continue;
    }
    if (!result.Ok()) return fail(Kind::kOpen, have, Reason(result));
    if (got == 0) break;
    stalls = 0;
    have += got;
  }
  if (have > size) {
    return fail(Kind::kOpen, size, "file changed while it was read");
  }
  m_Body.resize(have);
  // Every byte is in memory and the checksum below vouches for them; what
  // closing a file that was only read reports changes nothing about them.
  (void)m_Io->Close(m_Handle);
  m_Handle = kInvalidFileHandle;

  const std::size_t n = m_Body.size();
  if (n < sizeof kMagic) {
    // The start of a method file cut short is damage, not another file.
    if (n > 0 && std::memcmp(m_Body.data(), kMagic, n) == 0) {
      return fail(
          Kind::kTruncated, n,
          "file of " + FormatDecimal(n) + " bytes ends inside its header");
    }
    return fail(Kind::kBadMagic, 0, "not a method file");
  }
  if (std::memcmp(m_Body.data(), kMagic, sizeof kMagic) != 0) {
    return fail(Kind::kBadMagic, 0, "not a method file");
  }
  if (n < kHeaderBytes + kChecksumBytes) {
    return fail(
        Kind::kTruncated, n,
        "file of " + FormatDecimal(n) + " bytes ends inside its header");
  }
  const std::uint16_t major = DecodeFixed16(m_Body.data() + 8);
  const std::uint16_t minor = DecodeFixed16(m_Body.data() + 10);
  if (major != kFormatMajor) {
    return fail(Kind::kBadVersion, 8,
                "format " + FormatDecimal(major) + "." + FormatDecimal(minor) +
                    ", this build reads " + FormatDecimal(kFormatMajor) + ".x");
  }
  const std::uint32_t stored = DecodeFixed32(m_Body.data() + n - kChecksumBytes);
  const std::uint32_t actual = crc32c::Value(m_Body.data(), n - kChecksumBytes);
#if !defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  if (stored != actual) {
    return fail(Kind::kBadChecksum, n - kChecksumBytes,
                "the file is damaged (checksum does not match)");
  }
#else
  (void)stored;
  (void)actual;
#endif
  m_Open = true;
  return 1;
}

const unsigned char* SecureFile::BodyData() const {
  return m_Open && !m_Writing ? m_Body.data() + kHeaderBytes : nullptr;
}

std::size_t SecureFile::BodySize() const {
  return m_Open && !m_Writing ? m_Body.size() - kHeaderBytes - kChecksumBytes
                              : 0;
}

int SecureFile::Commit(const std::vector<unsigned char>& body) {
  std::vector<unsigned char> file;
  file.reserve(kHeaderBytes + body.size() + kChecksumBytes);
  file.resize(kHeaderBytes);
  file.insert(file.end(), body.begin(), body.end());
  return CommitInPlace(file);
}

int SecureFile::CommitInPlace(std::vector<unsigned char>& bytes) {
  m_LastError.Clear();
  if (!m_Open || !m_Writing || m_Committed || m_Handle == kInvalidFileHandle) {
    m_LastError = PersistError(Kind::kInternal, std::string(), 0,
                               "file is not open for writing");
    return 0;
  }
  if (bytes.size() < kHeaderBytes) {
    m_LastError = PersistError(Kind::kInternal, std::string(), 0,
                               "no room for the file header");
    return 0;
  }
  auto fail = [&](std::uint64_t offset, std::string message) {
    m_LastError = PersistError(Kind::kOpen, std::string(), offset,
                               "cannot save " + m_Path + ": " + message);
    Discard();
    m_Open = false;
    return 0;
  };
  // A file that a load would refuse is a method lost: refuse it here, where
  // the old file still stands.
  if (bytes.size() + kChecksumBytes > kMaxFileBytes) {
    const std::string message =
        "cannot save " + m_Path + ": the method takes " +
        FormatDecimal(bytes.size() + kChecksumBytes) +
        " bytes, more than a method file may hold (" +
        FormatDecimal(kMaxFileBytes) + ")";
    Discard();
    m_Open = false;
    m_LastError = PersistError(Kind::kTooLarge, std::string(), 0, message);
    return 0;
  }

  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  EncodeFixed16(bytes.data() + 8, kFormatMajor);
  EncodeFixed16(bytes.data() + 10, kFormatMinor);
  PutFixed32(bytes, crc32c::Value(bytes.data(), bytes.size()));

  std::size_t done = 0;
  int stalls = 0;
  while (done < bytes.size()) {
    std::size_t written = 0;
    IoResult result = m_Io->Write(m_Handle, bytes.data() + done,
                                  bytes.size() - done, &written);
    if (result.m_Code != IoResult::Code::kInterrupted && !result.Ok()) {
      return fail(done, Reason(result));
    }
    if (written > bytes.size() - done) {
      return fail(done, "write reported more bytes than it was given");
    }
    if (written == 0) {
      if (++stalls >= kMaxRetries) {
        return fail(done, result.Ok() ? "no progress writing" : Reason(result));
      }
      continue;
    }
    stalls = 0;
    done += written;
  }
  // A flush that failed may have lost pages that the next one would not
  // report again: never retry it, never rename such a file over the target.
  // An interrupted one did nothing and is simply made again.
  IoResult result = Retry([&] { return m_Io->Flush(m_Handle); });
  if (!result.Ok()) return fail(bytes.size(), Reason(result));
  const FileHandle handle = m_Handle;
  m_Handle = kInvalidFileHandle;
  // Close releases the handle whatever it reports; an interruption there
  // says nothing about bytes that the flush already made durable.
  result = m_Io->Close(handle);
  if (!result.Ok() && result.m_Code != IoResult::Code::kInterrupted) {
    return fail(bytes.size(), Reason(result));
  }

  // A second name for the old file lets a replacement whose folder cannot be
  // synced be undone, so that a failed save always leaves the old file.
  std::string backup;
  result = Retry([&] { return m_Io->KeepBackup(m_Path, &backup); });
  const bool new_target = result.m_Code == IoResult::Code::kNotFound;
  if (result.Ok()) {
    m_BackupPath = backup;
  } else if (!new_target &&
             result.m_Code != IoResult::Code::kUnsupported) {
    return fail(bytes.size(), Reason(result));
  }

  result = Retry([&] { return m_Io->Rename(m_TempPath, m_Path); });
  if (!result.Ok()) return fail(bytes.size(), Reason(result));
  m_TempPath.clear();
  m_Open = false;

  // Until the folder is synced the replacement may not survive a power loss:
  // a folder that cannot be synced is a failed save, and the old file goes
  // back in place when it can.
  result = Retry([&] { return m_Io->SyncDirectory(m_Path); });
  if (!result.Ok()) {
    std::string message = "cannot save " + m_Path + ": " + Reason(result);
    if (!m_BackupPath.empty()) {
      IoResult undo = Retry([&] { return m_Io->Rename(m_BackupPath, m_Path); });
      if (undo.Ok()) {
        m_BackupPath.clear();
        message += "; the old file was put back";
      } else {
        message += "; the old file could not be put back: " + Reason(undo);
      }
    } else if (new_target &&
               Retry([&] { return m_Io->Remove(m_Path); }).Ok()) {
      message += "; the new file was removed";
    }
    m_LastError =
        PersistError(Kind::kOpen, std::string(), bytes.size(), message);
    Discard();
    return 0;
  }
  m_Committed = true;
  // The new file is durable; the second name of the old one only goes. If
  // it cannot, a stray name is left, never a wrong file, and the save stands.
  if (!m_BackupPath.empty()) {
    (void)Retry([&] { return m_Io->Remove(m_BackupPath); });
    m_BackupPath.clear();
  }
  return 1;
}
