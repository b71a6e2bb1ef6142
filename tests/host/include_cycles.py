#!/usr/bin/env python3
"""Fails when the persistence files include each other in a circle.

A header and its sources (x.h, x.cc, x_posix.cc, x_win32.cc) are one node;
an #include of y.h from any of them is an edge x -> y. The archive run is
the persistent object's engine (the object starts runs, a run walks
objects through the object's private state), so the two count as one
node; only the two of them may include archive_run.h.

Usage: include_cycles.py SOURCE_ROOT
"""
import pathlib
import re
import sys

FOLDER = "host/persistence"
ENGINE = {"host/persistence/archive_run": "host/persistence/persistent_object"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.MULTILINE)


def node(path):
    name = re.sub(r"(_posix|_win32)?\.(h|cc)$", "", path)
    return ENGINE.get(name, name)


def main():
    root = pathlib.Path(sys.argv[1])
    files = sorted(p for p in (root / FOLDER).iterdir()
                   if p.suffix in (".h", ".cc"))
    graph = {}
    problems = []
    for path in files:
        rel = path.relative_to(root).as_posix()
        source = node(rel)
        for target in INCLUDE.findall(path.read_text(encoding="latin-1")):
            if target in ENGINE and node(rel) != ENGINE[target]:
                problems.append(f"{rel} includes {target}.h, which is "
                                "internal to the persistent object")
            target = node(target)
            if target.startswith(FOLDER + "/") and target != source:
                graph.setdefault(source, set()).add(target)
    # Depth-first search; a grey node met again closes a circle.
    state = {}
    trail = []

    def visit(n):
        state[n] = "grey"
        trail.append(n)
        for m in sorted(graph.get(n, ())):
            if state.get(m) == "grey":
                circle = trail[trail.index(m):] + [m]
                problems.append("include circle: " + " -> ".join(circle))
            elif m not in state:
                visit(m)
        trail.pop()
        state[n] = "black"

    for n in sorted(graph):
        if n not in state:
            visit(n)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
