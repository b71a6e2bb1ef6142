/*
 * Reads whole files or standard input up to a size limit, writes files through the library's
 * atomic save and compares two files piece by piece. Files are read through the FileIo that
 * CurrentFileIo returns, held in a shared pointer for as long as a handle is open. Reading and
 * writing turn a failed IoResult into a ToolError by way of Fail, while SameFileBytes answers
 * false for a file it cannot read.
 */
#include "tools/lcmethod/file_bytes.h"

#include <algorithm>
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

// Whole MiB, rounded down: a limit of 67108864 bytes reads as 64 MiB.
std::string TooLarge(std::size_t max_bytes) {
  return "larger than " +
         velmaris::FormatValue("%d",
                               static_cast<int>(max_bytes / (1024 * 1024))) +
         " MiB, not read";
}

std::string ReadStandardInput(std::size_t max_bytes) {
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  // The last read usually comes up short and sets the fail state although it delivered bytes;
  // gcount keeps that piece. The next read on the failed stream yields zero and ends the loop.
  while (std::cin.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
         std::cin.gcount() > 0) {
    bytes.append(buffer.data(), static_cast<std::size_t>(std::cin.gcount()));
    // Checked after each piece, so no more than one 64 KiB buffer beyond the limit is taken in.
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
  // A copy would close the same handle a second time.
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
  // Declared after io, so it is destroyed first and closes the handle while the FileIo is still
  // alive, also when a throw below leaves the function.
  HandleCloser closer(*io, handle);
  std::uint64_t size = 0;
  result = io->Size(handle, &size);
  if (!result.Ok()) Fail(path, "cannot read", result);
  // Refuses by the reported size before that much memory is taken.
  if (size > max_bytes) throw ToolError(ToolError::kFile, path + ": " + TooLarge(max_bytes));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t have = 0;
  // Read to the end rather than trusting the size: the file may change.
  for (;;) {
    if (have == bytes.size()) {
      // Getting here with more than max_bytes already filled means the file grew past the limit. A
      // file of exactly max_bytes gets 4096 bytes of room, so that a read of zero can confirm its
      // end.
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

namespace {

// A file open for reading in pieces; Ok() false once it cannot be read.
class PieceReader {
 public:
  explicit PieceReader(const std::string& path)
      : m_Io(velmaris::CurrentFileIo()) {
    std::string native;
    try {
      native = NativePath(path);
    } catch (const ToolError&) {
      // A path that NativePath refuses counts as unreadable: m_Ok stays false and the destructor
      // has no handle to close.
      return;
    }
    m_Ok = m_Io->OpenRead(native, &m_Handle).Ok();
  }
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;
  ~PieceReader() {
    if (m_Handle != velmaris::kInvalidFileHandle) (void)m_Io->Close(m_Handle);
  }

  bool Ok() const { return m_Ok; }
  // Fills `buffer` as far as the file goes; the number of bytes read, fewer
  // than its size only at the end of the file.
  std::size_t Fill(std::vector<char>& buffer) {
    std::size_t have = 0;
    while (m_Ok && have < buffer.size()) {
      std::size_t got = 0;
      const velmaris::IoResult result =
          m_Io->Read(m_Handle, buffer.data() + have, buffer.size() - have, &got);
      if (result.m_Code == velmaris::IoResult::Code::kInterrupted) continue;
      if (!result.Ok()) {
        // A read error makes Ok() false, so the caller must test it after Fill and not take the
        // short count for the end of the file.
        m_Ok = false;
        break;
      }
      if (got == 0) break;
      have += got;
    }
    return have;
  }

 private:
  std::shared_ptr<velmaris::FileIo> m_Io;
  velmaris::FileHandle m_Handle = velmaris::kInvalidFileHandle;
  bool m_Ok = false;
};

}  // namespace

bool SameFileBytes(const std::string& a, const std::string& b) {
  PieceReader reader_a(a);
  PieceReader reader_b(b);
  if (!reader_a.Ok() || !reader_b.Ok()) return false;
  std::vector<char> piece_a(64 * 1024);
  std::vector<char> piece_b(piece_a.size());
  for (;;) {
    const std::size_t got_a = reader_a.Fill(piece_a);
    const std::size_t got_b = reader_b.Fill(piece_b);
    if (!reader_a.Ok() || !reader_b.Ok() || got_a != got_b ||
        !std::equal(piece_a.begin(), piece_a.begin() + static_cast<std::ptrdiff_t>(got_a),
                    piece_b.begin())) {
      return false;
    }
    // Both counts are equal here, so a short piece ends both files. Two equal files of 65536 bytes
    // fill one round and finish on the next with zero.
    if (got_a < piece_a.size()) return true;
  }
}

bool PathExists(const std::string& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a link to nothing still exists. An error, such as
  // a folder that may not be searched, gives false.
  auto status = std::filesystem::symlink_status(std::filesystem::u8path(path), error);
  return !error && status.type() != std::filesystem::file_type::not_found;
}
