#include "tools/lcmethod/file_bytes.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

#include "host/persistence/atomic_file.h"
#include "host/persistence/file_io.h"
#include "host/persistence/pending_names.h"
#include "host/report/format.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/tool_error.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what,
                       const velmaris::IoResult& result) {
  std::string reason = what;
  if (!result.m_Message.empty()) reason += ": " + result.m_Message;
  throw ToolError(ToolError::kFile, path + ": " + reason);
}

std::string TooLarge(std::size_t max_bytes) {
  return "larger than " +
         velmaris::FormatValue("%d",
                               static_cast<int>(max_bytes / (1024 * 1024))) +
         " MiB, not read";
}

std::string ReadStandardInput(std::size_t max_bytes) {
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  while (std::cin.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
         std::cin.gcount() > 0) {
    bytes.append(buffer.data(), static_cast<std::size_t>(std::cin.gcount()));
    if (bytes.size() > max_bytes) {
      throw ToolError(ToolError::kFile, "standard input: " + TooLarge(max_bytes));
    }
  }
  if (std::cin.bad()) {
    throw ToolError(ToolError::kFile, "standard input: cannot be read");
  }
  return bytes;
}

// Closes a handle on every path out of a function.
class HandleCloser {
 public:
  HandleCloser(velmaris::FileIo& io, velmaris::FileHandle handle)
      : m_Io(io), m_Handle(handle) {}
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  ~HandleCloser() {
    if (m_Handle != velmaris::kInvalidFileHandle) m_Io.Close(m_Handle);
  }
  velmaris::IoResult Close() {
    velmaris::FileHandle handle = m_Handle;
    m_Handle = velmaris::kInvalidFileHandle;
    return m_Io.Close(handle);
  }

 private:
  velmaris::FileIo& m_Io;
  velmaris::FileHandle m_Handle;
};

}  // namespace

std::string ReadFileBytes(const std::string& path, std::size_t max_bytes) {
  if (path == "-") return ReadStandardInput(max_bytes);
  std::shared_ptr<velmaris::FileIo> io = velmaris::CurrentFileIo();
  velmaris::FileHandle handle = velmaris::kInvalidFileHandle;
  velmaris::IoResult result = io->OpenRead(NativePath(path), &handle);
  if (!result.Ok()) Fail(path, "cannot open", result);
  HandleCloser closer(*io, handle);
  std::uint64_t size = 0;
  result = io->Size(handle, &size);
  if (!result.Ok()) Fail(path, "cannot read", result);
  if (size > max_bytes) throw ToolError(ToolError::kFile, path + ": " + TooLarge(max_bytes));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t have = 0;
  // Read to the end rather than trusting the size: the file may change.
  for (;;) {
    if (have == bytes.size()) {
      if (bytes.size() >= max_bytes + 1) {
        throw ToolError(ToolError::kFile, path + ": " + TooLarge(max_bytes));
      }
      bytes.resize(bytes.size() + 4096);
    }
    std::size_t got = 0;
    result = io->Read(handle, &bytes[have], bytes.size() - have, &got);
    if (result.m_Code == velmaris::IoResult::Code::kInterrupted) continue;
    if (!result.Ok()) Fail(path, "cannot read", result);
    if (got == 0) break;
    have += got;
  }
  bytes.resize(have);
  if (bytes.size() > max_bytes) throw ToolError(ToolError::kFile, path + ": " + TooLarge(max_bytes));
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes,
                         bool replace) {
  // An interrupted write takes its temporary with it.
  velmaris::RemovePendingFilesOnSignals();
  const velmaris::IoResult result = velmaris::WriteFileAtomically(
      NativePath(path), bytes.data(), bytes.size(),
      replace ? velmaris::AtomicFile::Replace::kExisting
              : velmaris::AtomicFile::Replace::kNever);
  if (result.m_Code == velmaris::IoResult::Code::kExists) {
    throw ToolError(ToolError::kFile,
                    path + ": already exists (--force replaces it)");
  }
  if (!result.Ok()) Fail(path, "cannot be written", result);
}

bool PathExists(const std::string& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(std::filesystem::u8path(path), error);
  return !error && status.type() != std::filesystem::file_type::not_found;
}
