#!/usr/bin/env python3
"""Turns one run of velmaris_bench (its JSON output) into the ratios table:
ours against the memcpy floor, against the protocol-buffer peer, the disk
save against the bare atomic write, and how each grows with the entry count.
Medians are used when the run had repetitions. Prints Markdown."""

import json
import sys

SIZES = (10, 1000, 100000)
SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(path, statistic="median"):
    """Times by case: the median of the repetitions, or their fastest
    ("min"). This machine's speed is bimodal (a run lands on a fast or a
    slow phase), so the two are shown side by side."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    runs, counters = {}, {}
    findings = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            print(f"error in {b['name']}: {b.get('error_message')}",
                  file=sys.stderr)
            continue
        name = b.get("run_name", b["name"])
        if name.endswith("/real_time"):
            name = name[:-len("/real_time")]
        value = b["real_time"] * SCALE[b["time_unit"]]
        if b.get("findings") is not None and b.get("aggregate_name") in (None, "median"):
            findings[name] = b["findings"]
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                runs.setdefault(name, {})["median"] = value
            continue
        runs.setdefault(name, {}).setdefault("all", []).append(value)
        counters[name] = b.get("bytes")
    times = {}
    for name, seen in runs.items():
        values = sorted(seen.get("all", []))
        if statistic == "min" and values:
            times[name] = values[0]
        elif "median" in seen:
            times[name] = seen["median"]
        elif values:
            times[name] = values[len(values) // 2]
    load.findings = findings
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

    fast = load(sys.argv[1], "min")[1]

    def both(name, n):
        key = f"{name}/{n}"
        return t.get(key), fast.get(key)

    def pair(name_a, name_b, n, combine_a=None, combine_b=None):
        """(median ratio, fastest ratio) of two cases, or of sums of cases."""
        out = []
        for table in (t, fast):
            def value(names):
                return add(*(table.get(f"{x}/{n}") for x in names))
            out.append((value(name_a), value(name_b)))
        return out

    ours = ("BM_ArchiveSave", "BM_ArchiveLoad")
    peers = [
        ("protobuf, plain structs", ("BM_ProtoPlainSave", "BM_ProtoPlainLoad")),
        ("cereal binary, plain structs", ("BM_CerealSave", "BM_CerealLoad")),
        ("protobuf through our classes", ("BM_ProtoSave", "BM_ProtoLoad")),
        ("memcpy of the stored bytes", ("BM_MemcpyFloor",)),
    ]
    print("\nSave+load in memory (names and checksum included), ours against "
          "each peer and floor; median of five, then fastest of five:\n")
    print("| against | " + " | ".join(f"{n} entries" for n in SIZES) + " |")
    print("|---|" + "---:|" * len(SIZES))
    for label, names in peers:
        cells = []
        for n in SIZES:
            (a1, b1), (a2, b2) = pair(ours, names, n)
            cells.append(f"{fmt_ratio(a1, b1)} / {fmt_ratio(a2, b2)}")
        print(f"| {label} | " + " | ".join(cells) + " |")
    for label, mine, floor in (("disk save / durable-write floor", "BM_DiskSave",
                                "BM_AtomicWriteFloor"),
                               ("disk load / cached-read floor", "BM_DiskLoad",
                                "BM_CachedReadFloor")):
        cells = []
        for n in SIZES:
            (a1, b1), (a2, b2) = pair((mine,), (floor,), n)
            cells.append(f"{fmt_ratio(a1, b1)} / {fmt_ratio(a2, b2)}")
        print(f"| {label} | " + " | ".join(cells) + " |")

    print("\n| peer | entries | save | load | save+load | bytes |")
    print("|---|---:|---:|---:|---:|---:|")
    for label, save_name, load_name in (
            ("protobuf, plain structs", "BM_ProtoPlainSave", "BM_ProtoPlainLoad"),
            ("cereal binary, plain structs", "BM_CerealSave", "BM_CerealLoad")):
        for n in SIZES:
            ps, pl = get(save_name, n), get(load_name, n)
            pb = bytes_of.get(f"{save_name}/{n}")
            print(f"| {label} | {n} | {fmt_time(ps)} | {fmt_time(pl)} "
                  f"| {fmt_time(add(ps, pl))} | {int(pb) if pb else '–'} |")

    print("\nValidation of the same method beside its load (median of five); "
          "as stored, most rows of the longer tables come after the method's "
          "run time, a finding each:\n")
    print("| method | entries | Validate | findings | load (memory) "
          "| disk load | Validate / load | Validate / disk load |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for label, covered in (("as stored", 0), ("run time covers every row", 1)):
        for n in SIZES:
            name = f"BM_Validate/{n}/covered:{covered}"
            v, found = t.get(name), load.findings.get(name)
            load_, disk = get("BM_ArchiveLoad", n), get("BM_DiskLoad", n)
            print(f"| {label} | {n} | {fmt_time(v)} "
                  f"| {int(found) if found is not None else '–'} "
                  f"| {fmt_time(load_)} | {fmt_time(disk)} "
                  f"| {fmt_ratio(v, load_)} | {fmt_ratio(v, disk)} |")

    print("\nTargets (median of five; fastest of five in brackets):\n")
    checks = []
    for n in SIZES:
        for label, names in peers[:2]:
            checks.append((f"save+load ≤ 1.0× {label}, {n} entries",
                           pair(ours, names, n), 1.0))
    for n in SIZES:
        checks.append((f"disk save ≤ 1.2× durable-write floor, {n} entries",
                       pair(("BM_DiskSave",), ("BM_AtomicWriteFloor",), n), 1.2))
    checks.append(("disk load ≤ 2× cached-read floor, 100000 entries",
                   pair(("BM_DiskLoad",), ("BM_CachedReadFloor",), 100000), 2.0))
    growth = []
    for table in (t, fast):
        big = add(table.get("BM_ArchiveSave/100000"), table.get("BM_ArchiveLoad/100000"))
        small = add(table.get("BM_ArchiveSave/1000"), table.get("BM_ArchiveLoad/1000"))
        growth.append((big, small))
    checks.append(("growth 1 000 → 100 000 entries, save+load ≤ 105×", growth, 105.0))
    for label, covered in (("as stored", 0), ("run time covers every row", 1)):
        for floor, what in (("BM_ArchiveLoad", "load (memory)"),
                            ("BM_DiskLoad", "disk load")):
            mine = f"BM_Validate/100000/covered:{covered}"
            checks.append((f"Validate < {what}, 100000 entries, {label}",
                           [(table.get(mine), table.get(f"{floor}/100000"))
                            for table in (t, fast)],
                           1.0))
    checks.append(("summary < 2× load (memory), 100000 entries",
                   [(table.get("BM_Summary/100000"), table.get("BM_ArchiveLoad/100000"))
                    for table in (t, fast)], 2.0))
    checks.append(("summary < 2× disk load, 100000 entries",
                   [(table.get("BM_Summary/100000"), table.get("BM_DiskLoad/100000"))
                    for table in (t, fast)], 2.0))
    for label, ((a1, b1), (a2, b2)), limit in checks:
        if None in (a1, b1) or not b1:
            print(f"- {label}: not measured")
            continue
        verdict = "met" if a1 / b1 <= limit else "MISSED"
        fastest = f" ({a2 / b2:.2f}×)" if None not in (a2, b2) and b2 else ""
        print(f"- {label}: {a1 / b1:.2f}×{fastest} — {verdict}")
    add_random = get("BM_AddTableEntry", "100000/1")
    if add_random is not None:
        verdict = "met" if add_random < 1e9 else "MISSED"
        print(f"- 100 000 random AddTableEntry < 1 s: "
              f"{fmt_time(add_random)} — {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
