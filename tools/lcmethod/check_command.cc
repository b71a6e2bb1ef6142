// `lcmethod check FILE|FOLDER... [--methods-only] [--json] [--lint]
// [--clean]`: loads every method file named or found below a folder and
// says, per entry, ok or why not; with --lint, also what method validation
// finds in it. Nothing below a folder is passed over in silence: an entry
// that cannot be read or walked is a failed entry of its own. The
// temporaries and second names that interrupted saves left
// (host/persistence/leftover_files.h) are no methods and no damage: they are
// named together and, with --clean (or `lcmethod clean`), removed once their
// writer is gone.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audit/fingerprint.h"

#include "host/persistence/file_io.h"
#include "host/persistence/leftover_files.h"
#include "method/velmaris_method.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/file_entries.h"
#include "tools/lcmethod/finding_text.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/progress_line.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::OneLine;

namespace {

namespace fs = std::filesystem;

std::string JsonText(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false,
                                   nlohmann::json::error_handler_t::replace);
}

// One file an interrupted save left, and what became of it: "left" (its
// writer is gone), "removed" (by --clean), "running" (its writer still runs),
// "only copy" (the old file's second name where the method itself is gone:
// never removed) or "restored" (that copy put back under the method's name
// by --clean).
struct LeftoverItem {
  std::string m_Path;
  std::string m_Method;
  std::string m_State;
};

// One report line, or one JSON object, per entry.
// The file's fingerprint as a JSON text, or null when it cannot be read
// again (gone since its load).
std::string FingerprintJson(const std::string& path) {
  std::string fingerprint;
  std::string error;
  return velmaris::FileFingerprint(NativePath(path), &fingerprint, &error)
             ? JsonText(fingerprint)
             : std::string("null");
}

class Report {
 public:
  // `lint`: every file that loads is validated too, and its findings at
  // warning and above are told instead of "ok".
  Report(bool json, bool lint) : m_Json(json), m_Lint(lint) {
    if (m_Json) m_Text = "[";
  }

