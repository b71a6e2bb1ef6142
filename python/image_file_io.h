// A FileIo over one method file held in memory, so that Method.to_bytes and
// Method.from_bytes run the very SecureFile steps (envelope, checksum,
// size limit, every check of a load) that a file on disk takes, and give
// the same bytes and the same errors.
//
// Reading: the image given to the constructor is the only file; any path
// opens it. Writing: the temporary that SecureFile creates collects the
// bytes, and the rename that would replace the target makes them the
// image. Nothing here touches the disk. One object per operation and
// thread.
#ifndef VELMARIS_PYTHON_IMAGE_FILE_IO_H_
#define VELMARIS_PYTHON_IMAGE_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/persistence/file_io.h"

namespace velmaris_python {

class ImageFileIo : public velmaris::FileIo {
 public:
  ImageFileIo() = default;
  explicit ImageFileIo(std::string image) : m_Image(std::move(image)) {}

  // The bytes written by the last completed save (or the image read).
  const std::string& Image() const { return m_Image; }

  velmaris::IoResult OpenRead(const std::string& path,
                              velmaris::FileHandle* handle) override;
  velmaris::IoResult Size(velmaris::FileHandle handle,
                          std::uint64_t* size) override;
  velmaris::IoResult Read(velmaris::FileHandle handle, void* buffer,
                          std::size_t n, std::size_t* got) override;
  velmaris::IoResult CreateTemp(const std::string& target,
                                std::string* temp_path,
                                velmaris::FileHandle* handle) override;
  velmaris::IoResult Write(velmaris::FileHandle handle, const void* data,
                           std::size_t n, std::size_t* written) override;
  velmaris::IoResult Flush(velmaris::FileHandle handle) override;
  velmaris::IoResult Close(velmaris::FileHandle handle) override;
  velmaris::IoResult Rename(const std::string& from,
                            const std::string& to) override;
  velmaris::IoResult SyncDirectory(const std::string& path) override;
  velmaris::IoResult Remove(const std::string& path) override;
  velmaris::IoResult LockExclusive(const std::string& path,
                                   velmaris::FileHandle* handle) override;

 private:
  static constexpr velmaris::FileHandle kReadHandle = 1;
  static constexpr velmaris::FileHandle kWriteHandle = 2;

  std::string m_Image;
  std::size_t m_ReadPosition = 0;
  std::string m_Written;
};

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_IMAGE_FILE_IO_H_
