/*
 * Wraps another file interface, counts and logs the calls made through it, and makes chosen ones
 * fail or move fewer bytes. An operation first reports to Arrive, which numbers the call and looks
 * for a matching rule. It then returns a made-up error, shortens the transfer, or forwards to the
 * inner object. Counters, log, rules and the set of open handles share one mutex, which is
 * released before the inner object is called, so a slow disk call does not block the accessors.
 * ScopedFileIo installs such an object as the current one for the life of a scope.
 */
#include "tests/support/faulty_file_io.h"

#include <cerrno>
#include <utility>

// A null `inner` selects the platform's own implementation. The condition is evaluated before the
// move, so testing and moving the same pointer here is well defined.
FaultyFileIo::FaultyFileIo(std::shared_ptr<velmaris::FileIo> inner)
    : m_Inner(inner ? std::move(inner) : velmaris::PlatformFileIo()) {}

// `n` counts from 1 over calls of `op` since construction or the last Reset, not since the rule
// was added. After two writes, a rule for write 3 hits the next one; after three, it can hit only
// if it is persistent, which matches call `n` and those after it.
void FaultyFileIo::FailNth(Op op, int n, Fault fault, bool persistent) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  Rule rule;
  rule.m_Op = op;
  rule.m_Nth = n;
  rule.m_Fault = fault;
  rule.m_Persistent = persistent;
  m_Rules.push_back(rule);
}

// Here `n` is the position in the log across all operations. For OpenRead, Size, Read, Close, the
// value 3 hits the Read.
void FaultyFileIo::FailNthCall(int n, Fault fault, bool persistent) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  Rule rule;
  rule.m_AnyOp = true;
  rule.m_Nth = n;
  rule.m_Fault = fault;
  rule.m_Persistent = persistent;
  m_Rules.push_back(rule);
}

void FaultyFileIo::SkipDiskSync(bool skip) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_SkipDiskSync = skip;
}

// Handles still open stay in the set, because their Close is yet to come, and the disk sync
// setting also survives. Rules go together with the counts they are measured against, so they must
// be added again afterwards.
void FaultyFileIo::Reset() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Rules.clear();
  m_Calls.fill(0);
  m_Log.clear();
  m_Injected = 0;
}

int FaultyFileIo::Calls(Op op) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Calls[static_cast<std::size_t>(op)];
}

int FaultyFileIo::TotalCalls() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return static_cast<int>(m_Log.size());
}

std::vector<FaultyFileIo::Op> FaultyFileIo::Log() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Log;
}

// Counts rule matches, including a kShort that matched an operation with nothing to shorten and so
// changed nothing.
int FaultyFileIo::Injected() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Injected;
}

std::size_t FaultyFileIo::OpenHandles() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_OpenHandles.size();
}

// `n` is 1-based, like the number given to FailNthCall. With a log of OpenRead and Size, 2 gives
// "call 2 (Size)", while 3 lies outside the log and gives just "call 3".
std::string FaultyFileIo::Describe(int n) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::string text = "call " + std::to_string(n);
  if (n >= 1 && static_cast<std::size_t>(n) <= m_Log.size()) {
    text += " (";
    text += OpName(m_Log[static_cast<std::size_t>(n - 1)]);
    text += ")";
  }
  return text;
}

const char* FaultyFileIo::OpName(Op op) {
  switch (op) {
    case Op::kOpenRead: return "OpenRead";
    case Op::kSize: return "Size";
    case Op::kRead: return "Read";
    case Op::kCreateTemp: return "CreateTemp";
    case Op::kWrite: return "Write";
    case Op::kFlush: return "Flush";
    case Op::kClose: return "Close";
    case Op::kRename: return "Rename";
    case Op::kSyncDirectory: return "SyncDirectory";
    case Op::kRemove: return "Remove";
    case Op::kLockExclusive: return "LockExclusive";
    case Op::kKeepBackup: return "KeepBackup";
    case Op::kRenameNoReplace: return "RenameNoReplace";
    case Op::kResolveLinks: return "ResolveLinks";
    case Op::kIdentify: return "Identify";
    case Op::kOpenAppend: return "OpenAppend";
  }
  return "?";
}

// Returns true when a rule matches. `*fault` is written only then, so callers must test the result
// before reading their uninitialised variable.
bool FaultyFileIo::Arrive(Op op, Fault* fault) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Both counters advance before the rules are examined, which makes numbering start at 1 and
  // counts failed calls too. For Write, Flush, Write, the last call has nth_of_op 2 and nth_call
  // 3.
  const int nth_of_op = ++m_Calls[static_cast<std::size_t>(op)];
  m_Log.push_back(op);
  const int nth_call = static_cast<int>(m_Log.size());
  // The first match in the order of adding wins, so an earlier persistent rule hides later ones
  // that cover the same call.
  for (const Rule& rule : m_Rules) {
    if (!rule.m_AnyOp && rule.m_Op != op) continue;
    const int nth = rule.m_AnyOp ? nth_call : nth_of_op;
    if (nth == rule.m_Nth || (rule.m_Persistent && nth > rule.m_Nth)) {
      *fault = rule.m_Fault;
      ++m_Injected;
      return true;
    }
  }
  return false;
}