  // With `validator`, a method that loaded (`method`) is validated and its
  // findings at warning and above take the place of "ok".
  void Add(const std::string& path, const LoadFailure& failure,
           const velmaris::MethodValidator* validator = nullptr,
           const CVelMarisMethod* method = nullptr) {
    const bool ok = failure.m_Reason.empty();
    if (m_Json) {
      m_Text += m_Objects++ > 0 ? ",\n" : "\n";
      m_Text += "{\"path\": " + JsonText(path) +
                ", \"ok\": " + (ok ? "true" : "false") +
                ", \"reason\": " + (ok ? "null" : JsonText(failure.m_Reason)) +
                ", \"byte\": " +
                (failure.m_HasByte ? std::to_string(failure.m_Byte) : "null") +
                ", \"field\": " +
                (failure.m_Field.empty() ? "null" : JsonText(failure.m_Field)) +
                ", \"fingerprint\": " + (ok ? FingerprintJson(path) : "null");
      if (m_Lint) m_Text += ", \"findings\": [";
    }
    // Each finding is told as the validator makes it, none of them held.
    std::size_t told = 0;
    if (ok && validator != nullptr) {
      validator->Validate(*method, [&](const velmaris::Finding& finding) {
        if (finding.m_Severity < velmaris::Severity::kWarning) return;
        if (m_Json) {
          m_Text += (told == 0 ? "" : ", ") + FindingJson(path, finding);
        } else {
          m_Text += FindingLine(path, finding);
        }
        ++told;
        if (m_Text.size() > 1024 * 1024) {
          WriteStandardOutput(m_Text);
          m_Text.clear();
        }
      });
    }
    if (!ok) {
      ++m_Failed;
    } else if (told > 0) {
      ++m_WithFindings;
    } else {
      ++m_Ok;
    }
    if (m_Json) {
      if (m_Lint) m_Text += "]";
      m_Text += "}";
    } else if (told == 0) {
      m_Text += OneLine(path) + ": " +
                (ok ? std::string("ok") : OneLine(failure.m_Reason)) + "\n";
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

  // The lines about leftovers of interrupted saves (LeftoverLines), before
  // the summary; in JSON one object each, ok (they are no failure), with
  // the method they belong to and what became of them.
  void Leftovers(const std::string& lines, const std::vector<LeftoverItem>& items,
                 std::size_t removed) {
    m_Leftovers = items.size();
    m_LeftoversRemoved = removed;
    if (!m_Json) {
      m_Text += lines;
      return;
    }
    for (const LeftoverItem& item : items) {
      m_Text += m_Objects++ > 0 ? ",\n" : "\n";
      m_Text += "{\"path\": " + JsonText(item.m_Path) +
                ", \"ok\": true, \"reason\": null, \"byte\": null, \"field\": null"
                ", \"leftover_of\": " + JsonText(item.m_Method) +
                ", \"leftover\": " + JsonText(item.m_State) + "}";
    }
  }

  // Writes what is left, with the summary line when `summary`.
  void Finish(bool summary) {
    if (m_Json) {
      m_Text += m_Objects > 0 ? "\n]\n" : "]\n";
    } else if (summary) {
      const std::size_t total = m_Ok + m_WithFindings + m_Failed;
      m_Text += Count(total) + (total == 1 ? " file" : " files");
      if (total > 0) {
        m_Text += ": " + Count(m_Ok) + " ok, ";
        if (m_Lint) m_Text += Count(m_WithFindings) + " with findings, ";
        m_Text += Count(m_Failed) + " failed";
      }
      if (m_Skipped > 0) {
        m_Text += "; " + Count(m_Skipped) + " skipped";
      }
      if (m_Leftovers > 0) {
        m_Text += "; " + Count(m_Leftovers) + " left by interrupted saves";
        if (m_LeftoversRemoved > 0) {
          m_Text += " (" + Count(m_LeftoversRemoved) + " removed)";
        }
      }
      m_Text += "\n";
    }
    WriteStandardOutput(m_Text);
    m_Text.clear();
  }

  bool Failed() const { return m_Failed > 0; }
  bool HasFindings() const { return m_WithFindings > 0; }

 private:
  static std::string Count(std::size_t n) {
    return std::to_string(static_cast<unsigned long long>(n));
  }

  bool m_Json;
  bool m_Lint;
  std::string m_Text;
  std::size_t m_Ok = 0;
  std::size_t m_WithFindings = 0;
  std::size_t m_Failed = 0;
  std::size_t m_Skipped = 0;
  std::size_t m_Leftovers = 0;
  std::size_t m_LeftoversRemoved = 0;
  std::size_t m_Objects = 0;  // JSON objects written
};

// The leftovers found, one line per method they belong to:
//   "left by an interrupted save of FOLDER/m.vmm: A, B"
// With `clean`, those whose writer is gone are removed and the line says
// so; a file whose writer still runs is named and kept.
class LeftoverLines {
 public:
  void Add(const FileEntry& entry) {
    const fs::path path = fs::u8path(entry.m_Path);
    const std::string method =
        (path.parent_path() / fs::u8path(entry.m_Reason)).u8string();
    for (Group& group : m_Groups) {
      if (group.m_Method == method) {
        group.m_Paths.push_back(entry.m_Path);
        return;
      }
    }
    m_Groups.push_back(Group{method, {entry.m_Path}});
  }

  bool Empty() const { return m_Groups.empty(); }
  std::size_t Removed() const { return m_Removed; }
  bool Failed() const { return m_Failed; }
  // Every file, once Text has run.
  const std::vector<LeftoverItem>& Items() const { return m_Items; }

  // The lines, after removing what `clean` allows.
  std::string Text(bool clean) {
    std::shared_ptr<velmaris::FileIo> io = velmaris::CurrentFileIo();
    std::string text;
    for (const Group& group : m_Groups) {
      std::vector<std::string> removed;
      std::vector<std::string> running;
      std::vector<std::string> kept;
      std::vector<std::string> paths = group.m_Paths;
      text += OnlyCopies(group.m_Method, clean, &paths);
      for (const std::string& path : paths) {
        std::string native;
        try {
          native = NativePath(path);
        } catch (const ToolError&) {
          kept.push_back(path);
          m_Items.push_back(LeftoverItem{path, group.m_Method, "left"});
          continue;
        }
        velmaris::LeftoverName name;
        velmaris::ParseLeftoverName(fs::u8path(path).filename().u8string(), &name);
        if (!velmaris::LeftoverWriterGone(native, name)) {
          running.push_back(path);
          m_Items.push_back(LeftoverItem{path, group.m_Method, "running"});
        } else if (!clean) {
          kept.push_back(path);
          m_Items.push_back(LeftoverItem{path, group.m_Method, "left"});
        } else {
          const velmaris::IoResult result = io->Remove(native);
          m_Items.push_back(LeftoverItem{path, group.m_Method, result.Ok() ? "removed" : "left"});
          if (result.Ok()) {
            removed.push_back(path);
          } else {
            m_Failed = true;
            kept.push_back(path + " (cannot be removed: " + OneLine(result.m_Message) + ")");
          }
        }
      }
      m_Removed += removed.size();
      const std::string method = OneLine(group.m_Method);
      if (!kept.empty()) {
        text += "left by an interrupted save of " + method + ": " + Join(kept) + "\n";
      }
      if (!removed.empty()) {
        text += "removed, left by an interrupted save of " + method + ": " +
                Join(removed) + "\n";
      }
      if (!running.empty()) {
        text += "kept, of a save of " + method + " whose process still runs: " +
                Join(running) + "\n";
      }
    }
    return text;
  }

 private:
  struct Group {
    std::string m_Method;
    std::vector<std::string> m_Paths;
  };

  // A second name keeps the old file of a save until the new one is in
  // place; when the method itself is gone (removed by hand, or by a save
  // that ended between the two steps on a file system that cannot keep
  // both), the second name of a writer that has ended holds its last
  // bytes. Such a name is never removed: with `clean` one alone is put back
  // under the method's name, and several are kept and named, for a person to
  // choose. Those handled here leave `*paths`; the line says what became of
  // them.
  std::string OnlyCopies(const std::string& method, bool clean,
                         std::vector<std::string>* paths) {
    std::error_code error;
    if (fs::symlink_status(fs::u8path(method), error).type() != fs::file_type::not_found) {
      return std::string();
    }
    std::vector<std::string> copies;
    for (const std::string& path : *paths) {
      velmaris::LeftoverName name;
      std::string native;
      try {
        native = NativePath(path);
      } catch (const ToolError&) {
        continue;
      }
      if (velmaris::ParseLeftoverName(fs::u8path(path).filename().u8string(), &name) &&
          name.m_Kind == velmaris::LeftoverName::Kind::kSecondName &&
          velmaris::LeftoverWriterGone(native, name)) {
        copies.push_back(path);
      }
    }
    if (copies.empty()) return std::string();
    for (const std::string& copy : copies) {
      paths->erase(std::find(paths->begin(), paths->end(), copy));
    }
    const std::string shown = OneLine(method);
    if (clean && copies.size() == 1) {
      const velmaris::IoResult result = velmaris::CurrentFileIo()->RenameNoReplace(
          NativePath(copies.front()), NativePath(method));
      if (result.Ok()) {
        m_Items.push_back(LeftoverItem{copies.front(), method, "restored"});
        return "restored as " + shown + ", its only copy: " + Join(copies) + "\n";
      }
      m_Failed = true;
      m_Items.push_back(LeftoverItem{copies.front(), method, "only copy"});
      return "kept, the only copy of " + shown + " (cannot be restored: " +
             OneLine(result.m_Message) + "): " + Join(copies) + "\n";
    }
    for (const std::string& copy : copies) {
      m_Items.push_back(LeftoverItem{copy, method, "only copy"});
    }
    if (copies.size() == 1) {
      return "kept, the only copy of " + shown + " (--clean restores it): " +
             Join(copies) + "\n";
    }
    return "kept, the only copies of " + shown +
           " (more than one: restore the one you want by hand): " + Join(copies) + "\n";
  }

  static std::string Join(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
      if (!text.empty()) text += ", ";
      text += OneLine(path);
    }
    return text;
  }

  std::vector<Group> m_Groups;
  std::vector<LeftoverItem> m_Items;
  std::size_t m_Removed = 0;
  bool m_Failed = false;
};

}  // namespace

