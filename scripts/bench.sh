#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs every case once with
# five repetitions, the cases interleaved; writes the run to
# build/bench/bench.json and prints the ratios table. Extra arguments go to
# the benchmark program (e.g. --benchmark_filter=Archive).
# VELMARIS_BENCH_DIR names the folder of the disk cases (default: a scratch
# folder below the build folder, on the disk the build lives on).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
"$root/scripts/install-deps.sh" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velmaris_bench -j "${VELMARIS_JOBS:-4}" >/dev/null
cd "$build"
./bench/velmaris_bench --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true \
  --benchmark_out=bench.json --benchmark_out_format=json "$@"
python3 "$root/bench/ratios.py" bench.json
# The Python module's figures beside the C++ ones, when the module is built.
if [[ -e "$build/python/interpreter" ]]; then
  cmake --build "$build" --target velmaris_python -j "${VELMARIS_JOBS:-4}" >/dev/null
  PYTHONPATH="$build/python" "$(cat "$build/python/interpreter")" \
    "$root/python/bench/bench_python.py" --cpp ./bench/velmaris_bench \
    ${VELMARIS_BENCH_DIR:+--dir "$VELMARIS_BENCH_DIR"}
fi
