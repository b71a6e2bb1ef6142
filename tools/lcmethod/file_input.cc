/*
 * Feeds a file or standard input to a stream reader in chunks of up to 256 KiB. The constructor
 * opens the file and leaves the get area empty, so the first read of the stream calls underflow,
 * which refills the buffer, counts the bytes against the limit and reports progress if asked to.
 */
#include "tools/lcmethod/file_input.h"

#include <iostream>

#include "host/report/format.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/tool_error.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;

std::string WithReason(const std::string& what,
                       const velmaris::IoResult& result) {
  return result.m_Message.empty() ? what : what + ": " + result.m_Message;
}

}  // namespace

FileInput::FileInput(const std::string& path, std::uint64_t max_bytes)
    : m_Path(path), m_MaxBytes(max_bytes), m_Buffer(kChunk) {
  setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data());
  if (path == "-") return;
  m_Io = velmaris::CurrentFileIo();
  velmaris::IoResult result = m_Io->OpenRead(NativePath(path), &m_Handle);
  if (!result.Ok()) {
    m_Handle = velmaris::kInvalidFileHandle;
    throw ToolError(ToolError::kFile, path + ": " + WithReason("cannot open", result));
  }
  // The size serves only the progress report, so failing to get it is no reason to stop.
  if (!m_Io->Size(m_Handle, &m_Size).Ok()) m_Size = 0;
}

FileInput::~FileInput() {
  if (m_Handle != velmaris::kInvalidFileHandle) (void)m_Io->Close(m_Handle);
}

std::string FileInput::Name() const {
  return m_Path == "-" ? std::string("standard input") : m_Path;
}

FileInput::int_type FileInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  std::size_t got = 0;
  if (m_Path == "-") {
    std::cin.read(m_Buffer.data(), static_cast<std::streamsize>(m_Buffer.size()));
    got = static_cast<std::size_t>(std::cin.gcount());
    if (got == 0 && std::cin.bad()) {
      throw ToolError(ToolError::kFile, "standard input: cannot be read");
    }
  } else {
    for (int stalls = 0;;) {
      velmaris::IoResult result =
          m_Io->Read(m_Handle, m_Buffer.data(), m_Buffer.size(), &got);
      // Up to 99 interrupted reads are retried; the hundredth falls through to the error test, so
      // a read that keeps being interrupted cannot loop forever.
      if (result.m_Code == velmaris::IoResult::Code::kInterrupted &&
          ++stalls < 100)
        continue;
      if (!result.Ok()) {
        throw ToolError(ToolError::kFile, m_Path + ": " + WithReason("cannot read", result));
      }
      break;
    }
  }
  if (got == 0) return traits_type::eof();
  m_Read += got;
  // The limit holds for bytes really read, not for the reported size, so it also covers standard
  // input and a growing file.
  if (m_Read > m_MaxBytes) {
    throw ToolError(
        ToolError::kFile,
        Name() + ": larger than " +
            velmaris::FormatValue(
                "%d", static_cast<int>(m_MaxBytes / (1024 * 1024))) +
            " MiB, not read");
  }
  if (m_Progress != nullptr) {
    constexpr std::uint64_t kMb = 1000 * 1000;
    m_Progress->Count(m_Read / kMb, m_Size / kMb, "MB");
  }
  // Only the bytes just read are exposed; the rest of the buffer may hold an older chunk.
  setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data() + got);
  return traits_type::to_int_type(*gptr());
}
