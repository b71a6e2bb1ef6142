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
// something exists at `path` and `replace` is false.
void SaveMethodFile(const std::string& path, CVelMarisMethod& method,
                    bool replace);
// Where a command that rewrites `path` in place must save: the file a
// symbolic link leads to, so that the link stays and the file it names is
// the one that changes. Throws ToolError (status 3) for a dangling link.
std::string RewriteTarget(const std::string& path);
// Throws ToolError (status 3) unless `path` is free or `replace` is true.
void RefuseToReplace(const std::string& path, bool replace);

#endif  // LCMETHOD_METHOD_FILE_H_
