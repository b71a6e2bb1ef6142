#!/usr/bin/env python3
"""The pictures of lcmethod as a browser shows them.

Makes a few known methods with the tool, writes their pictures and pages
(plot, report --html, diff --html) and checks:
- every SVG and HTML file is well-formed XML (lxml) and parses as HTML
  without a single error (html5lib, strict);
- the DOM that headless Chromium builds (--dump-dom) holds every section,
  label and value of the text report, µ and ° as characters, and no script;
  hostile solvent names show as their text;
- PNG screenshots: the line of channel B passes through the pixels its
  rows map to, and so does every other line (channels A to D and the flow,
  each on its own axis) wherever no other line could hide it, the stop-time mark stands where RunTime maps to, the page is
  not blank, and the dark variant is dark. Expected coordinates are
  computed here from the methods and the drawing rules of
  render/gradient_plot.h, never taken from a saved picture.

Exits 0 when every check holds; prints each failed check and exits 1.
"""

import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

import html5lib
from lxml import etree
from PIL import Image

# render/gradient_plot.h
PLOT_LEFT, PLOT_RIGHT, PLOT_TOP, PLOT_BOTTOM = 64, 720, 44, 296
# Light colours of the style sheet in render/gradient_plot.cc.
FRAME = (0x4D, 0x4D, 0x4D)
CHANNEL_B = (0xD5, 0x5E, 0x00)
# Every series the picture draws, in the order it draws them (the later on
# top), with its light colour.
SERIES = [("flow", (0x7A, 0x7A, 0x7A)), ("D", (0xCC, 0x79, 0xA7)),
          ("C", (0x00, 0x9E, 0x73)), ("B", CHANNEL_B), ("A", (0x00, 0x72, 0xB2))]
STOP = (0x6A, 0x3D, 0x9A)
# The earlier version's stop mark, at half opacity over white.
STOP_BEFORE = (0xB4, 0x9E, 0xCC)
DARK_BACKGROUND = (0x16, 0x19, 0x1E)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)
    return condition


def run(tool, *arguments, status=0):
    result = subprocess.run([tool, *arguments], capture_output=True, timeout=120)
    if result.returncode != status:
        raise RuntimeError("lcmethod %s: exit %d: %s" % (
            " ".join(arguments), result.returncode, result.stderr.decode("utf-8", "replace")))
    return result.stdout


def chromium(arguments, timeout=90):
    profile = tempfile.mkdtemp(prefix="chromium-profile-")
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, "--hide-scrollbars",
               "--force-device-scale-factor=1",
               # A container's small /dev/shm must not crash the renderer.
               "--disable-dev-shm-usage"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    try:
        result = subprocess.run(command + arguments, capture_output=True, timeout=timeout)
    finally:
        subprocess.run(["rm", "-rf", profile])
    return result


def screenshot(page, png, width, height, dark=False):
    arguments = ["--window-size=%d,%d" % (width, height), "--screenshot=" + png]
    if dark:
        arguments.append("--force-dark-mode")
    result = chromium(arguments + ["file://" + os.path.abspath(page)])
    if not os.path.exists(png):
        raise RuntimeError("no screenshot of %s: %s" % (page, result.stderr.decode()[-500:]))
    return Image.open(png).convert("RGB")


def dump_dom(page):
    result = chromium(["--dump-dom", "file://" + os.path.abspath(page)])
    return result.stdout.decode("utf-8")


# ---- the drawing rules, from render/plot_axis.h and gradient_plot.h ----

def round_step(raw):
    magnitude = 10.0 ** math.floor(math.log10(raw))
    for factor in (1, 2, 5, 10):
        if factor * magnitude >= raw * (1 - 1e-12):
            return factor * magnitude
    return 10 * magnitude


def covering(low, high, max_ticks):
    step = round_step((high - low) / max_ticks)
    start = math.floor(low / step) * step
    end = math.ceil(high / step) * step
    return start, end


