#include "tools/lcmethod/picture_commands.h"

#include "method/velmaris_method.h"
#include "render/pictures.h"
#include "tools/lcmethod/file_bytes.h"
#include "tools/lcmethod/method_file.h"

namespace {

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
                const std::string& out, bool force) {
  UseConfiguration(options);
  CVelMarisMethod method;
  LoadMethodFile(file, &method);
  if (!ToStandardOutput(out)) RefuseToReplace(out, force);
  Write(out, velmaris::MethodSvg(method, file));
  return 0;
}

int CommandReportHtml(const GlobalOptions& options, const std::string& file,
                      const std::string& out, bool force) {
  UseConfiguration(options);
  CVelMarisMethod method;
  LoadMethodFile(file, &method);
  if (!ToStandardOutput(out)) RefuseToReplace(out, force);
  Write(out, velmaris::MethodHtml(method, file));
  return 0;
}

int CommandDiffHtml(const GlobalOptions& options, const std::string& a,
                    const std::string& b, const std::string& out, bool force) {
  UseConfiguration(options);
  CVelMarisMethod before;
  CVelMarisMethod after;
  LoadMethodFile(a, &before);
  LoadMethodFile(b, &after);
  if (!ToStandardOutput(out)) RefuseToReplace(out, force);
  Write(out, velmaris::MethodDiffHtml(before, after, a, b));
  return before == after ? 0 : 1;
}
