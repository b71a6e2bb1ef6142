// Whole files as bytes, for what the tool reads and writes besides method
// files (JSON, export records, configuration files). Goes through the
// host's file seam (host/file_io.h), so a write is as safe as a method
// save: a temporary beside the target, flushed, then renamed over it. A
// failed write leaves any old file byte-identical.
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
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// True when something (a file, a folder, a link) exists at `path`.
bool PathExists(const std::string& path);

#endif  // LCMETHOD_FILE_BYTES_H_
