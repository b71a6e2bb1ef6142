// Whole files as bytes, for what the tool reads and writes besides method
// files (JSON, export records, configuration files). A write takes the
// library's own road (host/persistence/atomic_file.h), so it is as safe as
// a method save: a temporary beside the target, flushed, then renamed over
// it, undone when the folder cannot be synced. A failed write leaves any
// old file byte-identical.
//
// Failures throw ToolError (status 3) naming the file and the system's
// reason.
#ifndef LCMETHOD_FILE_BYTES_H_
#define LCMETHOD_FILE_BYTES_H_

#include <cstddef>
#include <string>

// Reads `path` ("-" for standard input) whole; a file larger than
// `max_bytes` is refused rather than read.
std::string ReadFileBytes(const std::string& path, std::size_t max_bytes);
// Without `replace`, the file is made only if nothing has the name at that
// moment ("already exists" otherwise, and nothing is left).
void WriteFileAtomically(const std::string& path, const std::string& bytes,
                         bool replace = true);
// True when both files can be read and hold the same bytes; false when
// they differ or either cannot be read. Reads both in pieces, side by side,
// so that two large files cost two small buffers.
bool SameFileBytes(const std::string& a, const std::string& b);
// True when something (a file, a folder, a link) exists at `path`.
bool PathExists(const std::string& path);

#endif  // LCMETHOD_FILE_BYTES_H_
