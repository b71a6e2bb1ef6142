#!/usr/bin/python3
"""Makes the golden method files of this folder with lcmethod, once.

make_methods.py LCMETHOD

The files are committed and never remade by the tests: they pin the stored
form. Remake them only for a deliberate change of that form, and say so.
Each FILE.vmm gets FILE.json (`show --json`) and FILE.report.txt (`report`)
beside it, made on the embedded default configuration.
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def run(lcmethod, *args, stdin=None):
    env = dict(os.environ, VELMARIS_REGISTRY="")
    return subprocess.run([lcmethod, *args], input=stdin, env=env, check=True,
                          capture_output=True).stdout


def row(time, b, c=0, d=0, flow=0.3, loading=0.3, events=(0, 0, 0, 0, 0, 0)):
    return {
        "Gradient Time": time, "Gradient\tA": 100 - b - c - d, "Gradient\tB": b,
        "Gradient\tC": c, "Gradient\tD": d, "Gradient Flow": flow,
        "Gradient  Loading Flow": loading, "Gradient\tEventA": events[0],
        "Gradient\tEventB": events[1], "Gradient\tEvent3": events[2],
        "Gradient\tEvent6": events[3], "Gradient\tEvent7": events[4],
        "Gradient\tEvent8": events[5],
    }


def edited(method):
    # Every stored value away from its default, each of its own: ints
    # counted up, floats from a sequence of their own, texts named.
    counter = [0]

    def change(name, value):
        counter[0] += 1
        n = counter[0]
        if isinstance(value, bool) or isinstance(value, int):
            return value + n
        if isinstance(value, float):
            return value + n * 0.25
        if isinstance(value, str):
            return f"{name} {n} \u00b5l"
        raise ValueError(name)

    for component, fields in method.items():
        if component == "VelMarisPumpGradient":
            continue
        for name, value in fields.items():
            fields[name] = change(name, value)
    method["VelMarisPumpInitialConditions"]["SolventB"] = "Acetonitrile 0.1 % HCOOH"
    method["VelMarisPumpGradient"]["Gradient Table"]["Gradient Array"] = [
        row(0.0, 5, 0, 0, 0.35, 0.3, (1, 0, 0, 0, 0, 0)),
        row(2.5, 30, 10, 5, 0.4, 0.25, (0, 1, 1, 0, 0, 0)),
        row(12.75, 80, 15, 5, 0.45, 0.2, (1, 1, 0, 1, 1, 1)),
    ]
    return method


def rows_1000(method):
    method["VelMarisPumpInitialConditions"]["RunTime"] = 50.0
    method["VelMarisPumpGradient"]["Gradient Table"]["Gradient Array"] = [
        row(i * 0.05, i % 101 // 2, i % 101 // 4, i % 7, 0.3 + (i % 7) * 0.05,
            0.3, (i % 2, i // 2 % 2, 0, 0, 0, i % 5 // 4))
        for i in range(1000)
    ]
    return method


def step_nan(method):
    # A step (two rows at one time, kept in stored order), a time that is
    # not a number, negative zeros and an infinity: what a file can hold
    # though no instrument runs it.
    step = row(5.0, 90, flow=-0.0)
    method["VelMarisPumpInitialConditions"]["FlowRate"] = -0.0
    method["VelMarisUVDetectorMethod"]["Signal Range"] = "Infinity"
    method["TavikSamplerInitialCons"]["InjectionVolume"] = "NaN"
    method["VelMarisPumpGradient"]["Gradient Table"]["Gradient Array"] = [
        row(-0.0, 10),
        row(5.0, 10),
        step,
        row("NaN", 50, flow="NaN", loading="-Infinity"),
        row(8.0, 90, flow=0.5),
    ]
    return method


def main():
    lcmethod = sys.argv[1]
    default = os.path.join(HERE, "default.vmm")
    if os.path.exists(default):
        os.remove(default)
    run(lcmethod, "new", default)
    base = json.loads(run(lcmethod, "show", "--json", default))
    for name, make in (("edited", edited), ("rows-1000", rows_1000),
                       ("step-nan", step_nan)):
        text = json.dumps(make(json.loads(json.dumps(base))), indent=2)
        run(lcmethod, "import", "-", os.path.join(HERE, name + ".vmm"), "--force",
            stdin=text.encode("utf-8"))
    for name in ("default", "edited", "rows-1000", "step-nan"):
        path = os.path.join(HERE, name + ".vmm")
        with open(os.path.join(HERE, name + ".json"), "wb") as f:
            f.write(run(lcmethod, "show", "--json", path))
        with open(os.path.join(HERE, name + ".report.txt"), "wb") as f:
            f.write(run(lcmethod, "report", path))


if __name__ == "__main__":
    main()
