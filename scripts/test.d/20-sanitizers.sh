#!/usr/bin/env bash
# The whole suite again, built by clang with AddressSanitizer and UBSan.
set -euo pipefail
cd "$VELMARIS_ROOT"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMARIS_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DVELMARIS_SANITIZE=ON \
  -DVELMARIS_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j "$VELMARIS_JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$VELMARIS_JOBS"
