#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/persistence/method_file_lock.h"

namespace velmaris {

MethodFileLock::Attempt MethodFileLock::TryOnce(
    const std::string& path, const std::function<void()>& before_lock,
    std::intptr_t* handle, std::string* error) {
  // Without O_NONBLOCK a FIFO at the path would wait for a writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return Attempt::kFailed;
  }
  struct stat locked;
  if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
    *error = "cannot lock " + path + ": not a regular file";
    ::close(fd);
    return Attempt::kFailed;
  }
  if (before_lock) before_lock();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK || err == EINTR) return Attempt::kBusy;
    *error = "cannot lock " + path + ": " + std::strerror(err);
    return Attempt::kFailed;
  }
  // The previous holder may have put a new file under the name between the
  // open and the lock: then this lock guards nothing.
  struct stat now;
  if (::stat(path.c_str(), &now) != 0 || now.st_dev != locked.st_dev ||
      now.st_ino != locked.st_ino) {
    ::close(fd);
    return Attempt::kMoved;
  }
  *handle = fd;
  return Attempt::kLocked;
}

void MethodFileLock::Release(std::intptr_t handle) noexcept {
  // Closing the only descriptor of the open file releases the flock.
  (void)::close(static_cast<int>(handle));
}

}  // namespace velmaris
