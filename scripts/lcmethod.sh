#!/usr/bin/env bash
# The main job: builds lcmethod if needed, then runs it. With no arguments it
# prints the full report of a default method on the embedded default
# configuration.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
if [[ ! -x "$build/tools/lcmethod/lcmethod" ]] || [[ -n "$(find "$root/host" "$root/method" "$root/pump" "$root/sampler" "$root/detector" "$root/tools" -newer "$build/tools/lcmethod/lcmethod" -type f 2>/dev/null | head -1)" ]]; then
  "$root/scripts/install-deps.sh" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target lcmethod -j "$(nproc)" >/dev/null
fi
if [[ $# -eq 0 ]]; then
  set -- demo
fi
exec "$build/tools/lcmethod/lcmethod" "$@"
