#include "host/persistence/secure_file.h"

#include <algorithm>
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
// A load reads its file in pieces of this size, each summed while it is in
// the cache.
constexpr std::size_t kReadPieceBytes = std::size_t{256} << 10;
// A call that keeps reporting an interruption, or a write that keeps making
// no progress, is a failure rather than a reason to spin.
constexpr int kMaxRetries = 64;

// Hands back the first result that is not an interruption, success or failure alike; after
// kMaxRetries attempts the last interruption itself is returned. The call may run many times, so
// it must be repeatable.
template <typename Call>
velmaris::IoResult Retry(Call call) {
  velmaris::IoResult result;
  for (int attempt = 0; attempt < kMaxRetries; ++attempt) {
    result = call();
    if (result.m_Code != velmaris::IoResult::Code::kInterrupted) return result;
  }
  return result;
}

// The magic and version that open every method file, into its first
// kHeaderBytes bytes.
void WriteHeader(unsigned char* file) {
  std::memcpy(file, kMagic, sizeof kMagic);
  EncodeFixed16(file + 8, SecureFile::kFormatMajor);
  EncodeFixed16(file + 10, SecureFile::kFormatMinor);
}

// Why a save of a file of `file_bytes` bytes to `path` is refused.
std::string TooLargeMessage(const std::string& path, std::uint64_t file_bytes) {
  return "cannot save " + path + ": the method takes " +
         velmaris::FormatDecimal(file_bytes) +
         " bytes, more than a method file may hold (" +
         velmaris::FormatDecimal(SecureFile::kMaxFileBytes) + ")";
}

// Why a file of `size` bytes is not loaded.
std::string TooLargeToLoad(std::uint64_t size) {
  return "file of " + velmaris::FormatDecimal(size) + " bytes is larger than " +
         velmaris::FormatDecimal(SecureFile::kMaxFileBytes);
}

std::string Reason(const velmaris::IoResult& result) {
  if (!result.m_Message.empty()) return result.m_Message;
  return result.m_Code == velmaris::IoResult::Code::kInterrupted ? "interrupted"
                                                                 : "failed";
}

}  // namespace

SecureFile::SecureFile() = default;

// A null `io` is accepted: Open then falls back to the current FileIo.
SecureFile::SecureFile(std::shared_ptr<velmaris::FileIo> io)
    : m_OwnIo(std::move(io)) {}

SecureFile::~SecureFile() { Discard(); }

void SecureFile::Discard() noexcept {
  // Called from the destructor: a cleanup failure must never escape.
  try {
    // Open closes its handle on success and on failure alike, so one is left here only after an
    // exception, such as a failed allocation of the read buffer.
    if (m_Handle != velmaris::kInvalidFileHandle && m_Io)
      (void)m_Io->Close(m_Handle);
  } catch (...) {
  }
  m_Handle = velmaris::kInvalidFileHandle;
  // The writer removes its own temporary.
  m_Writer.reset();
}

void SecureFile::Reset(const char* path) {
  Discard();
  m_Open = false;
  m_Writing = false;
  m_Committed = false;
  m_InPieces = false;
  m_Body = velmaris::ReadBuffer();
  m_Bytes = nullptr;
  m_BodyBytes = 0;
  m_LastError.Clear();
  m_Checksum = 0;
  m_Path = path != nullptr ? path : "";
}

int SecureFile::FailOpen(unsigned flags, Kind kind, std::uint64_t offset,
                         std::string message) {
  // Every message names the file, once.
  if (message.find(m_Path) == std::string::npos || m_Path.empty()) {
    message = (flags == kOpenWrite ? "cannot save " : "cannot load ") +
              m_Path + ": " + message;
  }
  m_LastError = PersistError(kind, std::string(), offset, std::move(message));
  if (m_Handle != velmaris::kInvalidFileHandle) {
    (void)m_Io->Close(m_Handle);
    m_Handle = velmaris::kInvalidFileHandle;
  }
  m_Body = velmaris::ReadBuffer();
  m_Bytes = nullptr;
  m_BodyBytes = 0;
  return 0;
}

