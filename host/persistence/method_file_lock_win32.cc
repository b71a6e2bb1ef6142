/*
 * Makes one try at the lock by locking a byte of a file beside the method. The method itself is
 * not opened here, so no try reports kMoved. Contention comes back as kBusy, which Lock retries;
 * other errors end its wait as kFailed.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "host/persistence/method_file_lock.h"
#include "host/runtime/windows_error.h"

namespace velmaris {

MethodFileLock::Attempt MethodFileLock::TryOnce(
    const std::string& path, const std::function<void()>& before_lock,
    std::intptr_t* handle, std::string* error) {
  // Without this check OPEN_ALWAYS below would create a lock file for a missing method.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = "cannot open " + path + ": " + WindowsErrorText(GetLastError());
    return Attempt::kFailed;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "cannot lock " + path + ": it is a folder";
    return Attempt::kFailed;
  }
  const std::string lock_path = path + ".lock";
  // All sharing is granted so that rival editors can open the file too and compete at LockFileEx.
  HANDLE file = CreateFileA(
      lock_path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    // A lock file whose last holder is closing it cannot be opened until it
    // is gone.
    if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) {
      return Attempt::kBusy;
    }
    *error = "cannot lock " + path + ": " + WindowsErrorText(err);
    return Attempt::kFailed;
  }
  if (before_lock) before_lock();
  OVERLAPPED whole = {};
  // Locks one byte at offset 0; a range past the end is allowed, so the file can stay empty.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                  1, 0, &whole)) {
    // Read before CloseHandle, which may change it.
    const DWORD err = GetLastError();
    CloseHandle(file);
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
      return Attempt::kBusy;
    }
    *error = "cannot lock " + path + ": " + WindowsErrorText(err);
    return Attempt::kFailed;
  }
  *handle = reinterpret_cast<std::intptr_t>(file);
  return Attempt::kLocked;
}

void MethodFileLock::Release(std::intptr_t handle) noexcept {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  OVERLAPPED whole = {};
  // Unlocked before the close, which alone may leave the lock for a while.
  UnlockFileEx(file, 0, 1, 0, &whole);
  CloseHandle(file);
}

}  // namespace velmaris
