// `lcmethod check FILE|FOLDER... [--methods-only] [--json]`: loads every
// method file named or found below a folder and says, per entry, ok or why
// not. Nothing below a folder is passed over in silence: an entry that
// cannot be read or walked is a failed entry of its own.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "method/velmaris_method.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/tool_error.h"
#include "tools/lcmethod/value_text.h"

namespace {

namespace fs = std::filesystem;

// What one entry named by, or found below, a check argument is.
struct Entry {
  enum class Kind {
    kFile,        // to be loaded
    kFolder,      // to be walked
    kUnreadable,  // a failure of its own (m_Reason)
    kSkipped,     // left alone on purpose (m_Reason)
  };
  std::string m_Path;
  Kind m_Kind = Kind::kFile;
  std::string m_Reason;
};

std::string TypeName(fs::file_type type) {
  switch (type) {
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block: return "a block device";
    case fs::file_type::character: return "a character device";
    default: return "of an unknown type";
  }
}

// The one place that decides what an entry is. A name given on the command
// line is loaded unless it is a folder, so that its own failure ("cannot
// open: No such file or directory") is told; below a folder only regular
// files are opened, and nothing is waited on (a FIFO) or followed into a
// loop (a link to a folder).
Entry Classify(const fs::path& path, bool below_folder) {
  Entry entry;
  entry.m_Path = path.u8string();
  std::error_code error;
  const fs::file_status own = fs::symlink_status(path, error);
  if (error && below_folder) {
    entry.m_Kind = Entry::Kind::kUnreadable;
    entry.m_Reason = "cannot read: " + error.message();
    return entry;
  }
  if (!below_folder) {
    entry.m_Kind = fs::is_directory(path, error) ? Entry::Kind::kFolder
                                                 : Entry::Kind::kFile;
    return entry;
  }
  fs::file_status status = own;
  if (fs::is_symlink(own)) {
    status = fs::status(path, error);
    if (error || !fs::exists(status)) {
      std::error_code link_error;
      const fs::path target = fs::read_symlink(path, link_error);
      entry.m_Kind = Entry::Kind::kUnreadable;
      entry.m_Reason = "a symbolic link to nothing" +
                       (link_error ? std::string()
                                   : " (" + target.u8string() + ")");
      return entry;
    }
    if (fs::is_directory(status)) {
      entry.m_Kind = Entry::Kind::kSkipped;
      entry.m_Reason = "a symbolic link to a folder, not followed";
      return entry;
    }
  }
  if (fs::is_directory(status)) {
    entry.m_Kind = Entry::Kind::kFolder;
  } else if (fs::is_regular_file(status)) {
    entry.m_Kind = Entry::Kind::kFile;
  } else {
    entry.m_Kind = Entry::Kind::kUnreadable;
    entry.m_Reason = "not a regular file (" + TypeName(status.type()) + ")";
  }
  return entry;
}

// Every entry below `folder` that is not itself a folder, and every folder
// that cannot be walked, in no particular order.
void Walk(const Entry& folder, std::vector<Entry>* found) {
  std::vector<Entry> pending = {folder};
  while (!pending.empty()) {
    Entry current = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator it(fs::u8path(current.m_Path), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      Entry entry = Classify(it->path(), true);
      if (entry.m_Kind == Entry::Kind::kFolder) {
        pending.push_back(std::move(entry));
      } else {
        found->push_back(std::move(entry));
      }
    }
    if (error) {
      current.m_Kind = Entry::Kind::kUnreadable;
      current.m_Reason = "cannot read folder: " + error.message();
      found->push_back(std::move(current));
    }
  }
}

std::string JsonText(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false,
                                   nlohmann::json::error_handler_t::replace);
}

// One report line, or one JSON object, per entry.
class Report {
 public:
  explicit Report(bool json) : m_Json(json) {
    if (m_Json) m_Text = "[";
  }

