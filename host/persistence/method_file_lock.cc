/*
 * Turns the platform's single non-waiting try into a bounded wait: Lock repeats TryOnce until it
 * wins, fails or passes the deadline, and keeps the handle that Unlock gives to Release.
 */
#include "host/persistence/method_file_lock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace velmaris {

MethodFileLock::~MethodFileLock() { Unlock(); }

void MethodFileLock::Unlock() noexcept {
  if (m_Handle != kNone) Release(m_Handle);
  m_Handle = kNone;
}

MethodFileLock::Result MethodFileLock::Lock(const std::string& path,
                                            int wait_ms) {
  using Clock = std::chrono::steady_clock;
  // An earlier lock is dropped first, so it is gone even if this call fails.
  Unlock();
  m_Error.clear();
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
  // Short naps first: most edits take a few milliseconds.
  std::chrono::milliseconds nap(1);
  for (;;) {
    std::intptr_t handle = kNone;
    std::string error;
    const Attempt attempt = TryOnce(path, m_BeforeLock, &handle, &error);
    if (attempt == Attempt::kLocked) {
      m_Handle = handle;
      return Result::kLocked;
    }
    if (attempt == Attempt::kFailed) {
      m_Error = error;
      return Result::kFailed;
    }
    const Clock::time_point now = Clock::now();
    // Tested after the try, so a wait of 0 still makes one attempt.
    if (now >= deadline) {
      m_Error = "locked by another edit";
      return Result::kBusy;
    }
    // A file that was replaced while this one waited is tried again at once.
    if (attempt == Attempt::kMoved) continue;
    std::this_thread::sleep_for(std::min<Clock::duration>(nap, deadline - now));
    // Naps run 1, 2, 4, 8, 16, then 20 ms.
    nap = std::min(nap * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace velmaris