def time_axis(methods):
    """Domain of the time axis for the profiles of `methods`."""
    first, last = 0.0, 0.0
    for method in methods:
        times = [row["time"] for row in method["rows"]]
        first = min([first] + times)
        last = max([last, method["run_time"]] + times)
    return covering(first, last + (last - first) * 0.04, 8)


def flow_axis(methods):
    """Domain of the flow axis: 0 to a round number above 1.1 times the
    highest flow (the initial conditions' 0.3 ml/min among them)."""
    high = max([0.3] + [row["flow"] for method in methods for row in method["rows"]])
    return covering(0.0, high * 1.1, 5)


def series_value(row, name):
    if name == "A":
        return 100 - row["B"] - row["C"] - row["D"]
    return row[name]


def to_svg(time, share, axis):
    t0, t1 = axis
    x = PLOT_LEFT + (time - t0) / (t1 - t0) * (PLOT_RIGHT - PLOT_LEFT)
    y = PLOT_BOTTOM - share / 100.0 * (PLOT_BOTTOM - PLOT_TOP)
    return x, y


# ---- pixels ----

def close(pixel, colour, tolerance=70):
    return sum((a - b) ** 2 for a, b in zip(pixel, colour)) <= tolerance ** 2


def find_frame(image):
    """The offset of the picture's origin in the screenshot, from the plot
    frame: its top edge is the first row, its left edge the first column,
    mostly of the frame colour (curves cross the frame here and there)."""
    width, height = image.size
    pixels = image.load()
    top = next((y for y in range(height)
                if sum(pixels[x, y] == FRAME for x in range(width)) >= 500), None)
    if top is None or top + PLOT_BOTTOM - PLOT_TOP >= height:
        return None
    span = range(top, top + PLOT_BOTTOM - PLOT_TOP)
    left = next((x for x in range(width)
                 if sum(pixels[x, y] == FRAME for y in span) >= 150), None)
    if left is None:
        return None
    return left - PLOT_LEFT, top - PLOT_TOP


def near(image, origin, svg_x, svg_y, colour, radius=2):
    pixels = image.load()
    cx = origin[0] + int(math.floor(svg_x))
    cy = origin[1] + int(math.floor(svg_y))
    for dx in range(-radius, radius + 1):
        for dy in range(-radius, radius + 1):
            if close(pixels[cx + dx, cy + dy], colour):
                return True
    return False


def check_b_line(image, origin, method, axis, what):
    rows = method["rows"]
    for row in rows:
        x, y = to_svg(row["time"], row["B"], axis)
        check(near(image, origin, x, y, CHANNEL_B), "%s: channel B at row t=%g (%.1f, %.1f)" % (
            what, row["time"], x, y))
    for a, b in zip(rows, rows[1:]):
        x, y = to_svg((a["time"] + b["time"]) / 2, (a["B"] + b["B"]) / 2, axis)
        check(near(image, origin, x, y, CHANNEL_B),
              "%s: channel B between t=%g and t=%g" % (what, a["time"], b["time"]))


def check_every_series(image, origin, method, axis, flows, what):
    """Each line (channels A to D and the flow) through the pixels of its
    rows and of the middle between two rows, wherever no other line passes
    within a few pixels there and could hide it."""
    rows = method["rows"]

    def y_of(name, values):
        if name == "flow":
            low, high = flows
            return PLOT_BOTTOM - (values["flow"] - low) / (high - low) * (PLOT_BOTTOM - PLOT_TOP)
        return to_svg(0, series_value(values, name), axis)[1]

    places = [(row["time"], row) for row in rows]
    for a, b in zip(rows, rows[1:]):
        middle = {key: (a[key] + b[key]) / 2 for key in ("B", "C", "D", "flow")}
        places.append(((a["time"] + b["time"]) / 2, middle))
    checked = {name: 0 for name, _ in SERIES}
    for time, values in places:
        x, _ = to_svg(time, 0, axis)
        for name, colour in SERIES:
            y = y_of(name, values)
            hidden = any(abs(y_of(other, values) - y) < 6 for other, _ in SERIES if other != name)
            if hidden:
                continue
            checked[name] += 1
            check(near(image, origin, x, y, colour),
                  "%s: %s line at t=%g (%.1f, %.1f)" % (what, name, time, x, y))
    for name, count in checked.items():
        check(count >= 2, "%s: the %s line checked at only %d places" % (what, name, count))


