#!/usr/bin/env python3
"""Fails when a face reaches past what the libraries give it.

The faces (the tool in tools/, the Python module in python/) stand on the
libraries: on the headers a host gets installed (velmaris.h and every
header of ours it includes) and on the opt-in libraries of their own
(pictures, audit, transfer), never on a header that stays in the build
tree, and never on each other: python/ includes nothing under tools/.
A face's own folder is its own business.

Usage: face_includes.py SOURCE_ROOT
"""
import pathlib
import re
import sys

FACES = ("tools/lcmethod", "python")
OWN_LIBRARIES = ("render", "audit", "transfer")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def installed(root):
    headers = set()
    pending = ["velmaris.h"]
    while pending:
        header = pending.pop()
        if header in headers:
            continue
        headers.add(header)
        text = (root / header).read_text(encoding="latin-1")
        pending.extend(INCLUDE.findall(text))
    return headers


def main():
    root = pathlib.Path(sys.argv[1])
    public = installed(root)
    problems = []
    for face in FACES:
        for path in sorted((root / face).rglob("*")):
            if path.suffix not in (".h", ".cc"):
                continue
            rel = path.relative_to(root).as_posix()
            for target in INCLUDE.findall(path.read_text(encoding="latin-1")):
                if target.startswith(face + "/"):
                    continue
                if face == "python" and target.startswith("tools/"):
                    problems.append(f"{rel} includes {target}: Python stands "
                                    "on the libraries, not on the tool")
                elif target.split("/")[0] in OWN_LIBRARIES:
                    continue
                elif (root / target).exists() and target not in public:
                    problems.append(f"{rel} includes {target}, which is not "
                                    "installed (a host could not build it)")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
