#!/usr/bin/env bash
# Under valgrind, in an unsanitized build of its own (valgrind and the
# sanitizers do not mix): the dynamic-load host, which loads the method
# library at run time, drives two methods and unloads it; then the replay of
# every fuzz corpus and past crash input, which finds reads of uninitialised
# memory that the sanitizer stage cannot see; then the Python module's suite
# in python3. Any invalid access, use of an uninitialised value or leak fails
# (for Python, a leak that a frame of ours allocated: the interpreter's own
# objects at exit are not ours).
set -euo pipefail
cd "$VELMARIS_ROOT"
build=build/valgrind
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIS_WERROR=ON \
  -DVELMARIS_SANITIZE=OFF -DVELMARIS_BUILD_BENCH=OFF \
  -DVELMARIS_PYTHON_VALGRIND=ON >/dev/null
replays=()
for corpus in fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  replays+=("fuzz_replay_$target")
done
cmake --build "$build" -j "$VELMARIS_JOBS" \
  --target method_dynamic_load_host velmaris_method "${replays[@]}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
checks=(--error-exitcode=1 --leak-check=full
        --errors-for-leak-kinds=definite,indirect,possible
        --show-leak-kinds=definite,indirect,possible --track-origins=yes -q)
valgrind "${checks[@]}" \
  "$build/tests/method_dynamic_load_host" \
  "$build/libvelmaris_method.so" "$scratch"
for replay in "${replays[@]}"; do
  target="${replay#fuzz_replay_}"
  echo "valgrind: replaying $target"
  valgrind "${checks[@]}" "$build/tests/reliability/$replay" \
    "fuzz/corpus/$target" "fuzz/crashes/$target"
done
# The Python module's suite in python3 under valgrind, when the module is
# built (python/tests/checked_run.py: every memory error fails, and every
# leak that a frame of ours allocated).
if [[ -e "$build/python/velmaris/__init__.py" ]]; then
  cmake --build "$build" -j "$VELMARIS_JOBS" --target velmaris_python lcmethod
  echo "valgrind: the Python suite"
  ctest --test-dir "$build" -R '^python_' --output-on-failure -j "$VELMARIS_JOBS"
fi
