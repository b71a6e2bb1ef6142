"""Runs the pytest suite in a python3 that is not instrumented, under
AddressSanitizer and UBSan (the module built with them) or under valgrind,
and fails on any error of the module or the libraries.

Errors of memory access and undefined behaviour fail wherever they are.
Leaks are found with whole stacks and kept only when a frame lies in our
code: the interpreter frees far from everything at exit, and those objects
are Python's, not ours.

Usage: checked_run.py asan RUNTIME PYTEST-ARGS...
       checked_run.py valgrind PYTEST-ARGS...
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile

OURS = re.compile(r"velmaris|/python/[a-z_]+\.cc|/(host|method|pump|sampler|"
                  r"detector)/[a-z_/]+\.cc")


# LeakSanitizer's own failure: the thread that stops the others to scan
# them for leaks crashed ("Tracer caught signal"), which happens now and then
# on a loaded machine. No leak was looked for, so the run is repeated.
CHECKER_FAILED = "LeakSanitizer has encountered a fatal error"


def asan(logs, runtime, args, attempts=3):
    # The last attempt returns whatever it found.
    for attempt in range(1, attempts + 1):
        run_logs = pathlib.Path(logs) / str(attempt)
        run_logs.mkdir()
        status, findings, checker_failed = asan_once(run_logs, runtime, args)
        if findings or not checker_failed or attempt == attempts:
            return status, findings
        sys.stderr.write("checked_run.py: the leak checker failed, not the "
                         "tests; running them again\n")


def asan_once(logs, runtime, args):
    env = dict(os.environ)
    # The runtime must be the first library loaded into python3.
    env["LD_PRELOAD"] = runtime
    env["ASAN_OPTIONS"] = ("detect_leaks=1:abort_on_error=1:"
                           "fast_unwind_on_malloc=0:exitcode=0:"
                           f"log_path={logs}/sanitizer")
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    status = subprocess.call([sys.executable, "-m", "pytest", *args], env=env)
    findings = []
    checker_failed = False
    for log in sorted(pathlib.Path(logs).iterdir()):
        text = log.read_text(errors="replace")
        if "ERROR: AddressSanitizer" in text or "runtime error" in text:
            findings.append(text)
            continue
        checker_failed = checker_failed or CHECKER_FAILED in text
        for record in re.split(r"\n(?=(?:Direct|Indirect) leak of )", text):
            if "leak of" in record and OURS.search(record):
                findings.append(record)
    return status, findings, checker_failed


def valgrind(logs, args):
    log = pathlib.Path(logs) / "valgrind"
    command = ["valgrind", "--leak-check=full", "--show-leak-kinds=definite",
               "--errors-for-leak-kinds=none", "--track-origins=yes",
               "--num-callers=40", f"--log-file={log}",
               sys.executable, "-m", "pytest", *args]
    status = subprocess.call(command, env=env_without_preload())
    text = log.read_text(errors="replace")
    findings = []
    summary = re.search(r"ERROR SUMMARY: (\d+) errors", text)
    if summary is None or int(summary.group(1)) != 0:
        findings.append(text)
    for record in re.split(r"\n==\d+== \n", text):
        if "definitely lost" in record and OURS.search(record):
            findings.append(record)
    return status, findings


def env_without_preload():
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def main():
    mode = sys.argv[1]
    with tempfile.TemporaryDirectory() as logs:
        os.environ["PYTHONMALLOC"] = "malloc"  # every object seen by the checker
        if mode == "asan":
            status, findings = asan(logs, sys.argv[2], sys.argv[3:])
        elif mode == "valgrind":
            status, findings = valgrind(logs, sys.argv[2:])
        else:
            sys.exit(f"checked_run.py: unknown mode {mode!r}")
    for record in findings:
        sys.stderr.write(record + "\n")
    if findings:
        sys.stderr.write(f"{len(findings)} finding(s) of {mode} in our code\n")
        return 1
    if status != 0:
        # Say how pytest ended when no checker has: a signal shows as a
        # negative status.
        sys.stderr.write(f"checked_run.py: pytest ended with status {status}\n")
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
