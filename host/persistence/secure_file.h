// A method file on disk, written so that no stored method is ever lost.
//
// File form (little-endian):
//   file    = magic "VMLCMETH", u16 major = 1, u16 minor = 0, object,
//             u32 CRC-32C of every byte before it
//   object  = u32 field count, field*
//   field   = u16 name length, name bytes, i32 type code,
//             u32 payload length, payload
//   payload = 4: the member's 4 bytes; -3: the string's bytes;
//             -1: object; -2: the routine's items in order (raw bytes from
//             SimpleArchive, objects from ArchiveArchive)
//
// Opened for writing, nothing touches the target until Commit: the bytes go
// to a new temporary beside it (whole, or in pieces as they are made), which is flushed, closed and then atomically
// renamed over the target, and the folder is synced; a sync failure puts the
// old file back (velmaris::AtomicFile, atomic_file.h, is that road). A file
// object destroyed without a successful Commit removes its temporary, so a
// failed or interrupted save leaves any old file byte-identical. Every
// system call goes through the installed FileIo (file_io.h); interrupted
// calls are made again, a failed flush never is.
//
// Opened for reading, the whole file is read and its magic, version and
// checksum are verified before Open returns; a damaged file fails to open
// and no member of any object is touched.
//
// Not thread-safe; one object per file and thread.
#ifndef VELMARIS_HOST_SECURE_FILE_H_
#define VELMARIS_HOST_SECURE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/persistence/atomic_file.h"
#include "host/persistence/file_io.h"
#include "host/persistence/read_buffer.h"
#include "host/runtime/export.h"
#include "host/persistence/persist_error.h"

namespace velmaris {
class FileException;
}  // namespace velmaris

class VELMARIS_HOST_API SecureFile {
 public:
  static constexpr unsigned kOpenRead = 0;
  static constexpr unsigned kOpenWrite = 1;

  // The largest file a load reads and a save writes; anything near it is
  // not a method (they are a few kilobytes).
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

  static constexpr std::uint16_t kFormatMajor = 1;
  static constexpr std::uint16_t kFormatMinor = 0;

  SecureFile();
  // A file reached through `io` instead of the installed FileIo, so that a
  // caller can hold a method file's bytes in memory (an image that is never
  // on disk) and still run every check and step that a disk file takes.
  explicit SecureFile(std::shared_ptr<velmaris::FileIo> io);
  SecureFile(const SecureFile&) = delete;
  SecureFile& operator=(const SecureFile&) = delete;
  // Closes the file; an uncommitted temporary is removed. Never throws.
  virtual ~SecureFile();

  // Opens `path` for reading (flags 0) or writing (flags 1). Returns nonzero
  // when open. On failure returns 0 and, when `error` is not null, fills it.
  virtual int Open(const char* path, unsigned flags,
                   velmaris::FileException* error);

  // Opens the bytes of a whole method file held in memory, as Open opens a
  // file for reading: the same checks, errors and messages, with `name`
  // where they would name the path. The bytes are not copied; they must
  // stay as they are while the file is open.
  int OpenImage(const unsigned char* data, std::size_t size, const char* name);

  // Makes `bytes` the whole method file in memory: it holds kBodyOffset
  // bytes of room followed by the body; the header is written into the
  // room and the checksum appended, exactly as a save to disk writes them.
  // Refused as a save to disk is, with `*error` set and `bytes` as it was,
  // when the file would be larger than kMaxFileBytes (`name` stands for
  // the path in the message).
  static bool SealImage(std::vector<unsigned char>& bytes, const char* name,
                        PersistError* error);

  bool IsOpen() const { return m_Open; }
  bool IsWriting() const { return m_Writing; }
  const std::string& Path() const { return m_Path; }
  const PersistError& LastError() const { return m_LastError; }

  // Reading: the object bytes between the header and the checksum (kept
  // in the whole file's buffer, so that a large file is not moved).
  const unsigned char* BodyData() const;
  std::size_t BodySize() const;
  // Byte offset of Body()[0] in the file, for error offsets.
  static constexpr std::uint64_t kBodyOffset = 12;

