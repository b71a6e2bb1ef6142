#!/usr/bin/env bash
# Line coverage of the whole test suite, the replay of every fuzz corpus and
# past crash input included (the fuzz.replay tests), by folder:
#
#   scripts/coverage.sh          # build/coverage/coverage.txt, and the
#                                # per-folder table on standard output
#
# GCC's --coverage and gcovr (Debian's gcovr package); the HTML pages go to
# build/coverage/html/index.html.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${VELMARIS_JOBS:-$(nproc)}"
build=build/coverage
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMARIS_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="--coverage -O0" \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage" \
  -DCMAKE_SHARED_LINKER_FLAGS="--coverage" >/dev/null
cmake --build "$build" -j "$jobs"
find "$build" -name '*.gcda' -delete
# Some tests run the tool as an unprivileged user: the counts must be
# writable by it too, or it complains on the output those tests read.
umask 000
chmod -R a+rwX "$build"
ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$build/ctest.log" ||
  { tail -30 "$build/ctest.log"; exit 1; }
tail -3 "$build/ctest.log"

mkdir -p "$build/html"
filters=()
for folder in host method pump sampler detector tools; do
  filters+=(--filter "$root/$folder/")
done
gcovr --root "$root" "${filters[@]}" --exclude-unreachable-branches \
  --gcov-ignore-parse-errors \
  --object-directory "$build" --html-details "$build/html/index.html" \
  --txt "$build/coverage.txt" --json-summary "$build/summary.json" "$build" >/dev/null

# Lines by folder (host/ by concern), from gcovr's per-file summary.
python3 - "$build/summary.json" <<'EOF'
import json, sys
from collections import OrderedDict
summary = json.load(open(sys.argv[1]))
folders = OrderedDict()
for f in summary["files"]:
    parts = f["filename"].split("/")
    key = "/".join(parts[:2]) + "/" if parts[0] in ("host", "tools") else parts[0] + "/"
    covered, total = folders.get(key, (0, 0))
    folders[key] = (covered + f["line_covered"], total + f["line_total"])
print("| folder | lines covered | lines | share |")
print("|---|---:|---:|---:|")
all_covered = all_total = 0
for key in sorted(folders):
    covered, total = folders[key]
    all_covered += covered
    all_total += total
    print(f"| `{key}` | {covered} | {total} | {100.0 * covered / total:.1f} % |")
print(f"| all | {all_covered} | {all_total} | {100.0 * all_covered / all_total:.1f} % |")
EOF
