/*
 * Supplies fallback answers for the optional FileIo calls, so that an implementation has to write
 * only the pure virtual ones, and keeps the process-wide choice of implementation. One mutex
 * guards a single slot that SetFileIo fills and CurrentFileIo reads; an empty slot means the
 * platform's.
 */
#include "host/persistence/file_io.h"

#include <mutex>
#include <utility>

namespace velmaris {

FileIo::~FileIo() = default;

IoResult FileIo::KeepBackup(const std::string& /*target*/,
                            std::string* backup_path) {
  backup_path->clear();
  IoResult result;
  result.m_Code = IoResult::Code::kUnsupported;
  result.m_Message = "no second names for files here";
  return result;
}

IoResult FileIo::RenameNoReplace(const std::string& /*from*/,
                                 const std::string& /*to*/) {
  IoResult result;
  result.m_Code = IoResult::Code::kUnsupported;
  result.m_Message = "no rename that refuses an existing name here";
  return result;
}

IoResult FileIo::OpenAppend(const std::string& /*path*/, bool /*create*/,
                            FileHandle* handle) {
  *handle = kInvalidFileHandle;
  IoResult result;
  result.m_Code = IoResult::Code::kUnsupported;
  result.m_Message = "appending is not supported";
  return result;
}

IoResult FileIo::ResolveLinks(const std::string& path, std::string* target) {
  *target = path;
  // Success, not kUnsupported: the unchanged path is itself a usable answer.
  return IoResult::Success();
}

IoResult FileIo::Identify(const std::string& /*path*/,
                          FileIdentity* identity) {
  *identity = FileIdentity();
  IoResult result;
  result.m_Code = IoResult::Code::kUnsupported;
  result.m_Message = "no file identities here";
  return result;
}

void FileIo::SweepLeftovers(const std::string& /*target*/) {}

namespace {

std::mutex& IoMutex() {
  static std::mutex mutex;
  return mutex;
}

// The reference outlives the lock, so hold IoMutex for as long as it is used.
std::shared_ptr<FileIo>& InstalledIo() {
  static std::shared_ptr<FileIo> io;
  return io;
}

}  // namespace

std::shared_ptr<FileIo> CurrentFileIo() {
  {
    std::lock_guard<std::mutex> lock(IoMutex());
    // The copy shares ownership, so a caller's implementation survives a later SetFileIo.
    if (InstalledIo()) return InstalledIo();
  }
  return PlatformFileIo();
}

std::shared_ptr<FileIo> SetFileIo(std::shared_ptr<FileIo> io) {
  std::lock_guard<std::mutex> lock(IoMutex());
  // With nothing installed this is null, and passing that null back later empties the slot again.
  std::shared_ptr<FileIo> previous = std::move(InstalledIo());
  InstalledIo() = std::move(io);
  return previous;
}

}  // namespace velmaris