int CommandCheck(const GlobalOptions& options,
                 const std::vector<std::string>& paths, bool methods_only,
                 bool json, bool lint, bool clean) {
  UseConfiguration(options);
  std::unique_ptr<velmaris::MethodValidator> validator;
  if (lint) validator = std::make_unique<velmaris::MethodValidator>(ToolValidator());
  bool any_folder = false;
  const std::vector<FileEntry> entries =
      CollectFileEntries(paths, methods_only, &any_folder);

  Report report(json, lint);
  LeftoverLines leftovers;
  ProgressLine progress("check " + (paths.empty() ? std::string() : paths[0]) +
                            (paths.size() > 1 ? " ..." : ""),
                        options.m_Quiet);
  // One method for every file: a load replaces every stored value, and a
  // failed one is only reported.
  CVelMarisMethod method;
  std::uint64_t done = 0;
  for (const FileEntry& entry : entries) {
    progress.Count(done++, entries.size(), "files");
    switch (entry.m_Kind) {
      case FileEntry::Kind::kFile: {
        const LoadFailure failure = TryLoadMethod(entry.m_Path, &method);
        report.Add(entry.m_Path, failure, validator.get(), &method);
        break;
      }
      case FileEntry::Kind::kUnreadable: {
        LoadFailure failure;
        failure.m_Reason = entry.m_Reason;
        report.Add(entry.m_Path, failure);
        break;
      }
      case FileEntry::Kind::kSkipped:
        report.Skip(entry.m_Path, entry.m_Reason);
        break;
      case FileEntry::Kind::kLeftover:
        leftovers.Add(entry);
        break;
      case FileEntry::Kind::kFolder:
        break;
    }
  }
  progress.Stop();
  const std::string leftover_lines = leftovers.Text(clean);
  report.Leftovers(leftover_lines, leftovers.Items(), leftovers.Removed());
  report.Finish(any_folder || entries.size() > 1);
  if (report.Failed() || leftovers.Failed()) return ToolError::kFile;
  return report.HasFindings() ? ToolError::kDifferent : 0;
}

