#!/usr/bin/env bash
# The main job: builds lcmethod if needed, then runs it. With no arguments it
# prints the full report of a default method on the embedded default
# configuration.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
# Built again when any source or build file changed since the last build
# made here (the stamp, not the program: a build that changes nothing in
# the program leaves the program's time alone).
stamp="$build/.lcmethod-built"
if [[ ! -x "$build/tools/lcmethod/lcmethod" || ! -f "$stamp" ]] ||
   [[ -n "$(find "$root/CMakeLists.txt" "$root/velmaris.h" "$root/cmake" "$root/host" \
              "$root/method" "$root/pump" "$root/sampler" "$root/detector" "$root/tools" \
              -newer "$stamp" -type f 2>/dev/null | head -1)" ]]; then
  "$root/scripts/install-deps.sh" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target lcmethod -j "$(nproc)" >/dev/null
  touch "$stamp"
fi
if [[ $# -eq 0 ]]; then
  set -- demo
fi
exec "$build/tools/lcmethod/lcmethod" "$@"
