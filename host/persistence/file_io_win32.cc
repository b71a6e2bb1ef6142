// FileIo on Win32. Paths are bytes in the host code page and go to the A
// functions unchanged. A replace is one MoveFileExA with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, retried for a moment
// when another program holds the target; a target marked read-only or a
// folder is refused before anything is written. The second name that lets a
// replace be undone is a hard link, made only where it can be removed again.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "host/persistence/file_io.h"
#include "host/persistence/leftover_files.h"
#include "host/persistence/save_names.h"
#include "host/runtime/windows_error.h"

namespace velmaris {

namespace {

// ReadFile and WriteFile take a DWORD count; stay well inside it.
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;

// A replace refused for a moment (a virus scanner or an indexer holding the
// target open) is tried again after 10, 20, 40, 80 and 160 ms.
constexpr int kReplaceAttempts = 6;
constexpr DWORD kFirstBackoffMs = 10;

HANDLE ToHandle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

FileHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

std::string SystemMessage(DWORD error) {
  return velmaris::WindowsErrorText(error);
}

bool IsNotFound(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH;
}

IoResult Failure(DWORD error) {
  IoResult result;
  result.m_Code =
      IsNotFound(error) ? IoResult::Code::kNotFound : IoResult::Code::kFailed;
  result.m_SystemError = static_cast<int>(error);
  result.m_Message = SystemMessage(error);
  return result;
}

IoResult LastFailure() { return Failure(GetLastError()); }

bool IsReadOnlyOrFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
             0;
}

// The folder part of `path` including its separator, or "" for a bare name.
std::string FolderOf(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) {
    return path.substr(0, cut + 1);
  }
  if (path.size() >= 2 && path[1] == ':') {
    return path.substr(0, 2);
  }
  return std::string();
}

class Win32FileIo : public FileIo {
 public:
  IoResult OpenRead(const std::string& path, FileHandle* handle) override {
    HANDLE file = CreateFileA(
        path.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return LastFailure();
    }
    *handle = FromHandle(file);
    return IoResult::Success();
  }

