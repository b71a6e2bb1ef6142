/*
 * Loads one or two methods, renders them in memory as an SVG picture or an HTML page, and sends
 * the finished text to a file or to standard output. The three drawing commands keep one order:
 * configuration, loading, the check on an existing output file, then drawing and Write. Output
 * comes last, so a load that throws ends the command before anything is written.
 */
#include "tools/lcmethod/picture_commands.h"

#include <vector>

#include "audit/method_changes.h"
#include "method/velmaris_method.h"
#include "render/diff_page.h"
#include "render/pictures.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/method_file.h"
#include "tools/lcmethod/tool_error.h"

namespace {

// More than this many changes are listed by the page's own walk, which
// counts what it leaves out.
constexpr std::size_t kMaxListedChanges = 5000;

bool ToStandardOutput(const std::string& out) { return out.empty() || out == "-"; }

void Write(const std::string& out, const std::string& text) {
  if (ToStandardOutput(out)) {
    WriteStandardOutput(text);
  } else {
    WriteFileAtomically(out, text);
  }
}

}  // namespace

int CommandPlot(const GlobalOptions& options, const std::string& file,
                const std::string& before, const std::string& out, bool force) {
  UseConfiguration(options);
  CVelMarisMethod method;
  LoadMethodFile(file, &method);
  CVelMarisMethod earlier;
  if (!before.empty()) LoadMethodFile(before, &earlier);
  if (!ToStandardOutput(out)) RefuseToReplace(out, force);
  // The bytes E2 86 92 are the right arrow in UTF-8, so for files a and b the last argument reads
  // "a → b".
  Write(out, before.empty()
                 ? velmaris::MethodSvg(method, file)
                 : velmaris::MethodDiffSvg(earlier, method, before, file,
                                           before + " \xE2\x86\x92 " + file));
  return 0;
}

int CommandReportHtml(const GlobalOptions& options,
                      const std::vector<std::string>& files, bool raw,
                      const std::string& out, bool force) {
  // An empty list is refused as well as several files, before the configuration is set up or a
  // file is opened.
  if (files.size() != 1) {
    throw ToolError(ToolError::kUsage, "report --html takes one FILE");
  }
  if (raw) {
    throw ToolError(ToolError::kUsage, "report: --raw and --html exclude each other");
  }
  UseConfiguration(options);
  CVelMarisMethod method;
  LoadMethodFile(files[0], &method);
  if (!ToStandardOutput(out)) RefuseToReplace(out, force);
  Write(out, velmaris::MethodHtml(method, files[0], StandingLines(files[0])));
  return 0;
}

int CommandDiffHtml(const GlobalOptions& options, const std::string& a,
                    const std::string& b, const std::string& out, bool force,
                    bool by_index) {
  UseConfiguration(options);
  CVelMarisMethod before;
  CVelMarisMethod after;
  LoadMethodFile(a, &before);
  LoadMethodFile(b, &after);
  if (!ToStandardOutput(out)) RefuseToReplace(out, force);
  velmaris::DiffPage page(before, after, a, b);
  if (!by_index) {
    // The list in diff's and history's words, timetable rows by time.
    velmaris::MethodChanges changes;
    std::string error;
    // The list is handed over only when it is complete. If the search fails or even one change is
    // omitted, the page falls back on its own walk.
    if (velmaris::FindMethodChanges(before, after, kMaxListedChanges, &changes, &error) &&
        changes.m_Omitted == 0) {
      std::vector<velmaris::DiffPage::StoredChange> listed;
      for (const velmaris::AuditChange& change : changes.m_Changes) {
        listed.push_back({change.m_Path, change.m_At, change.m_Old, change.m_New});
      }
      page.SetStoredChanges(listed);
    }
  }
  Write(out, page.Html());
  // The status comes from the page's own comparison, so it does not depend on which list was
  // shown.
  return page.Same() ? 0 : ToolError::kDifferent;
}

// Any non-empty `out` counts, so "-" is refused too.
void RequireHtml(const std::string& command, const std::string& out, bool force) {
  if (!out.empty() || force) {
    throw ToolError(ToolError::kUsage, command + ": -o and --force write a page: add --html");
  }
}
