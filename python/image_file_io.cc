#include "python/image_file_io.h"

#include <algorithm>
#include <cstring>

namespace velmaris_python {

namespace {

IoResult Failure(const char* message) {
  IoResult result;
  result.m_Code = IoResult::Code::kFailed;
  result.m_Message = message;
  return result;
}

}  // namespace

IoResult ImageFileIo::OpenRead(const std::string& /*path*/,
                               FileHandle* handle) {
  m_ReadPosition = 0;
  *handle = kReadHandle;
  return IoResult::Success();
}

IoResult ImageFileIo::Size(FileHandle handle, std::uint64_t* size) {
  if (handle != kReadHandle) return Failure("not open for reading");
  *size = m_Image.size();
  return IoResult::Success();
}

IoResult ImageFileIo::Read(FileHandle handle, void* buffer, std::size_t n,
                           std::size_t* got) {
  if (handle != kReadHandle) return Failure("not open for reading");
  const std::size_t count = std::min(n, m_Image.size() - m_ReadPosition);
  if (count != 0) {
    std::memcpy(buffer, m_Image.data() + m_ReadPosition, count);
  }
  m_ReadPosition += count;
  *got = count;
  return IoResult::Success();
}

IoResult ImageFileIo::CreateTemp(const std::string& target,
                                 std::string* temp_path, FileHandle* handle) {
  m_Written.clear();
  *temp_path = target + ".partial";
  *handle = kWriteHandle;
  return IoResult::Success();
}

IoResult ImageFileIo::Write(FileHandle handle, const void* data, std::size_t n,
                            std::size_t* written) {
  if (handle != kWriteHandle) return Failure("not open for writing");
  m_Written.append(static_cast<const char*>(data), n);
  *written = n;
  return IoResult::Success();
}

IoResult ImageFileIo::Flush(FileHandle /*handle*/) {
  return IoResult::Success();
}

IoResult ImageFileIo::Close(FileHandle /*handle*/) {
  return IoResult::Success();
}

IoResult ImageFileIo::Rename(const std::string& /*from*/,
                             const std::string& /*to*/) {
  m_Image.swap(m_Written);
  m_Written.clear();
  return IoResult::Success();
}

IoResult ImageFileIo::SyncDirectory(const std::string& /*path*/) {
  return IoResult::Success();
}

IoResult ImageFileIo::Remove(const std::string& /*path*/) {
  return IoResult::Success();
}

IoResult ImageFileIo::LockExclusive(const std::string& /*path*/,
                                    FileHandle* /*handle*/) {
  IoResult result;
  result.m_Code = IoResult::Code::kUnsupported;
  result.m_Message = "an image in memory has no lock";
  return result;
}

}  // namespace velmaris_python
