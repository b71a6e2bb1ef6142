#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/persistence/file_io.h"
#include "host/persistence/leftover_files.h"
#include "host/persistence/pending_names.h"
#include "host/persistence/save_names.h"
#include "host/report/format.h"

namespace velmaris {

namespace {

// Caps one read or write call; larger transfers loop in the caller.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
// The most names of a folder that one save's sweep looks at.
constexpr std::size_t kMaxSweptNames = 65536;

IoResult Error(int err, const std::string& what) {
  IoResult result;
  if (err == EINTR) {
    result.m_Code = IoResult::Code::kInterrupted;
  } else if (err == ENOENT || err == ENOTDIR) {
    result.m_Code = IoResult::Code::kNotFound;
  } else {
    result.m_Code = IoResult::Code::kFailed;
  }
  result.m_SystemError = err;
  result.m_Message = what + ": " + std::strerror(err);
  return result;
}

int Fd(FileHandle handle) { return static_cast<int>(handle); }

IoResult Exists(const std::string& path) {
  IoResult result = Error(EEXIST, "cannot create " + path);
  result.m_Code = IoResult::Code::kExists;
  return result;
}

std::string Folder(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class PosixFileIo final : public FileIo {
 public:
  IoResult OpenRead(const std::string& path, FileHandle* handle) override {
    *handle = kInvalidFileHandle;
    // Without O_NONBLOCK a FIFO would wait for a writer for ever; only a
    // regular file is read, and then in blocking mode.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Error(errno, "cannot open " + path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      return Error(err, "cannot open " + path);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      IoResult result =
          Error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "cannot open " + path);
      if (!S_ISDIR(st.st_mode)) {
        result.m_Message = "cannot open " + path + ": not a regular file";
      }
      return result;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
      const int err = errno;
      ::close(fd);
      return Error(err, "cannot open " + path);
    }
    *handle = fd;
    return IoResult::Success();
  }

  IoResult Size(FileHandle handle, std::uint64_t* size) override {
    struct stat st;
    if (::fstat(Fd(handle), &st) != 0) return Error(errno, "cannot stat");
    *size = static_cast<std::uint64_t>(st.st_size);
    return IoResult::Success();
  }

  IoResult Read(FileHandle handle, void* buffer, std::size_t n,
                std::size_t* got) override {
    *got = 0;
    if (n > kMaxTransfer) n = kMaxTransfer;
    ssize_t r = ::read(Fd(handle), buffer, n);
    if (r < 0) return Error(errno, "cannot read");
    *got = static_cast<std::size_t>(r);
    return IoResult::Success();
  }

  IoResult CreateTemp(const std::string& target, std::string* temp_path,
                      FileHandle* handle) override {
    *handle = kInvalidFileHandle;
    temp_path->clear();
    // A replaced file keeps its permissions; a folder can never be replaced,
    // so refuse it here rather than after the whole file was written.
    struct stat target_stat;
    bool target_exists = ::stat(target.c_str(), &target_stat) == 0;
    if (target_exists && S_ISDIR(target_stat.st_mode)) {
      return Error(EISDIR, "cannot write " + target);
    }
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate =
          velmaris::TemporaryNameFor(target, counter.fetch_add(1));
      // Noted before the file exists, so that a signal at any moment from
      // here on finds its name (pending_names.h).
      velmaris::NotePendingName(candidate);
      int fd = ::open(candidate.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        const int err = errno;
        velmaris::ForgetPendingName(candidate);
        if (err == EEXIST || err == EINTR) continue;
        return Error(err, "cannot create a temporary file beside " + target);
      }
      if (target_exists && S_ISREG(target_stat.st_mode)) {
        // Best effort, owner and group first (a change of owner clears the
        // set-id bits that the mode then puts back): only root may give a
        // file away, but any owner may give it one of its own groups. A
        // failure leaves ours, and the default permissions.
        if (::fchown(fd, target_stat.st_uid, target_stat.st_gid) != 0) {
          (void)::fchown(fd, static_cast<uid_t>(-1), target_stat.st_gid);
        }
        (void)::fchmod(fd, target_stat.st_mode & 07777);
      }
      *temp_path = candidate;
      *handle = fd;
      return IoResult::Success();
    }
    return Error(EEXIST, "cannot create a temporary file beside " + target);
  }

  IoResult Write(FileHandle handle, const void* data, std::size_t n,
                 std::size_t* written) override {
    *written = 0;
    if (n > kMaxTransfer) n = kMaxTransfer;
    ssize_t r = ::write(Fd(handle), data, n);
    if (r < 0) return Error(errno, "cannot write");
    *written = static_cast<std::size_t>(r);
    return IoResult::Success();
  }

  IoResult Flush(FileHandle handle) override {
    if (::fsync(Fd(handle)) != 0) return Error(errno, "cannot flush");
    return IoResult::Success();
  }

  IoResult Close(FileHandle handle) override {
    // The descriptor is released even when close reports EINTR, so never
    // retry it: the number may already belong to another file.
    if (::close(Fd(handle)) != 0 && errno != EINTR) {
      return Error(errno, "cannot close");
    }
    return IoResult::Success();
  }

  IoResult Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      return Error(errno, "cannot replace " + to);
    }
    velmaris::ForgetPendingName(from);
    return IoResult::Success();
  }

  IoResult RenameNoReplace(const std::string& from,
                           const std::string& to) override {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                    RENAME_NOREPLACE) == 0) {
      velmaris::ForgetPendingName(from);
      return IoResult::Success();
    }
    const int rename_error = errno;
    if (rename_error == EEXIST) return Exists(to);
    // Only a kernel or file system without the flag falls back to links.
    if (rename_error != EINVAL && rename_error != ENOSYS &&
        rename_error != ENOTSUP && rename_error != EOPNOTSUPP) {
      return Error(rename_error, "cannot create " + to);
    }
