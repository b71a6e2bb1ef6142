#include "tools/lcmethod/file_entries.h"

#include "host/persistence/leftover_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "tools/lcmethod/method_file.h"

namespace {

namespace fs = std::filesystem;

std::string TypeName(fs::file_type type) {
  switch (type) {
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block: return "a block device";
    case fs::file_type::character: return "a character device";
    default: return "of an unknown type";
  }
}

// A regular file (not a link) whose name is that of a save's temporary or
// second name; `entry->m_Reason` becomes the method's bare name.
bool IsLeftover(const fs::path& path, const fs::file_status& own, FileEntry* entry) {
  velmaris::LeftoverName name;
  if (!fs::is_regular_file(own) ||
      !velmaris::ParseLeftoverName(path.filename().u8string(), &name)) {
    return false;
  }
  entry->m_Reason = name.m_Target;
  return true;
}

// The one place that decides what an entry is. A name given on the command
// line is loaded unless it is a folder, so that its own failure ("cannot
// open: No such file or directory") is told; below a folder only regular
// files are opened, and nothing is waited on (a FIFO) or followed into a
// loop (a link to a folder).
FileEntry Classify(const fs::path& path, bool below_folder) {
  FileEntry entry;
  entry.m_Path = path.u8string();
  std::error_code error;
  const fs::file_status own = fs::symlink_status(path, error);
  if (error && below_folder) {
    entry.m_Kind = FileEntry::Kind::kUnreadable;
    entry.m_Reason = "cannot read: " + error.message();
    return entry;
  }
  if (!below_folder) {
    entry.m_Kind = fs::is_directory(path, error) ? FileEntry::Kind::kFolder
                                                 : FileEntry::Kind::kFile;
    return entry;
  }
  fs::file_status status = own;
  if (fs::is_symlink(own)) {
    status = fs::status(path, error);
    if (error || !fs::exists(status)) {
      std::error_code link_error;
      const fs::path target = fs::read_symlink(path, link_error);
      entry.m_Kind = FileEntry::Kind::kUnreadable;
      entry.m_Reason = "a symbolic link to nothing" +
                       (link_error ? std::string()
                                   : " (" + target.u8string() + ")");
      return entry;
    }
    if (fs::is_directory(status)) {
      entry.m_Kind = FileEntry::Kind::kSkipped;
      entry.m_Reason = "a symbolic link to a folder, not followed";
      return entry;
    }
  }
  if (fs::is_directory(status)) {
    entry.m_Kind = FileEntry::Kind::kFolder;
  } else if (IsLeftover(path, own, &entry)) {
    entry.m_Kind = FileEntry::Kind::kLeftover;
  } else if (fs::is_regular_file(status)) {
    entry.m_Kind = FileEntry::Kind::kFile;
  } else {
    entry.m_Kind = FileEntry::Kind::kUnreadable;
    entry.m_Reason = "not a regular file (" + TypeName(status.type()) + ")";
  }
  return entry;
}

// Every entry below `folder` that is not itself a folder, and every folder
// that cannot be walked, in no particular order.
void Walk(const FileEntry& folder, std::vector<FileEntry>* found) {
  std::vector<FileEntry> pending = {folder};
  while (!pending.empty()) {
    FileEntry current = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator it(fs::u8path(current.m_Path), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      FileEntry entry = Classify(it->path(), true);
      if (entry.m_Kind == FileEntry::Kind::kFolder) {
        pending.push_back(std::move(entry));
      } else {
        found->push_back(std::move(entry));
      }
    }
    if (error) {
      current.m_Kind = FileEntry::Kind::kUnreadable;
      current.m_Reason = "cannot read folder: " + error.message();
      found->push_back(std::move(current));
    }
  }
}

}  // namespace

std::vector<FileEntry> CollectFileEntries(const std::vector<std::string>& paths,
                                          bool methods_only, bool* any_folder) {
  std::vector<FileEntry> entries;
  *any_folder = false;
  for (const std::string& path : paths) {
    FileEntry entry = Classify(fs::u8path(path), false);
    entry.m_Path = path;
    std::error_code error;
    if (entry.m_Kind == FileEntry::Kind::kFile &&
        IsLeftover(fs::u8path(path), fs::symlink_status(fs::u8path(path), error), &entry)) {
      entry.m_Kind = FileEntry::Kind::kLeftover;
    }
    if (entry.m_Kind != FileEntry::Kind::kFolder) {
      entries.push_back(std::move(entry));
      continue;
    }
    *any_folder = true;
    std::vector<FileEntry> found;
    Walk(entry, &found);
    std::sort(found.begin(), found.end(), [](const FileEntry& a, const FileEntry& b) {
      return a.m_Path < b.m_Path;
    });
    for (FileEntry& below : found) {
      if (methods_only && below.m_Kind == FileEntry::Kind::kFile &&
          !StartsAsMethodFile(below.m_Path)) {
        below.m_Kind = FileEntry::Kind::kSkipped;
        below.m_Reason.clear();
      }
      entries.push_back(std::move(below));
    }
  }
  return entries;
}
