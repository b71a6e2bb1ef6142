#!/usr/bin/env python3
"""Two revisions' benchmark runs side by side (the folder that
scripts/bench-compare.sh fills: old-N.json and new-N.json, one per round):
per case, the median over rounds of each side and their ratio, new / old.
A case more than 10 % slower is marked; cases that only one side has are
listed apart. Prints Markdown; exits 1 when a case is marked."""

import argparse
import glob
import json
import os
import statistics
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
LIMIT = 1.10


def times(paths):
    """Case name -> every real time (ns) the runs give it."""
    seen = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("error_occurred") or b.get("run_type") == "aggregate":
                continue
            name = b.get("run_name", b["name"])
            seen.setdefault(name, []).append(
                b["real_time"] * SCALE[b["time_unit"]])
    return seen


def fmt(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("runs")
    parser.add_argument("--old-name", default="old")
    args = parser.parse_args()
    old = times(sorted(glob.glob(os.path.join(args.runs, "old-*.json"))))
    new = times(sorted(glob.glob(os.path.join(args.runs, "new-*.json"))))
    rounds = len(glob.glob(os.path.join(args.runs, "new-*.json")))
    print(f"Median of {rounds} rounds per case, {args.old_name} against the "
          f"working tree; ratio above 1 means slower now.\n")
    print(f"| case | {args.old_name} | now | now / {args.old_name} |")
    print("|---|---:|---:|---:|")
    slower = []
    for name in sorted(set(old) & set(new)):
        a = statistics.median(old[name])
        b = statistics.median(new[name])
        ratio = b / a if a > 0 else float("inf")
        mark = " **slower**" if ratio > LIMIT else ""
        if mark:
            slower.append(name)
        print(f"| {name} | {fmt(a)} | {fmt(b)} | {ratio:.2f}×{mark} |")
    only_old = sorted(set(old) - set(new))
    only_new = sorted(set(new) - set(old))
    if only_old:
        print(f"\nOnly in {args.old_name}: " + ", ".join(only_old))
    if only_new:
        print("\nOnly now: " + ", ".join(only_new))
    print(f"\n{len(slower)} of {len(set(old) & set(new))} cases more than "
          f"{round((LIMIT - 1) * 100)} % slower"
          + (": " + ", ".join(slower) if slower else "."))
    return 1 if slower else 0


if __name__ == "__main__":
    sys.exit(main())
