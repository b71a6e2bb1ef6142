#include "tools/lcmethod/method_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/persistence/persist_error.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/tool_error.h"

namespace {

// Loads `path`; on success, `*same_form` (when not null) tells whether
// saving the loaded method gives back the stored object byte for byte.
std::string Load(const std::string& path, CVelMarisMethod* method,
                 bool* same_form) {
  std::string native;
  try {
    native = NativePath(path);
  } catch (const ToolError&) {
    // One such name among many checked files is that file's failure only.
    return "the name has characters the method library cannot open";
  }
  SecureFile file;
  if (!file.Open(native.c_str(), SecureFile::kOpenRead, nullptr)) {
    std::string reason = file.LastError().ToString();
    return reason.empty() ? std::string("cannot be opened") : reason;
  }
  if (method->Archive(&file, kModeLoad) <= 0) {
    std::string reason = method->LastError().ToString();
    return reason.empty() ? std::string("does not load") : reason;
  }
  if (same_form != nullptr) {
    std::vector<unsigned char> bytes;
    SecureArchive archive(bytes, kModeSave);
    *same_form = method->Archive(archive) == 1 &&
                 bytes.size() == file.BodySize() &&
                 std::equal(bytes.begin(), bytes.end(), file.BodyData());
  }
  return std::string();
}

}  // namespace

std::string TryLoadMethodFile(const std::string& path,
                              CVelMarisMethod* method) {
  return Load(path, method, nullptr);
}

void LoadMethodFileToRewrite(const std::string& path, CVelMarisMethod* method,
                             bool force) {
  bool same_form = false;
  std::string reason = Load(path, method, &same_form);
  if (!reason.empty()) throw ToolError(ToolError::kFile, path + ": " + reason);
  if (!same_form && !force) {
    throw ToolError(ToolError::kFile,
                    path + ": stored in a form this version would not write back "
                           "as it is (another version's file, perhaps with fields "
                           "this one does not know and would drop); --force "
                           "rewrites it in this version's form");
  }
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
