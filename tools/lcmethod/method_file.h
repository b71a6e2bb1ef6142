// Method files as the tool reads and writes them: through the library's own
// secure file and the method's own archive run, so that a failure can be
// told with the framework's reason (what, at which field, at which byte).
//
// Loads are all or nothing for the caller: a method handed to LoadMethodFile
// must be thrown away when it throws. Saves replace the target atomically;
// a failed save leaves an existing file byte-identical.
#ifndef LCMETHOD_METHOD_FILE_H_
#define LCMETHOD_METHOD_FILE_H_

#include <cstdint>
#include <string>

#include "host/persistence/method_file_lock.h"
#include "method/velmaris_method.h"

// Why a file did not load, in parts, for a report of many files.
struct LoadFailure {
  // Empty when the file loaded; otherwise why not, without the file's name
  // ("bad checksum at byte 1234: the file is damaged ...", "cannot open:
  // Permission denied", "not a method file").
  std::string m_Reason;
  bool m_NotAMethod = false;  // some other kind of file (its magic)
  bool m_HasByte = false;     // m_Byte says where in the file
  std::uint64_t m_Byte = 0;
  std::string m_Field;        // the stored field, when one is to blame
};

LoadFailure TryLoadMethod(const std::string& path, CVelMarisMethod* method);
// True when the file's first bytes are those of a method file (or the start
// of them, in a file cut short), read without loading it. False for a file
// that cannot be opened.
bool StartsAsMethodFile(const std::string& path);

// Empty when `path` loaded into `method`; otherwise why not, without the
// path ("bad checksum at byte 1234: ...").
std::string TryLoadMethodFile(const std::string& path, CVelMarisMethod* method);
// Throws ToolError (status 3) "path: reason" when the file does not load.
void LoadMethodFile(const std::string& path, CVelMarisMethod* method);
// The same for a command that will write the method back over the file.
// A file that this version would not store byte for byte as it is (one
// written by another version, which may hold fields this one does not
// know and would drop) is refused unless `force`.
void LoadMethodFileToRewrite(const std::string& path, CVelMarisMethod* method,
                             bool force);
// Throws ToolError (status 3) when the file cannot be written, or when
// something exists at `path` and `replace` is false: then the file is made
// only if no file has the name at the moment it is made, so of two saves
// racing to make one file exactly one succeeds and the other leaves
// nothing. With `replace`, a symbolic link at `path` stays and the file it
// names is replaced; a read-only mark is kept on the new file, and an owner
// or group that the new file cannot keep is said on standard error.
void SaveMethodFile(const std::string& path, CVelMarisMethod& method,
                    bool replace);
// Throws ToolError (status 3) when `path` is a read-only file and `force`
// is false.
void RefuseReadOnly(const std::string& path, bool force);

// The edit lock on one method file (host/persistence/method_file_lock.h)
// for the life of the object: every command that reads, changes and
// rewrites a method file holds it from before the read until the file is
// replaced. Waits for another edit at most LCMETHOD_LOCK_WAIT_MS
// milliseconds (10 000 by default), then throws ToolError (status 3)
// "locked by another edit".
class EditLock {
 public:
  // `display` names the file in messages; `target` is the file to lock (a
  // symbolic link's target, RewriteTarget).
  EditLock(const std::string& display, const std::string& target);
  // Throws the lock's own failure (status 3) if it could not be taken for a
  // reason other than another edit; called once the file has loaded, so
  // that a missing or damaged file gets its own message first.
  void Require() const;

 private:
  velmaris::MethodFileLock m_Lock;
  std::string m_Display;
};
// Where a command that rewrites `path` in place must save: the file a
// symbolic link leads to, so that the link stays and the file it names is
// the one that changes. Throws ToolError (status 3) for a dangling link.
std::string RewriteTarget(const std::string& path);
// Throws ToolError (status 3) unless `path` is free or `replace` is true.
void RefuseToReplace(const std::string& path, bool replace);

#endif  // LCMETHOD_METHOD_FILE_H_
