#!/usr/bin/python3
"""Checks the front page and the pages below docs/ as a reader meets them.

check_docs.py ROOT links     every relative link of README.md and docs/*.md
                             names a file (and heading) that exists, and the
                             README stays a page read in two minutes
check_docs.py ROOT examples  the README shows each file of examples/ that it
                             names, byte for byte, in a fenced block
check_docs.py ROOT run-python PAGE
                             every ```python block of PAGE that is followed
                             by a plain ``` block prints exactly that block
                             (run in a scratch folder, PYTHONPATH as given)
check_docs.py ROOT run-example SCRIPT EXPECTED
                             SCRIPT, run in a scratch folder, prints exactly
                             the file EXPECTED
"""
import os
import re
import subprocess
import sys
import tempfile

README_MAX_LINES = 200
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```([A-Za-z0-9+]*)\n(.*?)^```\n", re.M | re.S)


def pages(root):
    found = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    for name in sorted(os.listdir(docs)):
        if name.endswith(".md"):
            found.append(os.path.join(docs, name))
    return found


def slug(heading):
    # The anchor a heading gets where Markdown is shown: lower case, code
    # marks and punctuation gone, blanks as hyphens.
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = FENCE.sub("", f.read())
    return {slug(m.group(1)) for m in re.finditer(r"^#+ (.*)$", text, re.M)}


def check_links(root):
    failures = []
    for page in pages(root):
        with open(page, encoding="utf-8") as f:
            text = f.read()
        # Links inside code blocks are examples, not links.
        prose = FENCE.sub("", text)
        prose = re.sub(r"`[^`\n]*`", "", prose)
        for target in LINK.findall(prose):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            full = os.path.normpath(
                os.path.join(os.path.dirname(page), path)) if path else page
            where = os.path.relpath(page, root)
            if not os.path.exists(full):
                failures.append(f"{where}: {target}: no such file")
            elif anchor and full.endswith(".md") and anchor not in anchors(full):
                failures.append(f"{where}: {target}: no such heading")
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        lines = f.read().count("\n")
    if lines > README_MAX_LINES:
        failures.append(f"README.md: {lines} lines, more than {README_MAX_LINES}: "
                        "move the detail into a page below docs/")
    return failures


def check_examples(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        blocks = [m.group(2) for m in FENCE.finditer(f.read())]
    failures = []
    examples = os.path.join(root, "examples")
    for folder, _, names in sorted(os.walk(examples)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                content = f.read()
            if content not in blocks:
                failures.append(f"README.md does not show {os.path.relpath(path, root)} "
                                "as it is: copy the file into its block")
    return failures


def run_python(root, page):
    with open(os.path.join(root, page), encoding="utf-8") as f:
        text = f.read()
    blocks = list(FENCE.finditer(text))
    failures = []
    ran = 0
    for block, after in zip(blocks, blocks[1:]):
        if block.group(1) != "python" or after.group(1) != "":
            continue
        if text[block.end():after.start()].strip():
            continue
        with tempfile.TemporaryDirectory() as scratch:
            run = subprocess.run([sys.executable, "-c", block.group(2)], cwd=scratch,
                                 capture_output=True, text=True)
        ran += 1
        if run.returncode != 0 or run.stdout != after.group(2):
            failures.append(f"{page}: the example at line "
                            f"{text.count(chr(10), 0, block.start()) + 1} printed:\n"
                            f"{run.stdout}{run.stderr}")
    if ran == 0:
        failures.append(f"{page}: no example with its output")
    return failures


def run_example(script, expected):
    with open(expected, encoding="utf-8") as f:
        wanted = f.read()
    with tempfile.TemporaryDirectory() as scratch:
        run = subprocess.run([sys.executable, os.path.abspath(script)], cwd=scratch,
                             capture_output=True, text=True)
    if run.returncode != 0 or run.stdout != wanted:
        return [f"{script} printed, where {expected} says otherwise:\n"
                f"{run.stdout}{run.stderr}"]
    return []


def main():
    root, what = sys.argv[1], sys.argv[2]
    if what == "links":
        failures = check_links(root)
    elif what == "examples":
        failures = check_examples(root)
    elif what == "run-python":
        failures = run_python(root, sys.argv[3])
    elif what == "run-example":
        failures = run_example(sys.argv[3], sys.argv[4])
    else:
        sys.exit(f"unknown check {what}")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
