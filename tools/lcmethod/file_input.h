// A file (or standard input, "-") as a stream read in chunks through the
// host's file seam, for a reader that takes its input as it comes instead
// of holding the whole file. More than `max_bytes` is refused. Failures
// throw ToolError (status 3) naming the file and the reason, out of the
// stream's own reads.
#ifndef LCMETHOD_FILE_INPUT_H_
#define LCMETHOD_FILE_INPUT_H_

#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "host/persistence/file_io.h"
#include "tools/lcmethod/progress_line.h"

class FileInput : public std::streambuf {
 public:
  // Throws ToolError when the file cannot be opened.
  FileInput(const std::string& path, std::uint64_t max_bytes);
  ~FileInput() override;
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  // "standard input" or the path, for messages.
  std::string Name() const;
  // Tells `progress` (may be null) how far the reading is, in MB.
  void ReportTo(ProgressLine* progress) { m_Progress = progress; }

 protected:
  int_type underflow() override;

 private:
  std::string m_Path;
  std::uint64_t m_MaxBytes;
  std::uint64_t m_Read = 0;
  std::shared_ptr<velmaris::FileIo> m_Io;
  velmaris::FileHandle m_Handle = velmaris::kInvalidFileHandle;
  std::uint64_t m_Size = 0;  // 0: not known (standard input)
  ProgressLine* m_Progress = nullptr;
  std::vector<char> m_Buffer;
};

#endif  // LCMETHOD_FILE_INPUT_H_
