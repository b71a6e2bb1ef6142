#!/usr/bin/env python3
"""Turns one run of velmaris_bench (its JSON output) into the ratios table:
ours against the memcpy floor, against the protocol-buffer peer, the disk
save against the bare atomic write, and how each grows with the entry count.
Medians are used when the run had repetitions. Prints Markdown."""

import json
import sys

SIZES = (10, 1000, 100000)
SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    times, counters = {}, {}
    have_median = any(b.get("aggregate_name") == "median"
                      for b in data["benchmarks"])
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            print(f"error in {b['name']}: {b.get('error_message')}",
                  file=sys.stderr)
            continue
        if have_median and b.get("aggregate_name") != "median":
            continue
        if not have_median and b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        if name.endswith("/real_time"):
            name = name[:-len("/real_time")]
        times[name] = b["real_time"] * SCALE[b["time_unit"]]
        counters[name] = b.get("bytes")
    return data.get("context", {}), times, counters


def fmt_time(ns):
    if ns is None:
        return "–"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def fmt_ratio(a, b):
    if a is None or b is None or b == 0:
        return "–"
    return f"{a / b:.2f}×"


def add(*values):
    return None if any(v is None for v in values) else sum(values)


def main():
    if len(sys.argv) != 2:
        print("usage: ratios.py bench.json", file=sys.stderr)
        return 2
    context, t, bytes_of = load(sys.argv[1])

    def get(name, n=None):
        return t.get(name if n is None else f"{name}/{n}")

    print(f"One run, {context.get('date', '?')}, "
          f"{context.get('num_cpus', '?')} CPUs at "
          f"{context.get('mhz_per_cpu', '?')} MHz; medians.\n")

    print("| entries | stored bytes | save (memory) | load (memory) "
          "| save / memcpy | load / memcpy | save+load / protobuf "
          "| disk save | disk save / atomic write | disk load "
          "| report | export |")
    print("|---:" * 12 + "|")
    for n in SIZES:
        save, load_ = get("BM_ArchiveSave", n), get("BM_ArchiveLoad", n)
        memcpy = get("BM_MemcpyFloor", n)
        proto = add(get("BM_ProtoSave", n), get("BM_ProtoLoad", n))
        disk, floor = get("BM_DiskSave", n), get("BM_AtomicWriteFloor", n)
        stored = bytes_of.get(f"BM_ArchiveSave/{n}")
        print(f"| {n} | {int(stored) if stored else '–'} | {fmt_time(save)} "
              f"| {fmt_time(load_)} | {fmt_ratio(save, memcpy)} "
              f"| {fmt_ratio(load_, memcpy)} "
              f"| {fmt_ratio(add(save, load_), proto)} "
              f"| {fmt_time(disk)} | {fmt_ratio(disk, floor)} "
              f"| {fmt_time(get('BM_DiskLoad', n))} "
              f"| {fmt_time(get('BM_Report', n))} "
              f"| {fmt_time(get('BM_Export', n))} |")

    print("\n| peer | entries | save | load | save+load | bytes |")
    print("|---|---:|---:|---:|---:|---:|")
    for n in SIZES:
        ps, pl = get("BM_ProtoSave", n), get("BM_ProtoLoad", n)
        pb = bytes_of.get(f"BM_ProtoSave/{n}")
        print(f"| protobuf | {n} | {fmt_time(ps)} | {fmt_time(pl)} "
              f"| {fmt_time(add(ps, pl))} | {int(pb) if pb else '–'} |")

    print("\nGrowth from 1 000 to 100 000 entries (linear is 100×):\n")
    print("| case | growth |")
    print("|---|---:|")
    rows = [
        ("memcpy floor", lambda n: get("BM_MemcpyFloor", n)),
        ("atomic write floor", lambda n: get("BM_AtomicWriteFloor", n)),
        ("save+load (memory)", lambda n: add(get("BM_ArchiveSave", n),
                                             get("BM_ArchiveLoad", n))),
        ("protobuf save+load", lambda n: add(get("BM_ProtoSave", n),
                                             get("BM_ProtoLoad", n))),
        ("disk save", lambda n: get("BM_DiskSave", n)),
        ("disk load", lambda n: get("BM_DiskLoad", n)),
        ("report", lambda n: get("BM_Report", n)),
        ("export", lambda n: get("BM_Export", n)),
        ("AddTableEntry, random order",
         lambda n: get("BM_AddTableEntry", f"{n}/1")),
        ("AddTableEntry, ascending",
         lambda n: get("BM_AddTableEntry", f"{n}/0")),
    ]
    for label, value in rows:
        print(f"| {label} | {fmt_ratio(value(100000), value(1000))} |")

    print("\n| gradient table | 10 | 1 000 | 100 000 |")
    print("|---|---:|---:|---:|")
    for label, order in (("AddTableEntry, random order", 1),
                         ("AddTableEntry, ascending", 0)):
        cells = " | ".join(fmt_time(get("BM_AddTableEntry", f"{n}/{order}"))
                           for n in SIZES)
        print(f"| {label} (whole table) | {cells} |")
    print(f"| FindTableEntry (one lookup) | | "
          f"| {fmt_time(get('BM_FindTableEntry', 100000))} |")

    print("\nTargets:\n")
    s10 = add(get("BM_ArchiveSave", 10), get("BM_ArchiveLoad", 10))
    p10 = add(get("BM_ProtoSave", 10), get("BM_ProtoLoad", 10))
    s1k = add(get("BM_ArchiveSave", 1000), get("BM_ArchiveLoad", 1000))
    s100k = add(get("BM_ArchiveSave", 100000), get("BM_ArchiveLoad", 100000))
    p100k = add(get("BM_ProtoSave", 100000), get("BM_ProtoLoad", 100000))
    checks = [
        ("10 entries, save+load in memory ≤ protobuf", s10, p10, 1.0),
        ("100 000 entries, save+load ≤ 2× protobuf", s100k, p100k, 2.0),
        ("1 000 → 100 000 growth ≤ 110×", s100k, s1k, 110.0),
    ]
    for n in SIZES:
        checks.append((f"disk save ≤ 1.2× atomic write, {n} entries",
                       get("BM_DiskSave", n), get("BM_AtomicWriteFloor", n),
                       1.2))
    add_random = get("BM_AddTableEntry", "100000/1")
    for label, a, b, limit in checks:
        if a is None or b is None:
            print(f"- {label}: not measured")
            continue
        verdict = "met" if a / b <= limit else "MISSED"
        print(f"- {label}: {a / b:.2f}× — {verdict}")
    if add_random is not None:
        verdict = "met" if add_random < 1e9 else "MISSED"
        print(f"- 100 000 random AddTableEntry < 1 s: "
              f"{fmt_time(add_random)} — {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