  // Writing: wraps `body` in the envelope and replaces the target with it.
  // Returns 1 on success; 0 on failure, with LastError() set and the target
  // untouched. At most one successful commit per open.
  int Commit(const std::vector<unsigned char>& body);
  // The same without copying the body: `file` holds kBodyOffset bytes of
  // room for the header followed by the body; the header is written into
  // that room and the checksum appended, so `file` ends up as the whole
  // file's bytes.
  int CommitInPlace(std::vector<unsigned char>& file);

  // Writing in pieces, so that a large body is never held whole:
  // BeginPieces announces the body's size (refused, as by Commit, when the
  // file would be too large); each WritePiece extends the checksum and goes
  // to the temporary at once, the first starting with kBodyOffset bytes of
  // room for the header, which is written into it; CommitPieces appends the
  // checksum to the last piece, writes it and replaces the target. The
  // pieces must add up to the announced size. Each returns 1 on success; 0
  // on failure, with LastError() set, the temporary removed and the target
  // untouched.
  int BeginPieces(std::uint64_t body_bytes);
  int WritePiece(unsigned char* data, std::size_t n);
  int CommitPieces(std::vector<unsigned char>& last);

  // The CRC-32C that ends the file: the one read (reading), or the one
  // written by the last successful commit (writing). 0 before either.
  std::uint32_t Checksum() const { return m_Checksum; }

  // Writing: called once every byte is in the temporary and before it
  // replaces the target; false (with `*error` set) fails the commit and
  // leaves the target as it was. For a record that must be on disk before
  // the new file is (an audit trail).
  void SetBeforeReplace(std::function<bool(std::string* error)> hook) {
    m_BeforeReplace = std::move(hook);
  }
  // Writing: called with the body's bytes (those between the header and
  // the checksum) in order, piece by piece as they go to the temporary,
  // so that a digest of a large body needs no copy of it.
  void SetBodyObserver(
      std::function<void(const unsigned char* data, std::size_t n)> observer) {
    m_BodyObserver = std::move(observer);
  }

  // Writing: whether a commit may replace a file that exists at the path
  // (the default), or must leave it alone and fail with
  // PersistError::Kind::kExists, so that of two saves racing to make one
  // new file exactly one succeeds. Kept across Open.
  void SetReplaceExisting(bool replace) { m_ReplaceExisting = replace; }
  bool ReplacesExisting() const { return m_ReplaceExisting; }

 private:
  void Discard() noexcept;
  void Reset(const char* path);
  int FailOpen(unsigned flags, PersistError::Kind kind, std::uint64_t offset,
               std::string message);
  // The checks of a whole file read into m_Bytes, whose bytes before the
  // last four sum to `crc`.
  int CheckEnvelope(std::uint32_t crc);
  int FailWrite(PersistError::Kind kind, std::uint64_t offset,
                const velmaris::IoResult& result);
  bool CanWrite();

  std::shared_ptr<velmaris::FileIo> m_Io;
  std::shared_ptr<velmaris::FileIo>
      m_OwnIo;  // the constructor's; null: the installed one
  std::string m_Path;
  std::unique_ptr<velmaris::AtomicFile> m_Writer;
  velmaris::FileHandle m_Handle = velmaris::kInvalidFileHandle;  // reading
  bool m_ReplaceExisting = true;
  bool m_Open = false;
  bool m_Writing = false;
  bool m_Committed = false;
  // Writing in pieces: the file bytes announced and those written so far,
  // and the checksum over them.
  std::uint64_t m_Announced = 0;
  std::uint64_t m_Written = 0;
  std::uint32_t m_Crc = 0;
  std::uint32_t m_Checksum = 0;
  std::function<bool(std::string*)> m_BeforeReplace;
  std::function<void(const unsigned char*, std::size_t)> m_BodyObserver;
  bool m_InPieces = false;
  // Reading: the whole file, in m_Body (never filled before the read fills
  // it) or in the caller's image.
  velmaris::ReadBuffer m_Body;
  const unsigned char* m_Bytes = nullptr;
  std::size_t m_BodyBytes = 0;
  PersistError m_LastError;
};

#endif  // VELMARIS_HOST_SECURE_FILE_H_
