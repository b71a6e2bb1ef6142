#!/usr/bin/python3
"""Plants one plausible fault at a time and asks whether the suite notices.

Run by hand, never by CI:

    /usr/bin/python3 scripts/plant-faults.py [--scratch DIR] [--only ID,...]
                                             [--jobs 4] [--list]

Copies the tracked files of this checkout to a scratch folder (DIR, or a
new one below /tmp), builds it there once in its own build folder and runs
the whole suite (ctest, the Python tests among them) to be sure it passes.
Then, for each fault below: the one change is made to the copy (its text
must occur exactly once), the copy is built (never with more than --jobs
jobs) and the suite run; the file is put back before the next fault. A
fault is caught when the build or a test fails, and survives when
everything passes. The table at the end gives, for each fault, the line it
changed, what it changed and which tests caught it.

Nothing in the checkout itself is touched.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# (id, file, text, replacement, what the change does)
FAULTS = [
    # Table import.
    ("reader-sec", "pump/gradient_table_reader.cc",
     'const bool seconds = unit == "s" || unit == "sec";',
     'const bool seconds = unit == "s";',
     "a time in [sec] read as minutes"),
    ("reader-quoted-blank", "pump/gradient_table_reader.cc",
     "      if (all_empty) continue;\n", "",
     "a row of quoted empty cells taken for a row"),
    ("reader-float-decimals", "pump/gradient_table_reader.cc",
     "if (decimal.m_Decimals > kMaxFloatDecimals) {",
     "if (decimal.m_Decimals >= kMaxFloatDecimals) {",
     "a time or flow at exactly the decimals limit refused"),
    ("reader-share-decimals", "pump/gradient_table_reader.cc",
     "if (decimal.m_Decimals > CVelMarisShareRounding::kMaxDecimals) {",
     "if (decimal.m_Decimals >= CVelMarisShareRounding::kMaxDecimals) {",
     "a share at exactly the decimals limit refused"),
    ("reader-negative-time", "pump/gradient_table_reader.cc",
     "if (decimal.m_Negative && !decimal.m_Zero) {",
     "if (decimal.m_Negative) {",
     "a time of -0 refused as negative"),
    # Validation.
    ("limit-flow-step", "method/method_validator.cc",
     "const double max_step = m_Limits.Value(Limit::kPumpMaxFlowStep);",
     "const double max_step = ValidationLimits().Value(Limit::kPumpMaxFlowStep);",
     "a configured Pump Max Flow Step ignored for the default"),
    ("limit-range-equal", "method/validation_limits.cc",
     "if (low.m_Value < high.m_Value) continue;",
     "if (low.m_Value <= high.m_Value) continue;",
     "a range whose minimum equals its maximum accepted"),
    ("limit-positive", "method/validation_limits.cc",
     "(definition.m_MustBePositive && value <= 0.0)",
     "(definition.m_MustBePositive && value < 0.0)",
     "a limit of 0 accepted where it must be above 0"),
    # Edit lock and leftovers.
    ("lock-identity", "host/persistence/method_file_lock_posix.cc",
     "if (::stat(path.c_str(), &now) != 0 || now.st_dev != locked.st_dev ||\n"
     "      now.st_ino != locked.st_ino) {",
     "if (::stat(path.c_str(), &now) != 0) {",
     "a lock on a file replaced while waiting kept"),
    ("lock-busy-errno", "host/persistence/method_file_lock_posix.cc",
     "if (err == EWOULDBLOCK || err == EINTR) return Attempt::kBusy;",
     "if (err == EINTR) return Attempt::kBusy;",
     "a held lock reported as a failure, not as busy"),
    ("lock-deadline", "host/persistence/method_file_lock.cc",
     "if (now >= deadline) {", "if (now > deadline + std::chrono::seconds(5)) {",
     "a busy lock waited for five seconds past its bound"),
    ("leftover-stopped", "host/persistence/leftover_files_posix.cc",
     "if (state == 'Z' || state == 'X') return true;",
     "if (state == 'Z' || state == 'X' || state == 'T') return true;",
     "a stopped writer (state T) taken for a dead one"),
    ("leftover-reused-pid", "host/persistence/leftover_files_posix.cc",
     "return name.m_Start != 0 && start != name.m_Start;",
     "return false;",
     "a writer's process id given to a new process taken for the writer"),
    # Persistence.
    ("checksum", "host/persistence/secure_file.cc",
     "  if (stored != actual) {\n    return fail(Kind::kBadChecksum",
     "  if (stored != actual && n < 64) {\n    return fail(Kind::kBadChecksum",
     "a damaged file of 64 bytes or more loaded"),
    ("archive-count-bound", "host/persistence/archive_run.cc",
     "if (static_cast<std::uint64_t>(count) * each > remaining) {",
     "if (static_cast<std::uint64_t>(count) > remaining) {",
     "a stored count held against the bytes as if each item were one byte"),
    ("path-escape-equals", "host/persistence/stored_values.cc",
     "        case '=': text += \"\\\\=\"; continue;\n", "",
     "an equals sign in a path name written unescaped"),
    ("detector-not-equal", "detector/uv_detector_method.cc",
     "                 m_TimeConstant != other.m_TimeConstant ||\n", "",
     "operator!= of the detector blind to the time constant"),
    ("events-compare", "pump/initial_events.cc",
     "return std::tie(o.m_EventsEnabled, o.m_InitSwitch1,",
     "return std::tie(o.m_InitSwitch1, o.m_InitSwitch1,",
     "the events' comparison blind to Events Enabled"),
    # Shares and the timetable.
    ("share-rounding-tie", "pump/share_rounding.cc",
     "if (2 * (fraction_sum % scale) >= scale) ++missing;",
     "if (2 * (fraction_sum % scale) > scale) ++missing;",
     "a row's rounded total short by one at an exact half"),
    ("share-whole-limit", "pump/share_rounding.cc",
     "    if (whole > 100) return false;", "    if (whole > 1000) return false;",
     "a share of more than 100 read as written"),
    # Text forms of values (the tool and Python).
    ("value-infinity", "host/text/value_text.cc",
     'if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";',
     'if (std::isinf(value)) return "Infinity";',
     "minus infinity written as Infinity"),
    ("value-whole-float", "host/text/value_text.cc",
     'if (text.find_first_of(".e") == std::string::npos) text += ".0";',
     'if (text.find_first_of(".") == std::string::npos) text += ".0";',
     "a float in exponent form given a trailing .0"),
    ("hex-digit", "host/text/value_text.cc",
     "if (c >= 'a' && c <= 'f') return c - 'a' + 10;",
     "if (c >= 'a' && c <= 'e') return c - 'a' + 10;",
     "the escape \\xff no longer read"),
    ("cp1252-high", "host/text/cp1252.cc",
     "if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];",
     "if (byte >= 0x81 && byte < 0xA0) return kHigh[byte - 0x80];",
     "the code page's 0x80 (euro sign) taken as a control character"),
    # The tool.
    ("diff-path-escape", "tools/lcmethod/method_diff.cc",
     "  std::string step = EscapeText(name, true);",
     "  std::string step = name;",
     "a diff's row path printed with a raw tab"),
    ("diff-rows-count", "tools/lcmethod/method_diff.cc",
     "    if (rows_a != rows_b) {", "    if (rows_a + 1 < rows_b) {",
     "a diff silent about one row more or fewer"),
    ("json-control", "tools/lcmethod/method_json.cc",
     "if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {",
     "if (cp < 0x1F || (cp >= 0x7F && cp < 0xA0)) {",
     "show --json writes the byte 0x1F raw"),
    ("json-twice", "tools/lcmethod/method_json_reader.cc",
     '        if (frame.m_Seen[i]) return Fail(m_KeyPath, "given twice");\n', "",
     "import takes a row value given twice, the later one winning"),
    ("json-pointer-slash", "tools/lcmethod/method_json_reader.cc",
     "    } else if (c == '/') {", "    } else if (c == '|') {",
     "an import error's JSON pointer with a slash in a name unescaped"),
    # Python.
    ("python-row-index", "python/table.cc",
     "  if (i < 0 || i >= size) throw py::index_error(\"row index out of range\");",
     "  if (i < 0 || i > size) throw py::index_error(\"row index out of range\");",
     "a row index one past the end read from beyond the table"),
    ("python-count", "python/table.cc",
     'if (n < 0) throw py::value_error("count must not be negative");',
     'if (n < -1) throw py::value_error("count must not be negative");',
     "a row count of -1 accepted"),
    ("python-int-range", "python/values.cc",
     "number > std::numeric_limits<std::int32_t>::max()) {",
     "number > std::numeric_limits<std::int64_t>::max()) {",
     "a Python int above 2^31 - 1 stored wrapped"),
    ("python-float-range", "python/values.cc",
     "if (std::isfinite(number) && std::fabs(number) >= limit) {",
     "if (std::isfinite(number) && number >= limit) {",
     "a Python float far below the float range stored as -infinity"),
    ("python-float-kind", "python/values.cc",
     "if (PyFloat_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {",
     "if (!PyIndex_Check(value.ptr())) {",
     "a whole Python float accepted where an int is stored"),
    # Pictures.
    ("plot-flow-axis", "render/gradient_plot.cc",
     "std::isfinite(point.m_Value) ? axes.YFlow(point.m_Value)",
     "std::isfinite(point.m_Value) ? axes.YShare(point.m_Value)",
     "the flow line drawn on the share axis"),
    ("plot-before-label", "render/gradient_plot.cc",
     "                      MarkupText::FromUtf8(m_BeforeLabel),\n"
     "                      Utf8Characters(m_BeforeLabel)});",
     "                      m_BeforeLabel,\n"
     "                      Utf8Characters(m_BeforeLabel)});",
     "the earlier version's legend label not escaped"),
    ("plot-flow-headroom", "render/gradient_plot.cc",
     "PlotAxis::Covering(low_flow, high_flow * 1.1, 5)",
     "PlotAxis::Covering(low_flow, high_flow, 5)",
     "a constant flow drawn along the top of the frame"),
    ("plot-marks-limit", "render/gradient_plot.cc",
     "if (profile.RowTimes().size() > GradientPlot::kMaxMarkedRows) return;",
     "if (profile.RowTimes().size() > 2 * GradientPlot::kMaxMarkedRows) return;",
     "row marks drawn for up to 120 rows"),
    ("profile-initial", "render/gradient_profile.cc",
     "if (!started && time > 0) {", "if (!started && time > 1) {",
     "the initial conditions left out before a first row within a minute"),
    ("profile-hold", "render/gradient_profile.cc",
     "if (m_HasStopMark && m_RunTime > last_row) {",
     "if (m_HasStopMark && m_RunTime > last_row + 1) {",
     "the last values not held to a stop time within a minute of the last row"),
    ("axis-round-up", "render/plot_axis.cc",
     "  if (to < high) to += step;\n", "",
     "an axis that can end below its highest value"),
    ("thinner-extremes", "render/polyline_thinner.cc",
     "if (line[i].m_Y > line[highest].m_Y) highest = i;",
     "if (line[i].m_Y > line[highest].m_Y + 1) highest = i;",
     "a column's lowest point thinned away when within a pixel"),
    ("markup-apostrophe", "render/markup_text.cc",
     "    case '\\'': *out += \"&#39;\"; return;\n", "",
     "an apostrophe left as it is in markup text"),
    ("diff-page-new", "render/diff_page.cc",
     'return old_side ? "<td class=\\"old\\"><del>" + text + "</del></td>"\n'
     '                  : "<td class=\\"new\\"><ins>" + text + "</ins></td>";',
     'return old_side ? "<td class=\\"old\\"><del>" + text + "</del></td>"\n'
     '                  : "<td class=\\"new\\">" + text + "</td>";',
     "the new side's value on the diff page not marked inserted"),
]


def run(command, cwd, log, timeout=None):
    with open(log, "w") as out:
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                              timeout=timeout).returncode


def failed_tests(log):
    names = []
    with open(log, errors="replace") as text:
        for line in text:
            found = re.match(r"\s*\d+ - (\S+) \(", line)
            if found:
                names.append(found.group(1))
    return names


def line_of(path, text):
    with open(path) as source:
        return source.read().split(text, 1)[0].count("\n") + 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scratch")
    parser.add_argument("--only", help="fault ids, separated by commas")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--list", action="store_true", help="list the faults and stop")
    parser.add_argument("--rev", help="plant into the files of this commit, not the checkout's "
                        "(the suite of an earlier commit, for a before and after)")
    arguments = parser.parse_args()
    jobs = min(arguments.jobs, 4)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    faults = FAULTS
    if arguments.only:
        wanted = arguments.only.split(",")
        faults = [f for f in FAULTS if f[0] in wanted]
    if arguments.list:
        for fault_id, path, text, _, what in faults:
            full = os.path.join(root, path)
            with open(full) as source:
                count = source.read().count(text)
            where = "%s:%d" % (path, line_of(full, text)) if count == 1 else \
                "%s (the text occurs %d times)" % (path, count)
            print("%-24s %s  %s" % (fault_id, where, what))
        return 0

    scratch = arguments.scratch or tempfile.mkdtemp(prefix="velmaris-faults-")
    copy = os.path.join(scratch, "src")
    if arguments.rev:
        os.makedirs(copy, exist_ok=True)
        archive = subprocess.run(["git", "archive", arguments.rev], cwd=root,
                                 capture_output=True, check=True).stdout
        subprocess.run(["tar", "-x", "-C", copy], input=archive, check=True)
    else:
        files = subprocess.run(["git", "ls-files", "-z"], cwd=root, capture_output=True,
                               check=True).stdout.decode().split("\0")
        for name in files:
            if not name or not os.path.isfile(os.path.join(root, name)):
                continue
            target = os.path.join(copy, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(os.path.join(root, name), target)
    for fault_id, path, text, _, _ in faults:
        with open(os.path.join(copy, path)) as source:
            count = source.read().count(text)
        if count != 1:
            print("fault %s: the text occurs %d times in %s" % (fault_id, count, path))
            return 2
    build = os.path.join(scratch, "build")
    logs = os.path.join(scratch, "logs")
    os.makedirs(logs, exist_ok=True)
    configure = ["cmake", "-S", copy, "-B", build, "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DVELMARIS_WERROR=ON",
                 "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DVELMARIS_BUILD_BENCH=OFF"]
    make = ["cmake", "--build", build, "-j", str(jobs)]
    test = ["ctest", "--test-dir", build, "-j", str(jobs), "--timeout", "300"]
    print("scratch copy in %s" % scratch, flush=True)
    if run(configure, copy, os.path.join(logs, "configure.log")) != 0 or \
            run(make, copy, os.path.join(logs, "build.log")) != 0:
        print("the unchanged copy does not build: %s" % logs)
        return 2
    if run(test, copy, os.path.join(logs, "suite.log")) != 0:
        print("the unchanged copy fails its suite: %s" % os.path.join(logs, "suite.log"))
        return 2

    rows = []
    for fault_id, path, text, replacement, what in faults:
        source_path = os.path.join(copy, path)
        with open(source_path) as source:
            original = source.read()
        line = line_of(source_path, text)
        started = time.time()
        with open(source_path, "w") as source:
            source.write(original.replace(text, replacement, 1))
        try:
            build_log = os.path.join(logs, fault_id + ".build.log")
            test_log = os.path.join(logs, fault_id + ".test.log")
            if run(make, copy, build_log) != 0:
                result, caught = "caught", ["the build"]
            else:
                try:
                    status = run(test, copy, test_log, timeout=1800)
                except subprocess.TimeoutExpired:
                    status = -1
                caught = failed_tests(test_log)
                if status != 0 and not caught:
                    caught = ["ctest (status %d)" % status]
                result = "caught" if caught else "SURVIVED"
        finally:
            with open(source_path, "w") as source:
                source.write(original)
        rows.append((fault_id, "%s:%d" % (path, line), what, result, caught))
        print("%-24s %-8s %4.0f s  %s" % (fault_id, result, time.time() - started,
                                          ", ".join(caught[:4]) +
                                          (" and %d more" % (len(caught) - 4)
                                           if len(caught) > 4 else "")), flush=True)
    # The copy as it was, for the next run in the same scratch folder.
    run(make, copy, os.path.join(logs, "build-after.log"))

    print()
    print("| fault | file:line | what changed | caught by |")
    print("|---|---|---|---|")
    for fault_id, where, what, result, caught in rows:
        shown = ", ".join(caught[:3]) + (" (+%d)" % (len(caught) - 3) if len(caught) > 3 else "")
        print("| %s | %s | %s | %s |" % (fault_id, where, what,
                                         shown if result == "caught" else "**survived**"))
    caught_count = sum(1 for row in rows if row[3] == "caught")
    print()
    print("%d of %d faults caught (%.0f %%)" % (caught_count, len(rows),
                                              100.0 * caught_count / max(len(rows), 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
