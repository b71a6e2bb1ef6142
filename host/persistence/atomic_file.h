// A new version of one file, made whole beside it and then put in its place
// in one step, so that the file's name holds the old bytes or the new ones
// and never a part of either. Method files (SecureFile) and every other
// whole file written with the library's seam (a tool's JSON, export records,
// configuration files) take this one road:
//
//   Create   follow a symbolic link at the target's name to the file it
//            names (FileIo::ResolveLinks), which is then the target: the
//            link stays and the file it names is replaced. A new temporary
//            beside that file (FileIo::CreateTemp)
//   Write    every byte; a write that keeps making no progress fails
//   Commit   flush and close the temporary (a failed flush is never made
//            again: pages it lost would not be reported twice); give the
//            old file a second name (FileIo::KeepBackup); rename the
//            temporary over the target, or with Replace::kNever give it the
//            target's name only while nothing has it (two racing commits:
//            one wins, the other gets kExists); sync the folder. A folder
//            that cannot be synced undoes the commit: the old file goes back
//            under its name, a target that was new is removed again. Then
//            the second name goes, and so do the leftovers of earlier saves
//            of this target whose writer is gone (FileIo::SweepLeftovers).
//
// Every call goes through the installed FileIo (file_io.h); interrupted calls
// are made again a bounded number of times. Whatever fails, and when the
// object is destroyed without a successful Commit, the temporary and the
// second name are removed, so the target is left byte-identical.
//
// Not thread-safe; one object per new version.
#ifndef VELMARIS_HOST_ATOMIC_FILE_H_
#define VELMARIS_HOST_ATOMIC_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/persistence/file_io.h"
#include "host/runtime/export.h"

namespace velmaris {

class VELMARIS_HOST_API AtomicFile {
 public:
  enum class Replace { kExisting, kNever };

  // Bounded retries of a call that reports kInterrupted, or of a write that
  // makes no progress.
  static constexpr int kMaxRetries = 64;

  AtomicFile();  // the installed FileIo
  explicit AtomicFile(std::shared_ptr<FileIo> io);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // Makes the temporary for `target`. Any earlier, uncommitted one goes.
  IoResult Create(const std::string& target);
  // Appends `n` bytes; `*done` (when not null) tells how many of them are
  // written, on failure too. A failure discards the temporary.
  IoResult Write(const void* data, std::size_t n, std::size_t* done = nullptr);
  // Puts the temporary in the target's place (see above). On failure the
  // message says what was undone ("; the old file was put back").
  IoResult Commit(Replace replace = Replace::kExisting);
  // Removes the temporary and the second name; never throws.
  void Discard() noexcept;

  bool IsOpen() const { return m_Handle != kInvalidFileHandle; }
  // The file that is replaced: the one a link at the given name leads to.
  const std::string& Target() const { return m_Target; }
  const std::string& TemporaryPath() const { return m_TempPath; }

 private:
  IoResult Fail(IoResult result);

  std::shared_ptr<FileIo> m_Io;
  std::string m_Target;
  std::string m_TempPath;
  std::string m_BackupPath;  // the old file's second name, until synced
  FileHandle m_Handle = kInvalidFileHandle;
};

// Creates, writes and commits in one call.
VELMARIS_HOST_API IoResult WriteFileAtomically(
    const std::string& target, const void* data, std::size_t n,
    AtomicFile::Replace replace = AtomicFile::Replace::kExisting);

}  // namespace velmaris

#endif  // VELMARIS_HOST_ATOMIC_FILE_H_
