#include "host/configuration/file_registry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "host/persistence/file_io.h"
#include "host/report/format.h"
#include "host/configuration/reg_file.h"

namespace velmaris {

namespace {

// A configuration file is a few kilobytes; anything near this is not one,
// and reading it whole must not exhaust memory.
constexpr std::uint64_t kMaxFileSize = 16u * 1024u * 1024u;
// A call that reports an interruption did nothing; retry it a bounded number
// of times so that a stuck descriptor cannot hang a configuration read.
constexpr int kMaxRetries = 100;

std::string Reason(const IoResult& result) {
  return result.m_Message.empty() ? std::string("failed") : result.m_Message;
}

class HandleCloser {
 public:
  HandleCloser(FileIo& io, FileHandle handle) : m_Io(io), m_Handle(handle) {}
  ~HandleCloser() {
    if (m_Handle != kInvalidFileHandle) (void)m_Io.Close(m_Handle);
  }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  // Closes now, reporting the result (a close may be where a write fails).
  IoResult Close() {
    const FileHandle handle = m_Handle;
    m_Handle = kInvalidFileHandle;
    return m_Io.Close(handle);
  }

 private:
  FileIo& m_Io;
  FileHandle m_Handle;
};

enum class ReadOutcome { kRead, kMissing, kFailed };

// Reads the whole file into *text; *error says why when it fails.
ReadOutcome ReadWhole(FileIo& io, const std::string& path, std::string* text,
                      std::string* error) {
  text->clear();
  FileHandle handle = kInvalidFileHandle;
  IoResult result;
  int tries = 0;
  do {
    result = io.OpenRead(path, &handle);
  } while (result.m_Code == IoResult::Code::kInterrupted &&
           ++tries < kMaxRetries);
  if (result.m_Code == IoResult::Code::kNotFound) return ReadOutcome::kMissing;
  if (!result.Ok()) {
    *error = path + ": cannot open: " + Reason(result);
    return ReadOutcome::kFailed;
  }
  HandleCloser closer(io, handle);
  std::uint64_t size = 0;
  result = io.Size(handle, &size);
  if (!result.Ok()) {
    *error = path + ": cannot read: " + Reason(result);
    return ReadOutcome::kFailed;
  }
  const std::string too_large =
      path + ": too large for a configuration file (more than " +
      FormatValue("%d", static_cast<int>(kMaxFileSize)) + " bytes)";
  if (size > kMaxFileSize) {
    *error = too_large;
    return ReadOutcome::kFailed;
  }
  text->reserve(static_cast<std::size_t>(size));
  char buffer[16384];
  tries = 0;
  while (true) {
    std::size_t got = 0;
    result = io.Read(handle, buffer, sizeof buffer, &got);
    if (result.m_Code == IoResult::Code::kInterrupted) {
      if (++tries >= kMaxRetries) break;
      continue;
    }
    if (!result.Ok()) break;
    tries = 0;
    if (got == 0) return ReadOutcome::kRead;
    // The file may grow while it is read: the bound holds for what is read.
    if (text->size() + got > kMaxFileSize) {
      *error = too_large;
      text->clear();
      return ReadOutcome::kFailed;
    }
    text->append(buffer, got);
  }
  *error = path + ": cannot read: " + Reason(result);
  text->clear();
  return ReadOutcome::kFailed;
}

// Writes all of `data`, retrying short writes and interruptions.
IoResult WriteAll(FileIo& io, FileHandle handle, const std::string& data) {
  std::size_t done = 0;
  int tries = 0;
  while (done < data.size()) {
    std::size_t written = 0;
    IoResult result =
        io.Write(handle, data.data() + done, data.size() - done, &written);
    if (result.m_Code == IoResult::Code::kInterrupted) {
      if (++tries >= kMaxRetries) return result;
      continue;
    }
    if (!result.Ok()) return result;
    if (written == 0) {
      if (++tries >= kMaxRetries) {
        IoResult stuck;
        stuck.m_Code = IoResult::Code::kFailed;
        stuck.m_Message = "no progress writing";
        return stuck;
      }
      continue;
    }
    tries = 0;
    done += written;
  }
  return IoResult::Success();
}

}  // namespace

FileRegistry::FileRegistry(const std::string& path) : m_Path(path) {}

FileRegistry::~FileRegistry() = default;

// Reads and parses the file. A missing file is an empty store and not an
// error for writes, but reads note it so that a tool can tell a mistyped
// path from an empty configuration.
static bool Load(const std::string& path, RegFile* file, bool* missing,
                 std::string* error) {
  std::string text;
  *missing = false;
  const std::shared_ptr<FileIo> io = CurrentFileIo();
  switch (ReadWhole(*io, path, &text, error)) {
    case ReadOutcome::kMissing:
      *missing = true;
      *error = path + ": no such file";
      *file = RegFile();
      return true;
    case ReadOutcome::kFailed:
      return false;
    case ReadOutcome::kRead:
      break;
  }
  RegFileError parse_error;
  if (!RegFile::Parse(text, file, &parse_error)) {
    *error = path + ":" + FormatValue("%d", parse_error.m_Line) + ": " +
             parse_error.m_Message;
    return false;
  }
  return true;
}

bool FileRegistry::Get(const std::string& key, const std::string& name,
                       RegistryValue* value) {
  ClearError();
  RegFile file;
  bool missing = false;
  std::string error;
  if (!Load(m_Path, &file, &missing, &error)) {
    SetError(error);
    return false;
  }
  if (missing) {
    SetError(error);
    return false;
  }
  return file.Find(key, name, value);
}

std::vector<RegistryEntry> FileRegistry::List() {
  ClearError();
  RegFile file;
  bool missing = false;
  std::string error;
  if (!Load(m_Path, &file, &missing, &error) || missing) {
    SetError(error);
    return {};
  }
  return file.Entries();
}

bool FileRegistry::Set(const std::string& key, const std::string& name,
                       const RegistryValue& value) {
  ClearError();
  const std::shared_ptr<FileIo> io = CurrentFileIo();
  const std::string lock_path = m_Path + ".lock";
  FileHandle lock_handle = kInvalidFileHandle;
  IoResult result;
  int tries = 0;
  do {
    result = io->LockExclusive(lock_path, &lock_handle);
  } while (result.m_Code == IoResult::Code::kInterrupted &&
           ++tries < kMaxRetries);
  if (!result.Ok()) {
    SetError(m_Path + ": cannot lock " + lock_path + ": " + Reason(result));
    return false;
  }
  HandleCloser lock(*io, lock_handle);

  // Read again under the lock: another writer may have changed the file
  // since this process last looked.
  RegFile file;
  bool missing = false;
  std::string error;
  if (!Load(m_Path, &file, &missing, &error)) {
    SetError(error + " (nothing written)");
    return false;
  }
  const std::string before = file.Text();
  if (!file.Set(key, name, value, &error)) {
    SetError(m_Path + ": " + error);
    return false;
  }
  const std::string after = file.Text();
  if (!missing && after == before) return true;

  std::string temp_path;
  FileHandle temp = kInvalidFileHandle;
  result = io->CreateTemp(m_Path, &temp_path, &temp);
  if (!result.Ok()) {
    SetError(m_Path + ": cannot create a temporary file: " + Reason(result));
    return false;
  }
  HandleCloser temp_closer(*io, temp);
  auto abandon = [&](const std::string& what, const IoResult& failed) {
    (void)temp_closer.Close();
    (void)io->Remove(temp_path);
    SetError(m_Path + ": " + what + ": " + Reason(failed) +
             " (file unchanged)");
    return false;
  };
  result = WriteAll(*io, temp, after);
  if (!result.Ok()) return abandon("cannot write " + temp_path, result);
  result = io->Flush(temp);
  if (!result.Ok()) return abandon("cannot flush " + temp_path, result);
  result = temp_closer.Close();
  if (!result.Ok()) {
    (void)io->Remove(temp_path);
    SetError(m_Path + ": cannot close " + temp_path + ": " + Reason(result) +
             " (file unchanged)");
    return false;
  }
  result = io->Rename(temp_path, m_Path);
  if (!result.Ok()) {
    (void)io->Remove(temp_path);
    SetError(m_Path + ": cannot replace the file: " + Reason(result) +
             " (file unchanged)");
    return false;
  }
  result = io->SyncDirectory(m_Path);
  if (!result.Ok()) {
    // The new file is in place; only its durability across a power loss is
    // in doubt, which the caller should hear about.
    SetError(m_Path + ": replaced, but the folder could not be synced: " +
             Reason(result));
  }
  return true;
}

}  // namespace velmaris
