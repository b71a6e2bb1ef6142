#!/usr/bin/python3
"""Method._repr_html_ as a notebook shows it: inside a page of its own.

Puts the fragment of a method (and of one whose solvent names hold markup)
into a page with styles of its own on body, h1, h2, p, table, th, td, svg
and figure, and asks headless Chromium for the computed styles of that
page's own elements, with and without the fragment: they must be the same.
Inside the fragment our styles must hold (the report's table collapses its
borders). Every rule of the fragment's style sheets selects inside its root
element, and the fragment parses as XML.

check_notebook.py --scratch DIR   (PYTHONPATH with the module `velmaris`)
Exits 0 when every check holds; prints each failed check and exits 1.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

from lxml import etree

import velmaris

ROOT_SELECTOR = "div.velmaris-report"
PROPERTIES = ["font-family", "font-size", "color", "background-color", "margin-top",
              "margin-left", "padding-top", "border-top-width", "border-collapse",
              "text-align", "white-space", "font-weight", "max-width", "display"]
OUTER = ["body", "outer-h1", "outer-h2", "outer-p", "outer-table", "outer-th",
         "outer-td", "outer-figure", "outer-svg", "after-p"]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)
    return condition


def chromium(arguments, timeout=90):
    profile = tempfile.mkdtemp(prefix="chromium-profile-")
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile,
               "--disable-dev-shm-usage"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    try:
        return subprocess.run(command + arguments, capture_output=True, timeout=timeout)
    finally:
        subprocess.run(["rm", "-rf", profile])


HOST_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"/><title>notebook</title>
<style>
body {{ font-family: serif; font-size: 17px; color: rgb(10, 20, 30);
       background-color: rgb(250, 240, 230); margin: 7px; }}
h1 {{ font-size: 31px; margin: 3px; color: rgb(200, 0, 0); }}
h2 {{ font-size: 23px; font-weight: 300; }}
p {{ margin: 13px; text-align: center; }}
table {{ border-collapse: separate; margin: 5px; }}
th, td {{ padding: 9px; border: 0 solid black; text-align: right; white-space: normal; }}
th {{ font-weight: 400; background-color: rgb(1, 2, 3); }}
figure {{ margin: 2px; }}
svg {{ display: inline; max-width: 50px; }}
</style></head>
<body>
<h1 id="outer-h1">Notebook</h1>
<h2 id="outer-h2">Cell</h2>
<p id="outer-p">Before the output.</p>
<table id="outer-table"><tr><th id="outer-th">a</th><td id="outer-td">b</td></tr></table>
<figure id="outer-figure"><svg id="outer-svg" width="10" height="10"></svg></figure>
<div class="output">{fragment}</div>
<p id="after-p">After the output.</p>
<pre id="result"></pre>
<script>
const properties = {properties};
const ids = {ids};
const styles = {{}};
for (const id of ids) {{
  const element = id === "body" ? document.body : document.getElementById(id);
  const computed = getComputedStyle(element);
  styles[id] = {{}};
  for (const property of properties) styles[id][property] = computed.getPropertyValue(property);
}}
const inner = document.querySelector("div.velmaris-report table");
styles["inner-table"] = inner ? {{"border-collapse": getComputedStyle(inner).borderCollapse}} : null;
document.getElementById("result").textContent = JSON.stringify(styles);
</script>
</body></html>
"""


def computed_styles(scratch, name, fragment):
    page = os.path.join(scratch, name + ".html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(HOST_PAGE.format(fragment=fragment, properties=json.dumps(PROPERTIES),
                                 ids=json.dumps(OUTER)))
    result = chromium(["--dump-dom", "file://" + os.path.abspath(page)])
    dom = result.stdout.decode("utf-8")
    found = re.search(r'<pre id="result">(.*?)</pre>', dom, re.S)
    if not check(found and found.group(1), name + ": the page's script gave no styles " +
                 result.stderr.decode("utf-8", "replace")[-300:]):
        return None
    return json.loads(found.group(1).replace("&quot;", '"').replace("&amp;", "&"))


def selectors(css):
    """Every selector of a style sheet, @media blocks opened."""
    out = []
    css = re.sub(r"@media[^{]*\{", "", css)
    for head in re.findall(r"([^{}]+)\{[^{}]*\}", css):
        out += [s.strip() for s in head.split(",")]
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scratch", required=True)
    scratch = parser.parse_args().scratch

    method = velmaris.Method()
    method.gradient.table.add(time=0.0, b=5)
    method.gradient.table.add(time=10.0, b=95, flow=0.5)
    method.initial_conditions.run_time = 12.0
    hostile = method.copy()
    hostile.initial_conditions.solvent_b = "</style><style>body{color:red}</style>"
    fragments = {"plain": method._repr_html_(), "hostile": hostile._repr_html_()}

    for name, fragment in fragments.items():
        check(fragment.startswith('<div class="velmaris-report">'),
              name + ": the fragment is not one element of its own")
        check("<html" not in fragment and "<body" not in fragment,
              name + ": the fragment is a whole page")
        try:
            etree.fromstring(fragment.encode("utf-8"))
        except etree.XMLSyntaxError as error:
            check(False, "%s: not well-formed: %s" % (name, error))
        sheets = re.findall(r"<style>(.*?)</style>", fragment, re.S)
        check(len(sheets) == 2, "%s: %d style sheets, not the page's and the "
              "picture's" % (name, len(sheets)))
        for selector in (s for sheet in sheets for s in selectors(sheet)):
            check(selector == ROOT_SELECTOR or selector.startswith(ROOT_SELECTOR + " "),
                  "%s: the rule on %r reaches outside the fragment" % (name, selector))

    alone = computed_styles(scratch, "alone", "")
    for name, fragment in fragments.items():
        around = computed_styles(scratch, name, fragment)
        if alone is None or around is None:
            continue
        for element in OUTER:
            for prop in PROPERTIES:
                check(alone[element][prop] == around[element][prop],
                      "%s: %s of #%s is %r beside the fragment, %r without" % (
                          name, prop, element, around[element][prop], alone[element][prop]))
        check(around.get("inner-table") == {"border-collapse": "collapse"},
              "%s: the fragment's own table style does not hold: %r" % (
                  name, around.get("inner-table")))

    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print("notebook fragment: every check passed")


if __name__ == "__main__":
    main()