// Builds the error only; counting was done in Arrive. Callers handle kShort themselves before
// coming here, and its label shares the kFail result.
velmaris::IoResult FaultyFileIo::Injected(Op op, Fault fault) const {
  velmaris::IoResult result;
  switch (fault) {
    case Fault::kInterrupt:
      result.m_Code = velmaris::IoResult::Code::kInterrupted;
      result.m_SystemError = EINTR;
      break;
    case Fault::kNotFound:
      result.m_Code = velmaris::IoResult::Code::kNotFound;
      result.m_SystemError = ENOENT;
      break;
    case Fault::kUnsupported:
      result.m_Code = velmaris::IoResult::Code::kUnsupported;
      result.m_SystemError = ENOTSUP;
      break;
    case Fault::kFail:
    case Fault::kShort:
      result.m_Code = velmaris::IoResult::Code::kFailed;
      result.m_SystemError = EIO;
      break;
  }
  result.m_Message = std::string("injected fault in ") + OpName(op);
  return result;
}

// Records only handles that were really obtained, so an open that failed does not show up in
// OpenHandles as unclosed.
void FaultyFileIo::Opened(const velmaris::IoResult& result,
                          velmaris::FileHandle handle) {
  if (!result.Ok() || handle == velmaris::kInvalidFileHandle) return;
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_OpenHandles.insert(handle);
}

velmaris::IoResult FaultyFileIo::OpenRead(const std::string& path,
                                          velmaris::FileHandle* handle) {
  Fault fault;
  // An open cannot be partial, so kShort is counted but the call goes through unchanged. The other
  // operations that transfer no data treat it the same way.
  if (Arrive(Op::kOpenRead, &fault) && fault != Fault::kShort) {
    *handle = velmaris::kInvalidFileHandle;
    return Injected(Op::kOpenRead, fault);
  }
  velmaris::IoResult result = m_Inner->OpenRead(path, handle);
  Opened(result, *handle);
  return result;
}

velmaris::IoResult FaultyFileIo::Size(velmaris::FileHandle handle,
                                      std::uint64_t* size) {
  Fault fault;
  if (Arrive(Op::kSize, &fault) && fault != Fault::kShort) {
    return Injected(Op::kSize, fault);
  }
  return m_Inner->Size(handle, size);
}

velmaris::IoResult FaultyFileIo::Read(velmaris::FileHandle handle, void* buffer,
                                      std::size_t n, std::size_t* got) {
  Fault fault;
  if (Arrive(Op::kRead, &fault)) {
    if (fault != Fault::kShort) {
      *got = 0;
      return Injected(Op::kRead, fault);
    }
    // A request for 10 bytes becomes 5. A single byte is left alone, because halving it would give
    // 0, and a read of 0 bytes looks like the end of the file.
    if (n > 1) n /= 2;
  }
  return m_Inner->Read(handle, buffer, n, got);
}

velmaris::IoResult FaultyFileIo::CreateTemp(const std::string& target,
                                            std::string* temp_path,
                                            velmaris::FileHandle* handle) {
  Fault fault;
  if (Arrive(Op::kCreateTemp, &fault) && fault != Fault::kShort) {
    *handle = velmaris::kInvalidFileHandle;
    return Injected(Op::kCreateTemp, fault);
  }
  velmaris::IoResult result = m_Inner->CreateTemp(target, temp_path, handle);
  Opened(result, *handle);
  return result;
}

velmaris::IoResult FaultyFileIo::Write(velmaris::FileHandle handle,
                                       const void* data, std::size_t n,
                                       std::size_t* written) {
  Fault fault;
  if (Arrive(Op::kWrite, &fault)) {
    if (fault != Fault::kShort) {
      *written = 0;
      return Injected(Op::kWrite, fault);
    }
    // Keeping at least one byte lets a caller that loops over the remainder finish even under a
    // persistent rule: 8 bytes go out as 4, 2, 1 and 1 if the inner object takes all it is given.
    if (n > 1) n /= 2;
  }
  return m_Inner->Write(handle, data, n, written);
}

velmaris::IoResult FaultyFileIo::Flush(velmaris::FileHandle handle) {
  Fault fault;
  if (Arrive(Op::kFlush, &fault) && fault != Fault::kShort) {
    return Injected(Op::kFlush, fault);
  }
  {
    // Checked after Arrive, so a flush is still counted and can still be made to fail while real
    // syncing is skipped. The inner block drops the lock before the inner Flush.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_SkipDiskSync) return velmaris::IoResult::Success();
  }
  return m_Inner->Flush(handle);
}