  void Add(const std::string& path, const LoadFailure& failure) {
    if (failure.m_Reason.empty()) {
      ++m_Ok;
    } else {
      ++m_Failed;
    }
    if (!m_Json) {
      m_Text += OneLine(path) + ": " +
                (failure.m_Reason.empty() ? std::string("ok") : OneLine(failure.m_Reason)) +
                "\n";
    } else {
      m_Text += m_Ok + m_Failed > 1 ? ",\n" : "\n";
      const bool ok = failure.m_Reason.empty();
      m_Text += "{\"path\": " + JsonText(path) +
                ", \"ok\": " + (ok ? "true" : "false") +
                ", \"reason\": " + (ok ? "null" : JsonText(failure.m_Reason)) +
                ", \"byte\": " +
                (failure.m_HasByte ? std::to_string(failure.m_Byte) : "null") +
                ", \"field\": " +
                (failure.m_Field.empty() ? "null" : JsonText(failure.m_Field)) + "}";
    }
    // Keeps memory flat over thousands of files.
    if (m_Text.size() > 64 * 1024) {
      WriteStandardOutput(m_Text);
      m_Text.clear();
    }
  }

  // `reason` empty: left out without a line (not a method file, asked for).
  void Skip(const std::string& path, const std::string& reason) {
    ++m_Skipped;
    if (!m_Json && !reason.empty()) {
      m_Text += OneLine(path) + ": skipped, " + OneLine(reason) + "\n";
    }
  }

  // Writes what is left, with the summary line when `summary`.
  void Finish(bool summary) {
    if (m_Json) {
      m_Text += m_Ok + m_Failed > 0 ? "\n]\n" : "]\n";
    } else if (summary) {
      const std::size_t total = m_Ok + m_Failed;
      m_Text += Count(total) + (total == 1 ? " file" : " files");
      if (total > 0) {
        m_Text += ": " + Count(m_Ok) + " ok, " + Count(m_Failed) + " failed";
      }
      if (m_Skipped > 0) {
        m_Text += "; " + Count(m_Skipped) + " skipped";
      }
      m_Text += "\n";
    }
    WriteStandardOutput(m_Text);
    m_Text.clear();
  }

  bool Failed() const { return m_Failed > 0; }

 private:
  static std::string Count(std::size_t n) {
    return std::to_string(static_cast<unsigned long long>(n));
  }

  bool m_Json;
  std::string m_Text;
  std::size_t m_Ok = 0;
  std::size_t m_Failed = 0;
  std::size_t m_Skipped = 0;
};

}  // namespace

int CommandCheck(const GlobalOptions& options,
                 const std::vector<std::string>& paths, bool methods_only,
                 bool json) {
  UseConfiguration(options);
  std::vector<Entry> entries;
  bool any_folder = false;
  for (const std::string& path : paths) {
    Entry entry = Classify(fs::u8path(path), false);
    entry.m_Path = path;
    if (entry.m_Kind != Entry::Kind::kFolder) {
      entries.push_back(std::move(entry));
      continue;
    }
    any_folder = true;
    std::vector<Entry> found;
    Walk(entry, &found);
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return a.m_Path < b.m_Path; });
    for (Entry& below : found) {
      if (methods_only && below.m_Kind == Entry::Kind::kFile &&
          !StartsAsMethodFile(below.m_Path)) {
        below.m_Kind = Entry::Kind::kSkipped;
        below.m_Reason.clear();
      }
      entries.push_back(std::move(below));
    }
  }

  Report report(json);
  // One method for every file: a load replaces every stored value, and a
  // failed one is only reported.
  CVelMarisMethod method;
  for (const Entry& entry : entries) {
    switch (entry.m_Kind) {
      case Entry::Kind::kFile:
        report.Add(entry.m_Path, TryLoadMethod(entry.m_Path, &method));
        break;
      case Entry::Kind::kUnreadable: {
        LoadFailure failure;
        failure.m_Reason = entry.m_Reason;
        report.Add(entry.m_Path, failure);
        break;
      }
      case Entry::Kind::kSkipped:
        report.Skip(entry.m_Path, entry.m_Reason);
        break;
      case Entry::Kind::kFolder:
        break;
    }
  }
  report.Finish(any_folder || entries.size() > 1);
  return report.Failed() ? ToolError::kFile : 0;
}
