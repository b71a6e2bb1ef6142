#!/usr/bin/env bash
# The dynamic-load host under valgrind: loads the method library at run
# time, drives two methods, unloads it; any invalid access or leak fails.
# Uses an unsanitized build of its own (valgrind and the sanitizers do not
# mix).
set -euo pipefail
cd "$VELMARIS_ROOT"
build=build/valgrind
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMARIS_SANITIZE=OFF -DVELMARIS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$VELMARIS_JOBS" \
  --target method_dynamic_load_host velmaris_method
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
  --show-leak-kinds=definite,indirect,possible --track-origins=yes -q \
  "$build/tests/method_dynamic_load_host" \
  "$build/libvelmaris_method.so" "$scratch"