  IoResult Size(FileHandle handle, std::uint64_t* size) override {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(ToHandle(handle), &value)) {
      return LastFailure();
    }
    *size = static_cast<std::uint64_t>(value.QuadPart);
    return IoResult::Success();
  }

  IoResult Read(FileHandle handle, void* buffer, std::size_t n,
                std::size_t* got) override {
    DWORD count = 0;
    if (!ReadFile(ToHandle(handle), buffer,
                  static_cast<DWORD>(std::min(n, kMaxChunk)), &count,
                  nullptr)) {
      *got = 0;
      return LastFailure();
    }
    *got = count;
    return IoResult::Success();
  }

  IoResult CreateTemp(const std::string& target, std::string* temp_path,
                      FileHandle* handle) override {
    // A folder can never be replaced, nor can a file marked read-only (the
    // replace would refuse it; some file systems do not, so it is checked
    // here): refuse both before the whole file is written.
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) !=
            0) {
      IoResult result = Failure(ERROR_ACCESS_DENIED);
      result.m_Message =
          "cannot write " + target +
          ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ": it is a folder"
                                                        : ": it is read-only");
      return result;
    }
    // Beside the target, so that the replace stays on one volume; the name
    // is new on every try and the file is created only if it does not exist.
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = velmaris::TemporaryNameFor(
          target, m_Counter.fetch_add(1) ^ (GetTickCount64() << 16));
      HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        *temp_path = name;
        *handle = FromHandle(file);
        return IoResult::Success();
      }
      error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        break;
      }
    }
    return Failure(error);
  }

  IoResult Write(FileHandle handle, const void* data, std::size_t n,
                 std::size_t* written) override {
    DWORD count = 0;
    if (!WriteFile(ToHandle(handle), data,
                   static_cast<DWORD>(std::min(n, kMaxChunk)), &count,
                   nullptr)) {
      *written = 0;
      return LastFailure();
    }
    *written = count;
    return IoResult::Success();
  }

  IoResult Flush(FileHandle handle) override {
    if (!FlushFileBuffers(ToHandle(handle))) {
      return LastFailure();
    }
    return IoResult::Success();
  }

  IoResult Close(FileHandle handle) override {
    HANDLE file = ToHandle(handle);
    {
      std::lock_guard<std::mutex> guard(m_LockMutex);
      auto locked = m_Locked.find(handle);
      if (locked != m_Locked.end()) {
        OVERLAPPED whole = {};
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
        m_Locked.erase(locked);
      }
    }
    if (!CloseHandle(file)) {
      return LastFailure();
    }
    return IoResult::Success();
  }

  IoResult Rename(const std::string& from, const std::string& to) override {
    // A read-only target is refused as Windows refuses it (not every file
    // system does, Wine's among them).
    if (IsReadOnlyOrFolder(to)) {
      return Failure(ERROR_ACCESS_DENIED);
    }
    // One call replaces the target: there is never a moment without a file
    // at `to`, which delete-then-rename would open.
    DWORD backoff = kFirstBackoffMs;
    DWORD error = 0;
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
      if (attempt > 0) {
        Sleep(backoff);
        backoff *= 2;
      }
      if (MoveFileExA(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return IoResult::Success();
      }
      error = GetLastError();
      if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
        break;
      }
    }
    return Failure(error);
  }

  IoResult RenameNoReplace(const std::string& from,
                           const std::string& to) override {
    // Without MOVEFILE_REPLACE_EXISTING the move is refused when the name is
    // taken, in the same step that would take it.
    DWORD backoff = kFirstBackoffMs;
    DWORD error = 0;
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
      if (attempt > 0) {
        Sleep(backoff);
        backoff *= 2;
      }
      if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return IoResult::Success();
      }
      error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        IoResult result = Failure(error);
        result.m_Code = IoResult::Code::kExists;
        return result;
      }
      if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
        break;
      }
    }
    return Failure(error);
  }

  void SweepLeftovers(const std::string& target) override {
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(folder.size());
    WIN32_FIND_DATAA found;
    // Both forms begin with the target's name or with "~" and that name.
    for (const std::string& pattern :
         {folder + "~" + base + ".*.tmp", folder + base + ".old*"}) {
      HANDLE search = FindFirstFileA(pattern.c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        const std::string name = found.cFileName;
        velmaris::LeftoverName leftover;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !velmaris::ParseLeftoverName(name, &leftover) ||
            leftover.m_Target != base) {
          continue;
        }
        const std::string path = folder + name;
        if (velmaris::LeftoverWriterGone(path, leftover)) {
          (void)DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }

  IoResult SyncDirectory(const std::string&) override {
    // MOVEFILE_WRITE_THROUGH returns only once the replace is on disk;
    // Windows has no separate folder flush.
    return IoResult::Success();
  }

  IoResult Remove(const std::string& path) override {
    if (!DeleteFileA(path.c_str())) {
      return LastFailure();
    }
    return IoResult::Success();
  }

  IoResult KeepBackup(const std::string& target,
                      std::string* backup_path) override {
    backup_path->clear();
    // No name is made that a failed save could not remove again: not for a
    // read-only target (its second name is read-only too), and not while
    // another program holds the file without sharing delete access (the
    // replace could not go through then either). The probe handle, which
    // shares everything, stays open while the link is made.
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      IoResult result = Failure(ERROR_ACCESS_DENIED);
      result.m_Code = IoResult::Code::kUnsupported;
      return result;
    }
    HANDLE probe = CreateFileA(
        target.c_str(), DELETE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      IoResult result = LastFailure();
      if (result.m_Code != IoResult::Code::kNotFound) {
        result.m_Code = IoResult::Code::kUnsupported;
      }
      return result;
    }
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name =
          velmaris::SecondNameFor(target, m_Counter.fetch_add(1));
      if (CreateHardLinkA(name.c_str(), target.c_str(), nullptr)) {
        CloseHandle(probe);
        *backup_path = name;
        return IoResult::Success();
      }
      error = GetLastError();
      // A name left by a process that was killed: take the next one.
      if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
        break;
      }
    }
    CloseHandle(probe);
    IoResult result = Failure(error);
    // The second name only guards a folder flush, which cannot fail here
    // (see SyncDirectory). A volume without hard links (FAT, many shares)
    // or a target that another program holds must not fail a save that
    // would otherwise go through, so every refusal but a missing target
    // reads as "not available".
    if (result.m_Code != IoResult::Code::kNotFound) {
      result.m_Code = IoResult::Code::kUnsupported;
    }
    return result;
  }

  IoResult OpenAppend(const std::string& path, bool create,
                      FileHandle* handle) override {
    *handle = kInvalidFileHandle;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
    HANDLE file = CreateFileA(
        path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return LastFailure();
    }
    *handle = FromHandle(file);
    return IoResult::Success();
  }

  IoResult LockExclusive(const std::string& path,
                         FileHandle* handle) override {
    HANDLE file = CreateFileA(
        path.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return LastFailure();
    }
    OVERLAPPED whole = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD,
                    &whole)) {
      IoResult failure = LastFailure();
      CloseHandle(file);
      return failure;
    }
    std::lock_guard<std::mutex> guard(m_LockMutex);
    m_Locked.insert(FromHandle(file));
    *handle = FromHandle(file);
    return IoResult::Success();
  }

  IoResult ResolveLinks(const std::string& path, std::string* target) override {
    target->clear();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      // No link (or nothing at all: a new file is made under the name).
      *target = path;
      return IoResult::Success();
    }
    HANDLE file = CreateFileA(path.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastFailure();
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleA(file, buffer, sizeof buffer, 0);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (n == 0 || n >= sizeof buffer) return Failure(n == 0 ? error : ERROR_FILENAME_EXCED_RANGE);
    std::string resolved(buffer, n);
    // The final path comes as "\\?\C:\..." (or "\\?\UNC\server\..."),
    // which the A functions take too, but messages read better without it.
    if (resolved.compare(0, 8, "\\\\?\\UNC\\") == 0) {
      resolved = "\\" + resolved.substr(7);
    } else if (resolved.compare(0, 4, "\\\\?\\") == 0) {
      resolved = resolved.substr(4);
    }
    *target = resolved;
    return IoResult::Success();
  }

  IoResult Identify(const std::string& path, FileIdentity* identity) override {
    *identity = FileIdentity();
    HANDLE file = CreateFileA(path.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastFailure();
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = GetFileInformationByHandle(file, &info);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) return Failure(error);
    identity->m_Device = info.dwVolumeSerialNumber;
    identity->m_Index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity->m_Size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    identity->m_WriteTime = static_cast<std::int64_t>(
        ((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
         info.ftLastWriteTime.dwLowDateTime) * 100);
    return IoResult::Success();
  }

 private:
  std::atomic<std::uint64_t> m_Counter{0};
  // Handles that hold a lock: Close releases it before closing, as closing
  // alone may leave it in place for a while.
  std::mutex m_LockMutex;
  std::set<FileHandle> m_Locked;
};

}  // namespace

std::shared_ptr<FileIo> PlatformFileIo() {
  static const std::shared_ptr<FileIo> io = std::make_shared<Win32FileIo>();
  return io;
}

}  // namespace velmaris
