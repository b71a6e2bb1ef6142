// An exclusive edit lock on one method file, held for the whole of a read,
// change and replace, so that two editors of one file never both start from
// the same bytes and one of them silently undoes the other. Advisory: it
// binds those who take it (every editing command of the tool, and any host
// that opts in), not a plain load or save.
//
// POSIX: flock() on the method file itself. A replace gives the name a new
// file, so after each wait the lock is checked to be on the file that has
// the name now, and taken again on that one if not; nothing is left beside
// the method. Windows: LockFileEx on "FILE.lock" beside it, opened by every
// editor with delete-on-close, so that the lock file goes with the last
// editor that had it open and a new one can only be made when no editor
// holds the old one. A process that ends, however it ends, releases the
// lock.
//
// Lock waits a bounded time for another holder and then reports kBusy; it
// never proceeds without the lock. A missing file is kFailed: there is
// nothing to edit. Not thread-safe; one object per lock. Two objects of one
// process exclude each other like two processes do.
#ifndef VELMARIS_HOST_METHOD_FILE_LOCK_H_
#define VELMARIS_HOST_METHOD_FILE_LOCK_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "host/runtime/export.h"

namespace velmaris {

class VELMARIS_HOST_API MethodFileLock {
 public:
  enum class Result { kLocked, kBusy, kFailed };
  static constexpr int kDefaultWaitMs = 10000;

  MethodFileLock() = default;
  MethodFileLock(const MethodFileLock&) = delete;
  MethodFileLock& operator=(const MethodFileLock&) = delete;
  ~MethodFileLock();  // releases the lock

  // Takes the lock on the method file `path` (the file a symbolic link names,
  // if it is one), waiting at most `wait_ms` milliseconds for another holder.
  Result Lock(const std::string& path, int wait_ms = kDefaultWaitMs);
  void Unlock() noexcept;

  bool Held() const { return m_Handle != kNone; }
  // Why the last Lock did not succeed: "locked by another edit" for kBusy,
  // the system's reason for kFailed.
  const std::string& Error() const { return m_Error; }

  // Run at every try between opening the file and locking it: the one
  // window in which a holder can put a new file under the name and let go.
  // Lets a test put a replace exactly there rather than hope a race does.
  void SetBeforeLockStep(std::function<void()> step) { m_BeforeLock = std::move(step); }

 private:
  static constexpr std::intptr_t kNone = -1;
  enum class Attempt { kLocked, kBusy, kMoved, kFailed };

  // One try without waiting; platform code (method_file_lock_*.cc).
  static Attempt TryOnce(const std::string& path,
                         const std::function<void()>& before_lock,
                         std::intptr_t* handle, std::string* error);
  static void Release(std::intptr_t handle) noexcept;

  std::intptr_t m_Handle = kNone;
  std::string m_Error;
  std::function<void()> m_BeforeLock;
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_METHOD_FILE_LOCK_H_
