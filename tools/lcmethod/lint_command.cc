// `lcmethod lint FILE|FOLDER... [--json] [--min-severity note|warning|error]
// [--methods-only]`: every finding of method validation for each method
// file named or found below a folder, at or above the threshold. Reads
// only: no file and no configuration value is written.
#include <string>
#include <vector>

#include "method/method_validator.h"
#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/file_entries.h"
#include "tools/lcmethod/finding_text.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::IntText;
using velmaris::OneLine;

namespace {

using velmaris::Finding;
using velmaris::Severity;

std::string Counted(std::size_t n, const char* word) {
  return IntText(static_cast<int>(n)) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

int CommandLint(const GlobalOptions& options, const std::vector<std::string>& paths,
                bool json, const std::string& min_severity, bool methods_only) {
  Severity threshold = Severity::kWarning;
  if (!velmaris::ParseSeverity(min_severity, &threshold)) {
    throw ToolError(ToolError::kUsage, "--min-severity: \"" + min_severity +
                                           "\" is not note, warning or error");
  }
  UseConfiguration(options);
  const velmaris::MethodValidator validator = ToolValidator();
  bool any_folder = false;
  const std::vector<FileEntry> entries =
      CollectFileEntries(paths, methods_only, &any_folder);

  std::size_t files = 0;
  std::size_t unread = 0;
  std::size_t skipped = 0;
  std::size_t counts[3] = {0, 0, 0};
  std::string text = json ? "[" : "";
  bool first_object = true;
  std::string errors;
  // JSON is for programs, which take every finding.
  const std::size_t limit = json ? 0 : LintFindingLimit();
  CVelMarisMethod method;
  for (const FileEntry& entry : entries) {
    std::string reason;
    switch (entry.m_Kind) {
      case FileEntry::Kind::kFolder:
        continue;
      case FileEntry::Kind::kSkipped:
        ++skipped;
        continue;
      case FileEntry::Kind::kLeftover:
        // What an interrupted save left is no method to validate; check
        // names it.
        continue;
      case FileEntry::Kind::kUnreadable:
        reason = entry.m_Reason;
        break;
      case FileEntry::Kind::kFile:
        reason = TryLoadMethod(entry.m_Path, &method).m_Reason;
        break;
    }
    ++files;
    if (!reason.empty()) {
      ++unread;
      const std::string line = OneLine(entry.m_Path) + ": " + OneLine(reason) + "\n";
      if (json) {
        // In the array too: a reader of the JSON alone must not take an
        // unreadable file for a clean one.
        text += first_object ? "\n" : ",\n";
        first_object = false;
        text += UnreadJson(entry.m_Path, reason);
        errors += "lcmethod: " + line;
      } else {
        text += line;
      }
      continue;
    }
    // Each finding is written as the validator makes it: a large timetable
    // has several a row, many times the method's own size together.
    FindingsPastLimit past(limit);
    validator.Validate(method, [&](const Finding& finding) {
      if (finding.m_Severity < threshold) return;
      ++counts[static_cast<int>(finding.m_Severity)];
      if (!past.Take(finding)) return;
      if (json) {
        text += first_object ? "\n" : ",\n";
        first_object = false;
        text += FindingJson(entry.m_Path, finding);
      } else {
        text += FindingLine(entry.m_Path, finding);
      }
      if (text.size() > 1024 * 1024) {
        WriteStandardOutput(text);
        text.clear();
      }
    });
    if (!json) text += past.Lines(entry.m_Path);
    // Keeps memory flat over thousands of files.
    if (text.size() > 64 * 1024) {
      WriteStandardOutput(text);
      text.clear();
    }
  }
  if (json) {
    text += first_object ? "]\n" : "\n]\n";
  } else {
    text += Counted(files, "file") + ": " + Counted(counts[2], "error");
    if (threshold <= Severity::kWarning) text += ", " + Counted(counts[1], "warning");
    if (threshold <= Severity::kNote) text += ", " + Counted(counts[0], "note");
    if (unread > 0) text += "; " + IntText(static_cast<int>(unread)) + " not read";
    if (skipped > 0) text += "; " + IntText(static_cast<int>(skipped)) + " skipped";
    text += "\n";
  }
  WriteStandardOutput(text);
  if (!errors.empty()) WriteStandardError(errors);
  if (unread > 0) return ToolError::kFile;
  return counts[0] + counts[1] + counts[2] > 0 ? ToolError::kDifferent : 0;
}
