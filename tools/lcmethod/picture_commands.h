// The commands that draw a method: `plot` (the gradient picture as SVG),
// `report --html` (the report as one HTML page) and `diff --html` (two
// versions compared on one HTML page). Each returns the exit status and
// throws ToolError for every failure, after which nothing was written.
//
// `out` empty or "-" writes to standard output; an existing OUT is
// replaced only with `force`, atomically.
#ifndef LCMETHOD_PICTURE_COMMANDS_H_
#define LCMETHOD_PICTURE_COMMANDS_H_

#include <string>
#include <vector>

#include "tools/lcmethod/commands.h"

// `before` non-empty: that method dashed behind FILE's, on shared axes.
int CommandPlot(const GlobalOptions& options, const std::string& file,
                const std::string& before, const std::string& out, bool force);
// One file only; --raw has no meaning for a page and is refused.
int CommandReportHtml(const GlobalOptions& options,
                      const std::vector<std::string>& files, bool raw,
                      const std::string& out, bool force);
// 0 when the methods are equal, 1 when they differ, as `diff`.
int CommandDiffHtml(const GlobalOptions& options, const std::string& a,
                    const std::string& b, const std::string& out, bool force,
                    bool by_index = false);
// For `command` run without --html: a usage error when -o or --force was
// given, which only a page takes.
void RequireHtml(const std::string& command, const std::string& out, bool force);

#endif  // LCMETHOD_PICTURE_COMMANDS_H_