def check_stop(image, origin, run_time, axis, what, colour=STOP):
    x, _ = to_svg(run_time, 0, axis)
    pixels = image.load()
    column = origin[0] + int(math.floor(x))
    hits = 0
    for y in range(PLOT_TOP + 20, PLOT_BOTTOM - 2):
        if any(close(pixels[column + dx, origin[1] + y], colour, 50) for dx in (-1, 0, 1)):
            hits += 1
    check(hits >= 0.4 * (PLOT_BOTTOM - PLOT_TOP - 22),
          "%s: stop mark at RunTime %g (x %.1f): %d stop pixels" % (what, run_time, x, hits))


def check_not_blank(image, what):
    colours = image.getcolors(maxcolors=1 << 20) or []
    inked = sum(count for count, colour in colours if colour != (255, 255, 255))
    total = image.size[0] * image.size[1]
    check(len(colours) > 20 and inked > total * 0.005, "%s: the page is blank" % what)


# ---- DOM and parsers ----

def parse_both(path):
    data = open(path, "rb").read()
    try:
        etree.fromstring(data)
    except etree.XMLSyntaxError as error:
        check(False, "%s: not well-formed XML: %s" % (path, error))
    parser = html5lib.HTMLParser(strict=True)
    try:
        if path.endswith(".svg"):
            parser.parseFragment(data.decode("utf-8"))
        else:
            parser.parse(data.decode("utf-8"))
    except Exception as error:  # html5lib reports each error as its own type
        check(False, "%s: HTML parse error: %s" % (path, error))
    return data.decode("utf-8")


def dom_tree(dom_text):
    return html5lib.parse(dom_text, treebuilder="lxml", namespaceHTMLElements=False)


def text_of(element):
    return " ".join("".join(element.itertext()).split())


def report_expectations(report_text):
    """Headings, label and value pairs, and table rows of a text report."""
    lines = report_text.split("\n")
    headings, pairs, rows, texts = [], [], [], []
    for i, line in enumerate(lines):
        if i + 1 < len(lines) and lines[i + 1] and set(lines[i + 1]) == {"="} \
                and len(lines[i + 1]) == len(line):
            headings.append(line)
    heading_set = set(headings)
    in_table = False
    for i, line in enumerate(lines):
        if not line or line in heading_set or set(line) == {"="}:
            in_table = False
            continue
        if line.startswith("Time ") and "Flow" in line:
            in_table = True
            continue
        if in_table:
            rows.append(line.split())
            continue
        stripped = line.lstrip(" ")
        parts = re.split(r" {2,}", stripped, maxsplit=1)
        if len(parts) == 2:
            pairs.append((parts[0], " ".join(parts[1].split())))
        else:
            texts.append(" ".join(stripped.split()))
    return headings, pairs, rows, texts


def check_report_dom(dom_text, report_text, what):
    tree = dom_tree(dom_text)
    headings, pairs, rows, texts = report_expectations(report_text)
    shown = [text_of(h) for h in tree.iter("h2")]
    # The page adds what a run consumes after the report's own sections.
    expected = headings + ["Run"] if headings else headings
    check(shown == expected, "%s: sections %r, expected %r" % (what, shown, expected))
    table_rows = []
    for tr in tree.iter("tr"):
        cells = [text_of(cell) for cell in tr if cell.tag in ("th", "td")]
        table_rows.append(cells)
    for label, value in pairs:
        check([label, value] in table_rows, "%s: label %r with value %r" % (what, label, value))
    for row in rows:
        found = any([cell for cell in cells if cell] == row for cells in table_rows)
        check(found, "%s: timetable row %r" % (what, row))
    all_text = text_of(tree.getroot())
    for text in texts:
        check(text in all_text, "%s: line %r" % (what, text))
    check(len(pairs) > 30 and len(headings) == 6, "%s: too little report found" % what)
    check("\u00b5l" in all_text and "\u00b0C" in all_text, "%s: µ and ° as characters" % what)
    check_no_script(tree, what)
    return tree