velmaris::IoResult FaultyFileIo::Close(velmaris::FileHandle handle) {
  Fault fault;
  const bool hit = Arrive(Op::kClose, &fault);
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Erased before the real close: once closed, the same handle value may be given to an open on
    // another thread, and erasing afterwards would drop that new entry.
    m_OpenHandles.erase(handle);
  }
  // Unlike the other operations, the inner call is made even when a fault is due, so an injected
  // failure does not leak the real handle. The injected error then replaces the real result.
  velmaris::IoResult result = m_Inner->Close(handle);
  if (hit && fault != Fault::kShort) return Injected(Op::kClose, fault);
  return result;
}

velmaris::IoResult FaultyFileIo::Rename(const std::string& from,
                                        const std::string& to) {
  Fault fault;
  // The fault is returned before the inner rename, so both paths stay as they were.
  if (Arrive(Op::kRename, &fault) && fault != Fault::kShort) {
    return Injected(Op::kRename, fault);
  }
  return m_Inner->Rename(from, to);
}

velmaris::IoResult FaultyFileIo::SyncDirectory(const std::string& path) {
  Fault fault;
  if (Arrive(Op::kSyncDirectory, &fault) && fault != Fault::kShort) {
    return Injected(Op::kSyncDirectory, fault);
  }
  {
    // Same order as in Flush: injected faults take precedence over the skipped sync.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_SkipDiskSync) return velmaris::IoResult::Success();
  }
  return m_Inner->SyncDirectory(path);
}

velmaris::IoResult FaultyFileIo::Remove(const std::string& path) {
  Fault fault;
  if (Arrive(Op::kRemove, &fault) && fault != Fault::kShort) {
    return Injected(Op::kRemove, fault);
  }
  return m_Inner->Remove(path);
}

velmaris::IoResult FaultyFileIo::LockExclusive(const std::string& path,
                                               velmaris::FileHandle* handle) {
  Fault fault;
  if (Arrive(Op::kLockExclusive, &fault) && fault != Fault::kShort) {
    *handle = velmaris::kInvalidFileHandle;
    return Injected(Op::kLockExclusive, fault);
  }
  velmaris::IoResult result = m_Inner->LockExclusive(path, handle);
  // A lock is held through a handle, so it counts as open until it is passed to Close.
  Opened(result, *handle);
  return result;
}

velmaris::IoResult FaultyFileIo::OpenAppend(const std::string& path, bool create,
                                            velmaris::FileHandle* handle) {
  Fault fault;
  if (Arrive(Op::kOpenAppend, &fault) && fault != Fault::kShort) {
    *handle = velmaris::kInvalidFileHandle;
    return Injected(Op::kOpenAppend, fault);
  }
  velmaris::IoResult result = m_Inner->OpenAppend(path, create, handle);
  Opened(result, *handle);
  return result;
}

velmaris::IoResult FaultyFileIo::ResolveLinks(const std::string& path,
                                              std::string* target) {
  Fault fault;
  if (Arrive(Op::kResolveLinks, &fault) && fault != Fault::kShort) {
    // Clears the output so that a path left from an earlier call cannot be taken for a result.
    target->clear();
    return Injected(Op::kResolveLinks, fault);
  }
  return m_Inner->ResolveLinks(path, target);
}

velmaris::IoResult FaultyFileIo::Identify(const std::string& path,
                                          velmaris::FileIdentity* identity) {
  Fault fault;
  if (Arrive(Op::kIdentify, &fault) && fault != Fault::kShort) {
    *identity = velmaris::FileIdentity();
    return Injected(Op::kIdentify, fault);
  }
  return m_Inner->Identify(path, identity);
}

velmaris::IoResult FaultyFileIo::KeepBackup(const std::string& target,
                                            std::string* backup_path) {
  Fault fault;
  if (Arrive(Op::kKeepBackup, &fault) && fault != Fault::kShort) {
    backup_path->clear();
    return Injected(Op::kKeepBackup, fault);
  }
  return m_Inner->KeepBackup(target, backup_path);
}

// Has its own counter, so a rule for kRename does not match this call.
velmaris::IoResult FaultyFileIo::RenameNoReplace(const std::string& from,
                                                 const std::string& to) {
  Fault fault;
  if (Arrive(Op::kRenameNoReplace, &fault) && fault != Fault::kShort) {
    return Injected(Op::kRenameNoReplace, fault);
  }
  return m_Inner->RenameNoReplace(from, to);
}

// Bypasses Arrive: it is not logged or counted, and so does not shift the positions FailNthCall
// uses.
void FaultyFileIo::SweepLeftovers(const std::string& target) {
  m_Inner->SweepLeftovers(target);
}

// Keeps what SetFileIo returns so the destructor can put it back. Nested scopes must end in
// reverse order, or an outer object would be reinstalled too late.
ScopedFileIo::ScopedFileIo(std::shared_ptr<velmaris::FileIo> io)
    : m_Previous(velmaris::SetFileIo(std::move(io))) {}

ScopedFileIo::~ScopedFileIo() { velmaris::SetFileIo(std::move(m_Previous)); }
