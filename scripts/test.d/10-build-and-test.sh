#!/usr/bin/env bash
# The release build with GCC and every unit and integration test.
set -euo pipefail
cd "$VELMARIS_ROOT"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMARIS_WERROR=ON >/dev/null
cmake --build build/release -j "$VELMARIS_JOBS"
ctest --test-dir build/release --output-on-failure -j "$VELMARIS_JOBS"
