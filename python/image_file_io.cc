/*
 * Plays the part of a disk for one load or one save, with two strings in place of files. Reads
 * copy from m_Image and advance m_ReadPosition; writes collect in m_Written, and only Rename turns
 * them into the image. A save therefore has to go through CreateTemp, Write and Rename in that
 * order before Image() shows its bytes. The two fixed handles keep reading and writing apart.
 */
#include "python/image_file_io.h"

#include <algorithm>
#include <cstring>

namespace velmaris_python {

namespace {

velmaris::IoResult Failure(const char* message) {
  velmaris::IoResult result;
  result.m_Code = velmaris::IoResult::Code::kFailed;
  result.m_Message = message;
  return result;
}

}  // namespace

velmaris::IoResult ImageFileIo::OpenRead(const std::string& /*path*/,
                                         velmaris::FileHandle* handle) {
  // Every open starts at the first byte again, so the image can be read more than once.
  m_ReadPosition = 0;
  *handle = kReadHandle;
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::Size(velmaris::FileHandle handle,
                                     std::uint64_t* size) {
  if (handle != kReadHandle) return Failure("not open for reading");
  *size = m_Image.size();
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::Read(velmaris::FileHandle handle, void* buffer,
                                     std::size_t n, std::size_t* got) {
  if (handle != kReadHandle) return Failure("not open for reading");
  // Gives at most what is left: with 10 bytes, position 8 and n = 4 it copies 2. At the end it
  // returns success with 0 bytes, which is how the caller sees the end of the file.
  const std::size_t count = std::min(n, m_Image.size() - m_ReadPosition);
  // memcpy must not get a null pointer even for zero bytes, and an empty image or buffer could
  // supply one.
  if (count != 0) {
    std::memcpy(buffer, m_Image.data() + m_ReadPosition, count);
  }
  m_ReadPosition += count;
  *got = count;
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::CreateTemp(const std::string& target,
                                           std::string* temp_path,
                                           velmaris::FileHandle* handle) {
  // Drops what an abandoned save may have left, since Remove does not clear it.
  m_Written.clear();
  *temp_path = target + ".partial";
  *handle = kWriteHandle;
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::Write(velmaris::FileHandle handle,
                                      const void* data, std::size_t n,
                                      std::size_t* written) {
  if (handle != kWriteHandle) return Failure("not open for writing");
  // Takes all n bytes at once, so a short write does not occur here.
  m_Written.append(static_cast<const char*>(data), n);
  *written = n;
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::Flush(velmaris::FileHandle /*handle*/) {
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::Close(velmaris::FileHandle /*handle*/) {
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::Rename(const std::string& /*from*/,
                                       const std::string& /*to*/) {
  // The swap hands the bytes over without copying them; the old image lands in m_Written and is
  // cleared.
  m_Image.swap(m_Written);
  m_Written.clear();
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::SyncDirectory(const std::string& /*path*/) {
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::Remove(const std::string& /*path*/) {
  return velmaris::IoResult::Success();
}

velmaris::IoResult ImageFileIo::LockExclusive(
    const std::string& /*path*/, velmaris::FileHandle* /*handle*/) {
  velmaris::IoResult result;
  // Reported as kUnsupported and not kFailed, so a caller can tell a missing feature from a lock
  // that failed. The handle is left unset.
  result.m_Code = velmaris::IoResult::Code::kUnsupported;
  result.m_Message = "an image in memory has no lock";
  return result;
}

}  // namespace velmaris_python
