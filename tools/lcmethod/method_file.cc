#include "tools/lcmethod/method_file.h"

#include <filesystem>
#include <system_error>

#include "host/persist_error.h"
#include "host/secure_file.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/tool_error.h"

std::string TryLoadMethodFile(const std::string& path,
                              CVelMarisMethod* method) {
  SecureFile file;
  if (!file.Open(NativePath(path).c_str(), SecureFile::kOpenRead, nullptr)) {
    std::string reason = file.LastError().ToString();
    return reason.empty() ? std::string("cannot be opened") : reason;
  }
  if (method->Archive(&file, kModeLoad) <= 0) {
    std::string reason = method->LastError().ToString();
    return reason.empty() ? std::string("does not load") : reason;
  }
  return std::string();
}

void LoadMethodFile(const std::string& path, CVelMarisMethod* method) {
  std::string reason = TryLoadMethodFile(path, method);
  if (!reason.empty()) throw ToolError(ToolError::kFile, path + ": " + reason);
}

std::string RewriteTarget(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_symlink(fs::u8path(path), error)) return path;
  fs::path target = fs::canonical(fs::u8path(path), error);
  if (error) {
    throw ToolError(ToolError::kFile,
                    path + ": the link cannot be followed: " + error.message());
  }
  return target.u8string();
}

void RefuseToReplace(const std::string& path, bool replace) {
  if (!replace && PathExists(path)) {
    throw ToolError(ToolError::kFile,
                    path + ": already exists (--force replaces it)");
  }
}

void SaveMethodFile(const std::string& path, CVelMarisMethod& method,
                    bool replace) {
  RefuseToReplace(path, replace);
  SecureFile file;
  if (!file.Open(NativePath(path).c_str(), SecureFile::kOpenWrite, nullptr)) {
    std::string reason = file.LastError().ToString();
    throw ToolError(ToolError::kFile,
                    path + ": " + (reason.empty() ? "cannot be written" : reason));
  }
  if (method.Archive(&file, kModeSave) <= 0) {
    std::string reason = method.LastError().ToString();
    throw ToolError(ToolError::kFile,
                    path + ": " + (reason.empty() ? "cannot be written" : reason));
  }
}
