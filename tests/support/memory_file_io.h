// A FileIo that keeps every file in memory, for sweeps that load thousands
// of damaged files (truncations, bit flips) and for the fuzz targets, where
// touching the disk would cost more than the code under test.
//
// Paths are plain keys: there are no folders, so a temporary "beside" the
// target is the target's name with a suffix. Rename replaces atomically by
// construction; Flush and SyncDirectory do nothing. LockExclusive hands out
// a handle and locks nothing (one process, one thread). KeepBackup keeps the
// FileIo default (unsupported), so a save replaces without an undo name.
//
// Not thread-safe. Install it with SetFileIo for the life of a test.
#ifndef VELMARIS_TESTS_SUPPORT_MEMORY_FILE_IO_H_
#define VELMARIS_TESTS_SUPPORT_MEMORY_FILE_IO_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "host/persistence/file_io.h"

class MemoryFileIo : public velmaris::FileIo {
 public:
  // The stored files, by path.
  std::map<std::string, std::string>& Files() { return m_Files; }
  void Put(const std::string& path, std::string bytes) {
    m_Files[path] = std::move(bytes);
  }
  // The bytes stored as `path`, or empty.
  std::string Get(const std::string& path) const {
    auto it = m_Files.find(path);
    return it == m_Files.end() ? std::string() : it->second;
  }
  std::size_t OpenHandles() const { return m_Open.size(); }

  velmaris::IoResult OpenRead(const std::string& path,
                              velmaris::FileHandle* handle) override {
    *handle = velmaris::kInvalidFileHandle;
    if (m_Files.count(path) == 0)
      return Failure(velmaris::IoResult::Code::kNotFound);
    *handle = Track(Handle{path, 0, false});
    return velmaris::IoResult::Success();
  }

  velmaris::IoResult Size(velmaris::FileHandle handle,
                          std::uint64_t* size) override {
    auto it = m_Open.find(handle);
    if (it == m_Open.end()) return Failure(velmaris::IoResult::Code::kFailed);
    *size = m_Files[it->second.m_Path].size();
    return velmaris::IoResult::Success();
  }

  velmaris::IoResult Read(velmaris::FileHandle handle, void* buffer,
                          std::size_t n, std::size_t* got) override {
    *got = 0;
    auto it = m_Open.find(handle);
    if (it == m_Open.end()) return Failure(velmaris::IoResult::Code::kFailed);
    const std::string& bytes = m_Files[it->second.m_Path];
    std::size_t& pos = it->second.m_Position;
    if (pos < bytes.size()) {
      *got = std::min(n, bytes.size() - pos);
      std::memcpy(buffer, bytes.data() + pos, *got);
      pos += *got;
    }
    return velmaris::IoResult::Success();
  }

  velmaris::IoResult CreateTemp(const std::string& target,
                                std::string* temp_path,
                                velmaris::FileHandle* handle) override {
    *handle = velmaris::kInvalidFileHandle;
    std::string path;
    do {
      path = target + ".tmp" + std::to_string(m_NextTemp++);
    } while (m_Files.count(path) != 0);
    m_Files[path].clear();
    *temp_path = path;
    *handle = Track(Handle{path, 0, true});
    return velmaris::IoResult::Success();
  }

  velmaris::IoResult Write(velmaris::FileHandle handle, const void* data,
                           std::size_t n, std::size_t* written) override {
    *written = 0;
    auto it = m_Open.find(handle);
    if (it == m_Open.end() || !it->second.m_Writing) {
      return Failure(velmaris::IoResult::Code::kFailed);
    }
    m_Files[it->second.m_Path].append(static_cast<const char*>(data), n);
    *written = n;
    return velmaris::IoResult::Success();
  }

  velmaris::IoResult Flush(velmaris::FileHandle handle) override {
    return m_Open.count(handle) != 0
               ? velmaris::IoResult::Success()
               : Failure(velmaris::IoResult::Code::kFailed);
  }

  velmaris::IoResult Close(velmaris::FileHandle handle) override {
    return m_Open.erase(handle) != 0
               ? velmaris::IoResult::Success()
               : Failure(velmaris::IoResult::Code::kFailed);
  }

  velmaris::IoResult Rename(const std::string& from,
                            const std::string& to) override {
    auto it = m_Files.find(from);
    if (it == m_Files.end())
      return Failure(velmaris::IoResult::Code::kNotFound);
    std::string bytes = std::move(it->second);
    m_Files.erase(it);
    m_Files[to] = std::move(bytes);
    return velmaris::IoResult::Success();
  }

  velmaris::IoResult RenameNoReplace(const std::string& from,
                                     const std::string& to) override {
    if (m_Files.count(to) != 0)
      return Failure(velmaris::IoResult::Code::kExists);
    return Rename(from, to);
  }

  velmaris::IoResult SyncDirectory(const std::string& /*path*/) override {
    return velmaris::IoResult::Success();
  }

  velmaris::IoResult Remove(const std::string& path) override {
    return m_Files.erase(path) != 0
               ? velmaris::IoResult::Success()
               : Failure(velmaris::IoResult::Code::kNotFound);
  }

  velmaris::IoResult LockExclusive(const std::string& path,
                                   velmaris::FileHandle* handle) override {
    m_Files[path];
    *handle = Track(Handle{path, 0, false});
    return velmaris::IoResult::Success();
  }

 private:
  struct Handle {
    std::string m_Path;
    std::size_t m_Position;
    bool m_Writing;
  };

  static velmaris::IoResult Failure(velmaris::IoResult::Code code) {
    velmaris::IoResult result;
    result.m_Code = code;
    result.m_Message =
        code == velmaris::IoResult::Code::kNotFound ? "no such file"
        : code == velmaris::IoResult::Code::kExists ? "file exists"
                                                    : "bad handle";
    return result;
  }

  velmaris::FileHandle Track(Handle handle) {
    const velmaris::FileHandle id = m_NextHandle++;
    m_Open.emplace(id, std::move(handle));
    return id;
  }

  std::map<std::string, std::string> m_Files;
  std::map<velmaris::FileHandle, Handle> m_Open;
  velmaris::FileHandle m_NextHandle = 3;
  unsigned m_NextTemp = 0;
};

#endif  // VELMARIS_TESTS_SUPPORT_MEMORY_FILE_IO_H_
