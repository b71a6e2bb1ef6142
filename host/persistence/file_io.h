// The file-system calls that SecureFile and FileRegistry make, behind one
// seam so that tests can make any single call fail, be interrupted or write
// short. One implementation per platform (file_io_posix.cc,
// file_io_win32.cc); tests install their own with SetFileIo
// (tests/support/faulty_file_io.h wraps the platform's and injects faults).
//
// Contract for every operation: kInterrupted means that nothing happened and
// the caller may simply call again (SecureFile does, a bounded number of
// times), except for Close, which always releases the handle, whatever it
// reports, and is never called twice for one handle. Any other failure is
// final for that call. Implementations must be safe to call from several
// threads; the installed one is shared by every file of the process.
#ifndef VELMARIS_HOST_FILE_IO_H_
#define VELMARIS_HOST_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/runtime/export.h"

namespace velmaris {

using FileHandle = std::intptr_t;  // a descriptor or a HANDLE value
constexpr FileHandle kInvalidFileHandle = -1;

struct VELMARIS_HOST_API IoResult {
  enum class Code : int {
    kOk = 0,
    kInterrupted,  // nothing happened; the caller may simply retry
    kNotFound,
    kFailed,
    kUnsupported,  // the file system cannot do this (KeepBackup only)
    kExists,       // RenameNoReplace: a file already has the name
  };
  Code m_Code = Code::kOk;
  int m_SystemError = 0;   // errno or GetLastError()
  std::string m_Message;   // the system's reason, for error messages

  bool Ok() const { return m_Code == Code::kOk; }
  static IoResult Success() { return IoResult(); }
};

// Which file a name holds at one moment: equal identities are one file (the
// same device and file number) with the same size and last write. A replace
// always gives the name another file; a write in place changes the last
// write time.
struct VELMARIS_HOST_API FileIdentity {
  std::uint64_t m_Device = 0;
  std::uint64_t m_Index = 0;     // inode, or the file index on Windows
  std::uint64_t m_Size = 0;
  std::int64_t m_WriteTime = 0;  // nanoseconds, in the system's own epoch

  bool operator==(const FileIdentity& other) const {
    return m_Device == other.m_Device && m_Index == other.m_Index &&
           m_Size == other.m_Size && m_WriteTime == other.m_WriteTime;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

class VELMARIS_HOST_API FileIo {
 public:
  virtual ~FileIo();

  virtual IoResult OpenRead(const std::string& path, FileHandle* handle) = 0;
  virtual IoResult Size(FileHandle handle, std::uint64_t* size) = 0;
  // Reads up to `n` bytes; *got == 0 at the end of the file.
  virtual IoResult Read(FileHandle handle, void* buffer, std::size_t n,
                        std::size_t* got) = 0;
  // Creates a new, exclusive temporary file in the folder of `target`.
  virtual IoResult CreateTemp(const std::string& target,
                              std::string* temp_path, FileHandle* handle) = 0;
  // May write fewer than `n` bytes (*written tells how many).
  virtual IoResult Write(FileHandle handle, const void* data, std::size_t n,
                         std::size_t* written) = 0;
  // Forces the file's data to stable storage. A failure other than
  // kInterrupted may have lost written pages that a second flush would not
  // report again, so the file must then be given up.
  virtual IoResult Flush(FileHandle handle) = 0;
  // Releases `handle` in every case (see above); a failure reports that
  // written data may not have reached the file.
  virtual IoResult Close(FileHandle handle) = 0;
  // Atomically replaces `to` with `from`.
  virtual IoResult Rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` only if nothing has that name, in one step:
  // of two callers racing for one name exactly one succeeds, the other gets
  // kExists and its `from` stays where it is. The default implementation
  // reports kUnsupported.
  virtual IoResult RenameNoReplace(const std::string& from,
                                   const std::string& to);
  // Makes a rename in the folder that holds `path` durable.
  virtual IoResult SyncDirectory(const std::string& path) = 0;
  virtual IoResult Remove(const std::string& path) = 0;
  // Gives the existing file `target` a second name beside it (a hard link),
  // so that a replacement of `target` can be undone by renaming the second
  // name back. kNotFound when there is no target, kUnsupported where the
  // file system has no such names; the default implementation reports
  // kUnsupported, and a save then goes ahead without the undo.
  virtual IoResult KeepBackup(const std::string& target,
                              std::string* backup_path);
  // Opens `path` for appending, creating it (with the permissions a new
  // file gets) when `create` and it does not exist: every Write then goes
  // to the end of the file. kNotFound when it does not exist and `create`
  // is false. The default implementation reports kUnsupported.
  virtual IoResult OpenAppend(const std::string& path, bool create,
                              FileHandle* handle);
  // Opens (creating) `path` and takes an exclusive advisory lock on it,
  // waiting for other holders. Close releases the lock.
  virtual IoResult LockExclusive(const std::string& path,
                                 FileHandle* handle) = 0;
  // The file that `path` names once every symbolic link on the way to it is
  // followed (`path` itself when it is no link), so that a save through a
  // link replaces the file the link names and keeps the link. A link that
  // leads nowhere, or in a loop, is kFailed (kNotFound for a dangling one)
  // with the system's reason. The default implementation follows nothing.
  virtual IoResult ResolveLinks(const std::string& path, std::string* target);
  // The identity of the file `path` names now (kNotFound when there is
  // none). The default implementation reports kUnsupported.
  virtual IoResult Identify(const std::string& path, FileIdentity* identity);
  // Best effort, after a save of `target` succeeded: removes the
  // temporaries and second names of `target` that a save by a process that
  // no longer runs left behind (leftover_files.h), never one of a live
  // writer. The default implementation removes nothing.
  virtual void SweepLeftovers(const std::string& target);
};

// The platform's implementation.
VELMARIS_HOST_API std::shared_ptr<FileIo> PlatformFileIo();
// The implementation in use (the platform's unless a test installed one).
VELMARIS_HOST_API std::shared_ptr<FileIo> CurrentFileIo();
// Installs `io` (null restores the platform's) and returns the previous one.
VELMARIS_HOST_API std::shared_ptr<FileIo> SetFileIo(std::shared_ptr<FileIo> io);

}  // namespace velmaris

#endif  // VELMARIS_HOST_FILE_IO_H_