def check_no_script(tree, what):
    check(not list(tree.iter("script")), "%s: a script element" % what)
    for element in tree.iter():
        if not isinstance(element.tag, str):
            continue
        for name, value in element.attrib.items():
            check(not name.lower().startswith("on"), "%s: event attribute %s" % (what, name))
            check("javascript:" not in value.lower(), "%s: javascript: in %s" % (what, name))


# ---- the methods ----

def make_methods(tool, folder):
    """Known methods, described here as the checks need them."""
    methods = {}

    path = os.path.join(folder, "default.vmm")
    run(tool, "new", path)
    methods["default"] = {"path": path, "run_time": 1.0, "rows": []}

    path = os.path.join(folder, "gradient.vmm")
    run(tool, "new", path)
    run(tool, "set", path, "VelMarisPumpInitialConditions/RunTime=30",
        "VelMarisPumpInitialConditions/SolventB=Acetonitrile")
    rows = [dict(time=2, B=5, C=0, D=0, flow=0.4, eventA=0, eventB=0),
            dict(time=12, B=60, C=10, D=5, flow=0.4, eventA=1, eventB=0),
            dict(time=15, B=80, C=10, D=10, flow=0.6, eventA=1, eventB=1),
            dict(time=20, B=80, C=10, D=10, flow=0.6, eventA=0, eventB=1),
            dict(time=22, B=5, C=0, D=0, flow=0.4, eventA=0, eventB=0)]
    for row in rows:
        run(tool, "gradient", path, "add", *("%s=%s" % item for item in row.items()))
    methods["gradient"] = {"path": path, "run_time": 30.0, "rows": rows}

    path = os.path.join(folder, "changed.vmm")
    run(tool, "new", path)
    run(tool, "set", path, "VelMarisPumpInitialConditions/RunTime=26",
        "VelMarisPumpInitialConditions/SolventB=Acetonitrile")
    changed = [dict(r) for r in rows]
    changed[1].update(B=45, flow=0.5)
    for row in changed:
        run(tool, "gradient", path, "add", *("%s=%s" % item for item in row.items()))
    methods["changed"] = {"path": path, "run_time": 26.0, "rows": changed}

    path = os.path.join(folder, "hostile.vmm")
    run(tool, "new", path)
    run(tool, "set", path,
        "VelMarisPumpInitialConditions/SolventA=<script>alert(1)</script>",
        "VelMarisPumpInitialConditions/SolventB=A & B <b>",
        "VelMarisPumpInitialConditions/SolventC=\\x80\\x9F\\xA0\\xB5\\xC4\\xFF",
        "VelMarisPumpInitialConditions/SolventD=\"quoted\" 'x'")
    methods["hostile"] = {"path": path, "run_time": 1.0, "rows": [],
                          "names": ["<script>alert(1)</script>", "A & B <b>",
                                    "\u20ac\u0178\u00a0\u00b5\u00c4\u00ff", "\"quoted\" 'x'"]}
    return methods


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--scratch", required=True)
    arguments = parser.parse_args()
    tool, folder = arguments.tool, arguments.scratch

    methods = make_methods(tool, folder)
    files = []
    for name, method in methods.items():
        svg = os.path.join(folder, name + ".svg")
        page = os.path.join(folder, name + ".html")
        run(tool, "plot", method["path"], "-o", svg)
        run(tool, "report", "--html", method["path"], "-o", page)
        files += [svg, page]
    diff_page = os.path.join(folder, "diff.html")
    run(tool, "diff", "--html", methods["gradient"]["path"], methods["changed"]["path"],
        "-o", diff_page, status=1)
    files.append(diff_page)

    for path in files:
        parse_both(path)

    # The DOM of every report page against its text report.
    for name, method in methods.items():
        page = os.path.join(folder, name + ".html")
        report = run(tool, "report", method["path"]).decode("utf-8")
        tree = check_report_dom(dump_dom(page), report, name + ".html")
        if "names" in method:
            text = text_of(tree.getroot())
            for solvent in method["names"]:
                solvent = " ".join(solvent.split())
                check(solvent in text, "%s: solvent name %r as text" % (name, solvent))
    # Validation findings: marked cells with the reason on hover, and each
    # listed under its section.
    tree = dom_tree(dump_dom(os.path.join(folder, "gradient.html")))
    marked_cells = [cell for cell in tree.iter("td") if cell.get("class") == "finding"]
    listed = [text_of(item) for item in tree.iter("li")]
    check(marked_cells, "gradient.html: no finding marked on a cell")
    for cell in marked_cells:
        for reason in cell.get("title", "").split("\n"):
            check(reason and " ".join(reason.split()) in listed,
                  "gradient.html: finding %r marked but not listed" % reason)

    diff_tree = dom_tree(dump_dom(diff_page))
    check_no_script(diff_tree, "diff.html")
    marked = [text_of(cell) for cell in diff_tree.iter("td") if cell.get("class") in ("old", "new")]
    for value in ("60", "45", "0.40", "0.50", "30.0", "26.0"):
        check(value in marked, "diff.html: differing value %s marked" % value)

    # Hostile names in the standalone picture: text, not elements.
    svg_tree = etree.parse(os.path.join(folder, "hostile.svg"))
    svg_text = "".join(svg_tree.getroot().itertext())
    for solvent in methods["hostile"]["names"]:
        check(solvent in svg_text, "hostile.svg: solvent name %r as text" % solvent)
    check(not svg_tree.getroot().findall(".//{*}script"), "hostile.svg: a script element")

    # Pixels of the report page and of the comparison.
    gradient = methods["gradient"]
    for name, what in (("gradient.html", "report page"), ("gradient.svg", "picture")):
        image = screenshot(os.path.join(folder, name), os.path.join(folder, name + ".png"),
                           1100, 1300)
        check_not_blank(image, what)
        origin = find_frame(image)
        if check(origin is not None, "%s: plot frame found" % what):
            axis = time_axis([gradient])
            check_b_line(image, origin, gradient, axis, what)
            check_every_series(image, origin, gradient, axis, flow_axis([gradient]), what)
            check_stop(image, origin, gradient["run_time"], axis, what)

    image = screenshot(diff_page, os.path.join(folder, "diff.png"), 1100, 1300)
    check_not_blank(image, "diff page")
    origin = find_frame(image)
    if check(origin is not None, "diff page: plot frame found"):
        axis = time_axis([gradient, methods["changed"]])
        check_b_line(image, origin, methods["changed"], axis, "diff page, new version")
        check_every_series(image, origin, methods["changed"], axis,
                           flow_axis([gradient, methods["changed"]]), "diff page, new version")
        check_stop(image, origin, methods["changed"]["run_time"], axis, "diff page, new stop")
        check_stop(image, origin, gradient["run_time"], axis, "diff page, old stop",
                   STOP_BEFORE)

    image = screenshot(os.path.join(folder, "default.svg"), os.path.join(folder, "dark.png"),
                       800, 440, dark=True)
    pixels = image.load()
    check(close(pixels[400, 10], DARK_BACKGROUND, 10),
          "dark page: picture background %r is not dark" % (pixels[400, 10],))
    check_not_blank(image, "dark picture")

    print("browser: %d files checked, %d failures" % (len(files), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