int SecureFile::Open(const char* path, unsigned flags,
                     velmaris::FileException* error) {
  Reset(path);
  m_Io = m_OwnIo != nullptr ? m_OwnIo : velmaris::CurrentFileIo();

  auto fail = [&](Kind kind, std::uint64_t offset, std::string message) {
    FailOpen(flags, kind, offset, std::move(message));
    if (error != nullptr) {
      *error = velmaris::FileException(m_LastError.ToString(), m_LastError);
    }
    return 0;
  };

  if (path == nullptr || *path == '\0') {
    return fail(Kind::kOpen, 0, "no file name");
  }
  if (flags == kOpenWrite) {
    auto writer = std::make_unique<velmaris::AtomicFile>(m_Io);
    velmaris::IoResult result = writer->Create(m_Path);
    if (!result.Ok()) return fail(Kind::kOpen, 0, Reason(result));
    m_Writer = std::move(writer);
    m_Writing = true;
    m_Open = true;
    return 1;
  }
  if (flags != kOpenRead) {
    return fail(Kind::kInternal, 0, "unknown open flags");
  }

  velmaris::FileHandle handle = velmaris::kInvalidFileHandle;
  velmaris::IoResult result =
      Retry([&] { return m_Io->OpenRead(m_Path, &handle); });
  if (!result.Ok()) return fail(Kind::kOpen, 0, Reason(result));
  m_Handle = handle;
  std::uint64_t size = 0;
  result = Retry([&] { return m_Io->Size(m_Handle, &size); });
  if (!result.Ok()) return fail(Kind::kOpen, 0, Reason(result));
  if (size > kMaxFileBytes) {
    return fail(Kind::kTooLarge, 0, TooLargeToLoad(size));
  }
  // The size is only a hint: the file may shrink or grow while it is read.
  // Read one byte more than it claims so that growth is noticed. The buffer
  // is left unfilled: the read is the first to touch its pages, so a large
  // file is not written through memory twice. It is read a cache's worth at
  // a time and each piece summed while it is still in the cache, so the
  // checksum takes no second pass over the bytes; everything but the last
  // four bytes read so far is summed, which at the end is exactly what the
  // stored checksum covers.
  const std::size_t room = static_cast<std::size_t>(size) + 1;
  m_Body = velmaris::ReadBuffer(room);
  unsigned char* const body = m_Body.Data();
  std::size_t have = 0;
  std::size_t summed = 0;
  std::uint32_t crc = 0;
  int stalls = 0;
  while (have < room) {
    std::size_t got = 0;
    const std::size_t want = std::min(room - have, kReadPieceBytes);
    result = m_Io->Read(m_Handle, body + have, want, &got);
    if (result.m_Code == velmaris::IoResult::Code::kInterrupted) {
      if (++stalls >= kMaxRetries) return fail(Kind::kOpen, have, Reason(result));
      continue;
    }
    if (!result.Ok()) return fail(Kind::kOpen, have, Reason(result));
    if (got == 0) break;
    stalls = 0;
    have += got;
    // A file that grew fails below; nothing past its claimed size is summed.
    if (have > size) break;
    if (have > kChecksumBytes && have - kChecksumBytes > summed) {
      crc = velmaris::crc32c::Extend(crc, body + summed,
                                     have - kChecksumBytes - summed);
      summed = have - kChecksumBytes;
    }
  }
  if (have > size) {
    return fail(Kind::kOpen, size, "file changed while it was read");
  }
  m_Bytes = body;
  m_BodyBytes = have;
  // Every byte is in memory and the checksum below vouches for them; what
  // closing a file that was only read reports changes nothing about them.
  (void)m_Io->Close(m_Handle);
  m_Handle = velmaris::kInvalidFileHandle;
  if (CheckEnvelope(crc) == 0) {
    if (error != nullptr) {
      *error = velmaris::FileException(m_LastError.ToString(), m_LastError);
    }
    return 0;
  }
  return 1;
}

int SecureFile::OpenImage(const unsigned char* data, std::size_t size,
                          const char* name) {
  Reset(name);
  if (data == nullptr && size > 0) {
    return FailOpen(kOpenRead, Kind::kInternal, 0, "no bytes");
  }
  if (size > kMaxFileBytes) {
    return FailOpen(kOpenRead, Kind::kTooLarge, 0, TooLargeToLoad(size));
  }
  m_Bytes = data;
  m_BodyBytes = size;
  const std::uint32_t crc =
      size > kChecksumBytes
          ? velmaris::crc32c::Extend(0, data, size - kChecksumBytes)
          : 0;
  return CheckEnvelope(crc);
}

