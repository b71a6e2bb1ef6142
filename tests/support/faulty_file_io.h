// A FileIo for tests that passes every call on to another FileIo (the
// platform's, by default, so real files are written) and makes chosen calls
// fail, report an interruption or move fewer bytes than asked.
//
// Typical sweep over every call of a save:
//
//   auto io = std::make_shared<FaultyFileIo>();
//   ScopedFileIo installed(io);
//   Save(path);                                  // a clean run first
//   const int calls = io->TotalCalls();          // e.g. CreateTemp, Write...
//   for (int n = 1; n <= calls; ++n) {
//     io->Reset();
//     io->FailNthCall(n, FaultyFileIo::Fault::kFail, /*persistent=*/true);
//     EXPECT_EQ(Save(path), 0) << io->Describe(n);
//     EXPECT_EQ(io->OpenHandles(), 0u);
//   }
//
// Rules:
// - FailNth(op, n, ...) hits the n-th call (1-based) of one operation,
//   FailNthCall(n, ...) the n-th call of any operation. A persistent rule
//   also hits every later call that it matches. Several rules may be armed;
//   the first that matches a call decides it.
// - Fault::kFail returns kFailed (EIO) without calling through, so nothing
//   happens on disk. kNotFound and kUnsupported likewise, with those codes.
// - Fault::kInterrupt returns kInterrupted without calling through ("nothing
//   happened, call again"), as file_io.h defines it.
// - Fault::kShort hands Write and Read on with at most half of the bytes
//   asked (at least one); on any other operation it passes the call through.
// - Close is special, as on POSIX: the handle is always released (the call
//   goes through) and the fault only changes what is reported.
// - SkipDiskSync(true) makes Flush and SyncDirectory report success without
//   calling through (they are still counted and may still be faulted): for
//   sweeps that save hundreds of times and test no durability, which would
//   otherwise wait for the disk on every save.
// - Every call is counted (Calls, TotalCalls, Log), faulted or not, and
//   handles handed out by OpenRead, CreateTemp, OpenAppend and LockExclusive are tracked
//   until closed, so OpenHandles() shows a descriptor left open.
//
// Thread-safe: counters and rules are guarded by one mutex, which is not
// held while the inner FileIo works.
#ifndef VELMARIS_TESTS_SUPPORT_FAULTY_FILE_IO_H_
#define VELMARIS_TESTS_SUPPORT_FAULTY_FILE_IO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/persistence/file_io.h"

class FaultyFileIo : public velmaris::FileIo {
 public:
  enum class Op : int {
    kOpenRead,
    kSize,
    kRead,
    kCreateTemp,
    kWrite,
    kFlush,
    kClose,
    kRename,
    kSyncDirectory,
    kRemove,
    kLockExclusive,
    kKeepBackup,
    kRenameNoReplace,
    kResolveLinks,
    kIdentify,
    kOpenAppend,
  };
  static constexpr std::size_t kOpCount = 16;

  enum class Fault : int { kFail, kInterrupt, kShort, kNotFound, kUnsupported };

  // Passes calls to `inner`; null means the platform's FileIo.
  explicit FaultyFileIo(std::shared_ptr<velmaris::FileIo> inner = nullptr);

  void FailNth(Op op, int n, Fault fault = Fault::kFail,
               bool persistent = false);
  void FailNthCall(int n, Fault fault = Fault::kFail, bool persistent = false);
  void SkipDiskSync(bool skip);
  // Drops every rule and zeroes the counters and the log; open handles stay
  // tracked (they are still open).
  void Reset();

  int Calls(Op op) const;
  int TotalCalls() const;
  // Every call in order, faulted or not.
  std::vector<Op> Log() const;
  // Calls that a rule hit.
  int Injected() const;
  std::size_t OpenHandles() const;
  // "call 3 (Flush)" for the n-th logged call, for test messages.
  std::string Describe(int n) const;

  static const char* OpName(Op op);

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
  velmaris::IoResult KeepBackup(const std::string& target,
                                std::string* backup_path) override;
  velmaris::IoResult RenameNoReplace(const std::string& from,
                                     const std::string& to) override;
  // Passed on uncounted and never faulted: a best-effort sweep after a
  // commit that stands, which no fault could make less safe.
  void SweepLeftovers(const std::string& target) override;
  velmaris::IoResult ResolveLinks(const std::string& path,
                                  std::string* target) override;
  velmaris::IoResult Identify(const std::string& path,
                              velmaris::FileIdentity* identity) override;
  velmaris::IoResult OpenAppend(const std::string& path, bool create,
                                velmaris::FileHandle* handle) override;

 private:
  struct Rule {
    bool m_AnyOp = false;
    Op m_Op = Op::kOpenRead;
    int m_Nth = 1;
    Fault m_Fault = Fault::kFail;
    bool m_Persistent = false;
  };

  // Counts the call and returns the rule that hits it, if any.
  bool Arrive(Op op, Fault* fault);
  velmaris::IoResult Injected(Op op, Fault fault) const;
  void Opened(const velmaris::IoResult& result, velmaris::FileHandle handle);

  std::shared_ptr<velmaris::FileIo> m_Inner;
  mutable std::mutex m_Mutex;
  std::vector<Rule> m_Rules;
  std::array<int, kOpCount> m_Calls{};
  std::vector<Op> m_Log;
  int m_Injected = 0;
  bool m_SkipDiskSync = false;
  std::set<velmaris::FileHandle> m_OpenHandles;
};

// Installs a FileIo for the life of a scope and restores the previous one.
class ScopedFileIo {
 public:
  explicit ScopedFileIo(std::shared_ptr<velmaris::FileIo> io);
  ScopedFileIo(const ScopedFileIo&) = delete;
  ScopedFileIo& operator=(const ScopedFileIo&) = delete;
  ~ScopedFileIo();

 private:
  std::shared_ptr<velmaris::FileIo> m_Previous;
};

#endif  // VELMARIS_TESTS_SUPPORT_FAULTY_FILE_IO_H_
