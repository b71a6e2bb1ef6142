"""Python figures of the method library beside the C++ ones.

Loads and saves a method of 10 and of 100 000 timetable rows through the
module (Method.load, m.save: the library's disk load and atomic save), and
the same from and to bytes and dicts, measured with timeit; to_numpy() of
100 000 rows. The C++ figures come from the benchmark program's own disk cases
(bench/method_bench.cc, BM_DiskLoad and BM_DiskSave) on a method of the
same stored size, run in the same folder, so both save to the same disk;
from_bytes and to_bytes beside the library's own calls for a file's bytes
in memory (BM_BytesLoad into a method that exists, BM_BytesLoadNew into a
new one as from_bytes makes, BM_BytesSave).

Usage: PYTHONPATH=build/release/python python3 python/bench/bench_python.py \
           [--cpp build/release/bench/velmaris_bench] [--dir FOLDER]
Prints a table; exit 0 whatever the figures are (they are figures, not
tests).
"""

import argparse
import json
import os
import statistics
import subprocess
import tempfile
import timeit

import velmaris

SIZES = (10, 100_000)


def build_method(count):
    """A method like the C++ benchmarks' own (bench/bench_fixture.cc)."""
    m = velmaris.Method()
    ic = m.initial_conditions
    ic.run_time, ic.flow_rate = 35.5, 1.25
    ic.pump_b_comp, ic.pump_c_comp = 30, 10
    ic.solvent_a = "Water + 0.1 % formic acid"
    ic.solvent_b, ic.solvent_c, ic.solvent_d = ("Acetonitrile", "Methanol",
                                                "Isopropanol")
    ic.high_pressure, ic.low_pressure = 5200, 50
    table = m.gradient.table
    for i in range(count):
        b, c, d = i % 60, (i * 7) % 20, i % 5
        table.add(time=i * 0.01, a=100 - b - c - d, b=b, c=c, d=d,
                  flow=0.3 + (i % 10) * 0.1, event_a=i % 2,
                  event_b=(i // 2) % 2, event_8=(i // 4) % 2)
    m.initial_events.init_switch_3 = 0
    m.initial_events.events_enabled = 1
    m.sampler.injection_volume = 12.5
    m.sampler.vial_reference = "Tray 2 \xb5-vial 14"
    m.sampler.injection_method = "Partial loop fill"
    m.detector.wavelength_1, m.detector.max_output_voltage = 280, 2.5
    m.sampler_config.wash_volume = 750
    m.sampler_config.first_transport_vial = "A1"
    m.sampler_config.last_transport_vial = "H12"
    return m


def best_of(statement, number, repeat=7):
    """Median seconds per call over `repeat` runs of `number` calls."""
    times = timeit.repeat(statement, number=number, repeat=repeat)
    return statistics.median(t / number for t in times)


def cpp_figures(program, folder):
    if not program or not os.path.exists(program):
        return {}
    sizes = "|".join(str(n) for n in SIZES)
    result = subprocess.run(
        [program, f"--benchmark_filter=BM_(Disk|Bytes)(Save|Load|LoadNew)/({sizes})(/|$)",
         "--benchmark_repetitions=7", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"],
        capture_output=True, check=True, text=True,
        env=dict(os.environ, VELMARIS_BENCH_DIR=folder))
    figures = {}
    for case in json.loads(result.stdout)["benchmarks"]:
        if case.get("aggregate_name") != "median":
            continue
        name, size = case["run_name"].split("/")[:2]
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[case["time_unit"]]
        figures[(name, int(size))] = (case["real_time"] * unit,
                                      case.get("bytes"))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpp", help="the velmaris_bench program")
    parser.add_argument("--dir", help="folder for the files (default: a "
                        "scratch folder in the current one)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=args.dir or ".") as folder:
        cpp = cpp_figures(args.cpp, folder)
        rows = []
        for count in SIZES:
            m = build_method(count)
            path = os.path.join(folder, f"py{count}.vmm")
            m.save(path)
            data = m.to_bytes()
            number = 200 if count == 10 else 5
            load = best_of(lambda: velmaris.Method.load(path), number)
            save = best_of(lambda: m.save(path), number)
            # A call of a microsecond or two: many calls a repetition.
            bytes_number = 20_000 if count == 10 else 5
            from_bytes = best_of(lambda: velmaris.Method.from_bytes(data),
                                 bytes_number)
            to_bytes = best_of(m.to_bytes, bytes_number)
            for what, seconds, cpp_name in (("load", load, "BM_DiskLoad"),
                                            ("save", save, "BM_DiskSave")):
                cpp_seconds, cpp_bytes = cpp.get((cpp_name, count), (None, None))
                rows.append((f"{what} {count} rows", seconds, cpp_seconds,
                             len(data), cpp_bytes))
            for what, seconds, cpp_name in (
                    ("from_bytes", from_bytes, "BM_BytesLoad"),
                    ("  (C++: a new method)", from_bytes, "BM_BytesLoadNew"),
                    ("to_bytes", to_bytes, "BM_BytesSave")):
                cpp_seconds, cpp_bytes = cpp.get((cpp_name, count), (None, None))
                label = what if what.startswith(" ") else f"{what} {count} rows"
                rows.append((label, seconds, cpp_seconds, len(data), cpp_bytes))
            shown = m.to_dict()
            dict_number = 200 if count == 10 else 1
            rows.append((f"to_dict {count} rows", best_of(m.to_dict, dict_number),
                         None, None, None))
            rows.append((f"from_dict {count} rows",
                         best_of(lambda: velmaris.Method.from_dict(shown),
                                 dict_number), None, None, None))
            if count == 100_000:
                try:
                    import numpy  # noqa: F401
                    table = m.gradient.table
                    rows.append(("to_numpy 100000 rows",
                                 best_of(table.to_numpy, 10), None, None, None))
                except ImportError:
                    pass
    print(f"{'case':<24}{'Python':>12}{'C++':>12}{'ratio':>8}  file bytes (Python / C++)")
    for name, seconds, cpp_seconds, size, cpp_size in rows:
        cpp_text = f"{cpp_seconds * 1e3:9.4f} ms" if cpp_seconds else f"{'':>12}"
        ratio = f"{seconds / cpp_seconds:7.2f}x" if cpp_seconds else f"{'':>8}"
        sizes = f"  {size} / {int(cpp_size)}" if cpp_size else (f"  {size}" if size else "")
        print(f"{name:<24}{seconds * 1e3:9.4f} ms{cpp_text}{ratio}{sizes}")


if __name__ == "__main__":
    main()