#endif
    // A second name made with link() is refused when the name is taken,
    // and made in one step when it is not.
    if (::link(from.c_str(), to.c_str()) != 0) {
      const int err = errno;
      if (err == EEXIST) return Exists(to);
      return Error(err, "cannot create " + to);
    }
    // The new file stands under its name; a temporary name that cannot go
    // is left for a later save to sweep, and the commit stands.
    for (int attempt = 0; attempt < 64; ++attempt) {
      if (::unlink(from.c_str()) == 0 || errno != EINTR) break;
    }
    velmaris::ForgetPendingName(from);
    return IoResult::Success();
  }

  IoResult SyncDirectory(const std::string& path) override {
    std::string folder = Folder(path);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Error(errno, "cannot open folder " + folder);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    // Some file systems cannot sync a folder at all; nothing more to do there.
    if (rc != 0 && err != EINVAL && err != ENOTSUP) {
      return Error(err, "cannot sync folder " + folder);
    }
    return IoResult::Success();
  }

  IoResult Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) {
      const int err = errno;
      if (err == ENOENT) velmaris::ForgetPendingName(path);
      return Error(err, "cannot remove " + path);
    }
    velmaris::ForgetPendingName(path);
    return IoResult::Success();
  }

  IoResult KeepBackup(const std::string& target,
                      std::string* backup_path) override {
    backup_path->clear();
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate =
          velmaris::SecondNameFor(target, counter.fetch_add(1));
      velmaris::NotePendingName(candidate);
      if (::link(target.c_str(), candidate.c_str()) == 0) {
        *backup_path = candidate;
        return IoResult::Success();
      }
      velmaris::ForgetPendingName(candidate);
      const int err = errno;
      // A name left by a process that was killed: take the next one.
      if (err == EEXIST || err == EINTR) continue;
      IoResult result = Error(err, "cannot keep the old " + target);
      if (err == EPERM || err == EMLINK || err == EXDEV || err == ENOTSUP ||
          err == EOPNOTSUPP || err == ENOSYS) {
        result.m_Code = IoResult::Code::kUnsupported;
      }
      return result;
    }
    return Error(EEXIST, "cannot keep the old " + target);
  }

  IoResult OpenAppend(const std::string& path, bool create,
                      FileHandle* handle) override {
    *handle = kInvalidFileHandle;
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0),
                    0666);
    if (fd < 0) return Error(errno, "cannot open " + path + " to append");
    // O_NONBLOCK keeps a FIFO from waiting for a reader; only a regular
    // file is appended to, and then in blocking mode.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      return Error(err, "cannot open " + path + " to append");
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return Error(EINVAL, "cannot append to " + path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    *handle = fd;
    return IoResult::Success();
  }

  IoResult LockExclusive(const std::string& path, FileHandle* handle) override {
    *handle = kInvalidFileHandle;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Error(errno, "cannot open lock file " + path);
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Error(err, "cannot lock " + path);
    }
    *handle = fd;
    return IoResult::Success();
  }

  IoResult ResolveLinks(const std::string& path, std::string* target) override {
    target->clear();
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      // Nothing at the name: a new file is made under the name itself.
      if (errno == ENOENT) {
        *target = path;
        return IoResult::Success();
      }
      return Error(errno, "cannot look at " + path);
    }
    if (!S_ISLNK(st.st_mode)) {
      *target = path;
      return IoResult::Success();
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
      const int err = errno;
      IoResult result = Error(err, "cannot follow the link " + path);
      return result;
    }
    *target = resolved;
    ::free(resolved);
    return IoResult::Success();
  }

  IoResult Identify(const std::string& path, FileIdentity* identity) override {
    *identity = FileIdentity();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Error(errno, "cannot look at " + path);
    identity->m_Device = static_cast<std::uint64_t>(st.st_dev);
    identity->m_Index = static_cast<std::uint64_t>(st.st_ino);
    identity->m_Size = static_cast<std::uint64_t>(st.st_size);
    identity->m_WriteTime =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return IoResult::Success();
  }

  void SweepLeftovers(const std::string& target) override {
    const std::string folder = Folder(target);
    const std::string::size_type slash = target.find_last_of('/');
    const std::string base =
        slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    // Only names of this very target: a file of another name is never ours
    // to judge here. The folder is read once per save, which costs about a
    // microsecond per name; past kMaxSweptNames a huge folder is left for
    // a tool's clean rather than slowing every save.
    std::size_t seen = 0;
    while (struct dirent* entry = ::readdir(dir)) {
      if (++seen > kMaxSweptNames) break;
      const std::string name = entry->d_name;
      if (name.size() <= base.size() ||
          name.compare(0, base.size(), base) != 0) {
        continue;
      }
      velmaris::LeftoverName leftover;
      if (!velmaris::ParseLeftoverName(name, &leftover) ||
          leftover.m_Target != base) {
        continue;
      }
      const std::string path =
          slash == std::string::npos ? name : folder + "/" + name;
      if (velmaris::LeftoverWriterGone(path, leftover)) {
        (void)::unlink(path.c_str());
      }
    }
    ::closedir(dir);
  }
};

}  // namespace

std::shared_ptr<FileIo> PlatformFileIo() {
  static std::shared_ptr<FileIo> io = std::make_shared<PosixFileIo>();
  return io;
}

}  // namespace velmaris
