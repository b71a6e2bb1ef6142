#!/usr/bin/env bash
# The main job: builds lcmethod if needed, then runs it. With no arguments it
# prints the full report of a default method on the embedded default
# configuration. The Python module is built beside it when the build has it,
# so that the README's Python line works after this one command.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
if [[ ! -f "$build/build.ninja" ]]; then
  "$root/scripts/install-deps.sh" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Ninja knows what is out of date (it runs CMake again itself when a build
# file changed). A build that fails may lack a package added since the
# first one: those are installed and the build is tried once more.
targets=(lcmethod)
if ninja -C "$build" -t query velmaris_python >/dev/null 2>&1; then
  targets+=(velmaris_python)
fi
build_tool() { cmake --build "$build" --target "${targets[@]}" -j "${VELMARIS_JOBS:-$(nproc)}" 2>&1; }
if ! log="$(build_tool)"; then
  "$root/scripts/install-deps.sh" >&2
  if ! log="$(build_tool)"; then
    printf '%s\n' "$log" >&2
    exit 1
  fi
fi
if [[ $# -eq 0 ]]; then
  set -- demo
fi
exec "$build/tools/lcmethod/lcmethod" "$@"