int CommandClean(const GlobalOptions& options,
                 const std::vector<std::string>& paths) {
  UseConfiguration(options);
  bool any_folder = false;
  const std::vector<FileEntry> entries = CollectFileEntries(paths, false, &any_folder);
  LeftoverLines leftovers;
  // A folder that is not there (or cannot be read) is not a clean one.
  std::string errors;
  for (const FileEntry& entry : entries) {
    if (entry.m_Kind == FileEntry::Kind::kLeftover) leftovers.Add(entry);
    std::string reason;
    if (entry.m_Kind == FileEntry::Kind::kUnreadable) reason = entry.m_Reason;
    if (entry.m_Kind == FileEntry::Kind::kFile) {
      // A named path that is neither a folder nor a leftover: when nothing
      // is there, a mistyped folder must not pass for a clean one.
      std::error_code error;
      const bool there = std::filesystem::exists(
          std::filesystem::symlink_status(std::filesystem::u8path(entry.m_Path), error));
      if (!there) {
        reason = "cannot open: " +
                 (error ? error : std::make_error_code(std::errc::no_such_file_or_directory))
                     .message();
      }
    }
    if (!reason.empty()) {
      errors += "lcmethod: " + OneLine(entry.m_Path) + ": " + OneLine(reason) + "\n";
    }
  }
  std::string text = leftovers.Text(true);
  if (leftovers.Empty() && errors.empty()) text = "nothing left by interrupted saves\n";
  WriteStandardOutput(text);
  if (!errors.empty()) {
    WriteStandardError(errors);
    return ToolError::kFile;
  }
  return leftovers.Failed() ? ToolError::kFile : 0;
}