int SecureFile::CheckEnvelope(std::uint32_t crc) {
  auto fail = [&](Kind kind, std::uint64_t offset, std::string message) {
    return FailOpen(kOpenRead, kind, offset, std::move(message));
  };
  const unsigned char* bytes = m_Bytes;
  const std::size_t n = m_BodyBytes;
  if (n < sizeof kMagic) {
    // The start of a method file cut short is damage, not another file.
    if (n > 0 && std::memcmp(bytes, kMagic, n) == 0) {
      return fail(Kind::kTruncated, n,
                  "file of " + velmaris::FormatDecimal(n) +
                      " bytes ends inside its header");
    }
    return fail(Kind::kBadMagic, 0, "not a method file");
  }
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    return fail(Kind::kBadMagic, 0, "not a method file");
  }
  if (n < kHeaderBytes + kChecksumBytes) {
    return fail(Kind::kTruncated, n,
                "file of " + velmaris::FormatDecimal(n) +
                    " bytes ends inside its header");
  }
  const std::uint16_t major = DecodeFixed16(bytes + 8);
  const std::uint16_t minor = DecodeFixed16(bytes + 10);
  if (major != kFormatMajor) {
    return fail(Kind::kBadVersion, 8,
                "format " + velmaris::FormatDecimal(major) + "." +
                    velmaris::FormatDecimal(minor) + ", this build reads " +
                    velmaris::FormatDecimal(kFormatMajor) + ".x");
  }
  const std::uint32_t stored = DecodeFixed32(bytes + n - kChecksumBytes);
  m_Checksum = stored;
  // Summed while it was read: n >= kChecksumBytes here.
  const std::uint32_t actual = crc;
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

bool SecureFile::SealImage(std::vector<unsigned char>& bytes, const char* name,
                           PersistError* error) {
  if (bytes.size() < kHeaderBytes) {
    *error = PersistError(Kind::kInternal, std::string(), 0,
                          "no room for the file header");
    return false;
  }
  const std::uint64_t file_bytes =
      static_cast<std::uint64_t>(bytes.size()) + kChecksumBytes;
  if (file_bytes > kMaxFileBytes) {
    *error = PersistError(Kind::kTooLarge, std::string(), 0,
                          TooLargeMessage(name != nullptr ? name : "", file_bytes));
    return false;
  }
  WriteHeader(bytes.data());
  PutFixed32(bytes, velmaris::crc32c::Value(bytes.data(), bytes.size()));
  return true;
}

const unsigned char* SecureFile::BodyData() const {
  return m_Open && !m_Writing ? m_Bytes + kHeaderBytes : nullptr;
}

std::size_t SecureFile::BodySize() const {
  // A file of 116 bytes has a body of 116 - 12 - 4 = 100.
  return m_Open && !m_Writing ? m_BodyBytes - kHeaderBytes - kChecksumBytes
                              : 0;
}

int SecureFile::Commit(const std::vector<unsigned char>& body) {
  std::vector<unsigned char> file;
  // Reserves the checksum's four bytes as well, so that appending them in CommitPieces does not
  // reallocate and copy the body again.
  file.reserve(kHeaderBytes + body.size() + kChecksumBytes);
  file.resize(kHeaderBytes);
  file.insert(file.end(), body.begin(), body.end());
  return CommitInPlace(file);
}

// `bytes` must start with kHeaderBytes of room before the body. That room is overwritten with the
// header and the checksum is appended, so the caller's vector comes back changed.
int SecureFile::CommitInPlace(std::vector<unsigned char>& bytes) {
  m_LastError.Clear();
  if (!CanWrite()) return 0;
  if (bytes.size() < kHeaderBytes) {
    m_LastError = PersistError(Kind::kInternal, std::string(), 0,
                               "no room for the file header");
    return 0;
  }
  // Announces exactly what the vector holds, so CommitPieces finds the sizes equal and sends it
  // all as the one piece.
  if (BeginPieces(bytes.size() - kHeaderBytes) != 1) return 0;
  return CommitPieces(bytes);
}

bool SecureFile::CanWrite() {
  if (!m_Open || !m_Writing || m_Committed || !m_Writer ||
      !m_Writer->IsOpen()) {
    m_LastError = PersistError(Kind::kInternal, std::string(), 0,
                               "file is not open for writing");
    return false;
  }
  return true;
}

// Ends the save: the temporary is dropped and the file counts as closed, so further writes are
// refused until the next Open. `offset` is the place in the file that was reached.
int SecureFile::FailWrite(Kind kind, std::uint64_t offset,
                          const velmaris::IoResult& result) {
  m_LastError = PersistError(kind, std::string(), offset,
                             "cannot save " + m_Path + ": " + Reason(result));
  Discard();
  m_Open = false;
  m_InPieces = false;
  return 0;
}

int SecureFile::BeginPieces(std::uint64_t body_bytes) {
  m_LastError.Clear();
  if (!CanWrite()) return 0;
  // A file that a load would refuse is a method lost: refuse it here, where
  // the old file still stands.
  const std::uint64_t file_bytes =
      body_bytes > kMaxFileBytes ? kMaxFileBytes + 1
                                 : kHeaderBytes + body_bytes + kChecksumBytes;
  if (file_bytes > kMaxFileBytes) {
    const std::string message =
        TooLargeMessage(m_Path, kHeaderBytes + body_bytes + kChecksumBytes);
    Discard();
    m_Open = false;
    m_LastError = PersistError(Kind::kTooLarge, std::string(), 0, message);
    return 0;
  }
  if (m_InPieces && m_Written > 0) {
    // An earlier save into this file stopped after some of its bytes went
    // out: start again on a new temporary.
    velmaris::IoResult result = m_Writer->Create(m_Path);
    if (!result.Ok()) return FailWrite(Kind::kOpen, 0, result);
  }
  m_Announced = kHeaderBytes + body_bytes;
  m_Written = 0;
  m_Crc = 0;
  m_InPieces = true;
  return 1;
}

int SecureFile::WritePiece(unsigned char* data, std::size_t n) {
  if (!CanWrite()) return 0;
  if (!m_InPieces || n > m_Announced - m_Written ||
      (m_Written == 0 && n < kHeaderBytes)) {
    velmaris::IoResult result;
    result.m_Code = velmaris::IoResult::Code::kFailed;
    result.m_Message = "the pieces do not fit the announced size";
    return FailWrite(Kind::kInternal, m_Written, result);
  }
  if (m_BodyObserver) {
    const std::size_t skip = m_Written == 0 ? kHeaderBytes : 0;
    m_BodyObserver(data + skip, n - skip);
  }
  if (m_Written == 0) WriteHeader(data);
  m_Crc = velmaris::crc32c::Extend(m_Crc, data, n);
  std::size_t done = 0;
  velmaris::IoResult result = m_Writer->Write(data, n, &done);
  if (!result.Ok()) return FailWrite(Kind::kOpen, m_Written + done, result);
  m_Written += n;
  return 1;
}

int SecureFile::CommitPieces(std::vector<unsigned char>& last) {
  if (!CanWrite()) return 0;
  if (!m_InPieces || last.size() != m_Announced - m_Written ||
      (m_Written == 0 && last.size() < kHeaderBytes)) {
    velmaris::IoResult result;
    result.m_Code = velmaris::IoResult::Code::kFailed;
    result.m_Message = "the pieces do not add up to the announced size";
    return FailWrite(Kind::kInternal, m_Written, result);
  }
  if (m_BodyObserver) {
    const std::size_t skip = m_Written == 0 ? kHeaderBytes : 0;
    m_BodyObserver(last.data() + skip, last.size() - skip);
  }
  if (m_Written == 0) WriteHeader(last.data());
  // The checksum rides with the last bytes: a small file is one write.
  const std::uint32_t checksum =
      velmaris::crc32c::Extend(m_Crc, last.data(), last.size());
  PutFixed32(last, checksum);
  std::size_t done = 0;
  velmaris::IoResult result = m_Writer->Write(last.data(), last.size(), &done);
  if (!result.Ok()) return FailWrite(Kind::kOpen, m_Written + done, result);
  m_Written += last.size();
  if (m_BeforeReplace) {
    std::string reason;
    if (!m_BeforeReplace(&reason)) {
      result.m_Code = velmaris::IoResult::Code::kFailed;
      result.m_Message = reason.empty() ? "refused before the replace" : reason;
      return FailWrite(Kind::kOpen, m_Written, result);
    }
  }
  result = m_Writer->Commit(m_ReplaceExisting
                                ? velmaris::AtomicFile::Replace::kExisting
                                : velmaris::AtomicFile::Replace::kNever);
  if (!result.Ok()) {
    if (result.m_Code == velmaris::IoResult::Code::kExists) {
      m_LastError = PersistError(Kind::kExists, std::string(), 0,
                                 "cannot save " + m_Path + ": already exists");
      Discard();
      m_Open = false;
      m_InPieces = false;
      return 0;
    }
    return FailWrite(Kind::kOpen, m_Written, result);
  }
  m_Writer.reset();
  m_Open = false;
  m_InPieces = false;
  m_Committed = true;
  m_Checksum = checksum;
  return 1;
}
