#!/usr/bin/env bash
# The libFuzzer targets (clang, ASan + UBSan, checksum skipped): build them,
# write the seed corpora and dictionaries from real saved methods and
# configuration files, fuzz each target briefly, then replay the committed
# minimised corpus and every past crash input. Any crash, leak, sanitizer
# report, hostile allocation (-malloc_limit_mb) or runaway memory
# (-rss_limit_mb) fails the stage; the input is left in build/fuzz/artifacts.
#
# VELMARIS_FUZZ_SECONDS sets the run per target (default 15).
set -euo pipefail
cd "$VELMARIS_ROOT"
build="${VELMARIS_FUZZ_BUILD:-build/fuzz}"
seconds="${VELMARIS_FUZZ_SECONDS:-15}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIS_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DVELMARIS_BUILD_FUZZ=ON \
  -DVELMARIS_BUILD_TESTS=OFF -DVELMARIS_BUILD_TOOLS=OFF \
  -DVELMARIS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$VELMARIS_JOBS" --target fuzz_all

seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/make_seeds" "$seeds"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for binary in "$build"/fuzz/fuzz_*; do
  [[ -x "$binary" ]] || continue
  target="${binary##*/fuzz_}"
  # the byte-mutation twins are the campaign's yardstick, not targets
  [[ "$target" == bytes_* ]] && continue
  case "$target" in
    method_*) max_len=32768 ;;
    *) max_len=8192 ;;
  esac
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  options=(-malloc_limit_mb=64 -rss_limit_mb=1024 -max_len="$max_len"
           -artifact_prefix="$artifacts/" -print_final_stats=1)
  [[ -f "$seeds/$target.dict" ]] && options+=(-dict="$seeds/$target.dict")
  inputs=("$corpus")
  [[ -d "$seeds/$target" ]] && inputs+=("$seeds/$target")
  [[ -d "fuzz/corpus/$target" ]] && inputs+=("fuzz/corpus/$target")

  log="$build/$target.log"
  if ! "$binary" "${options[@]}" -max_total_time="$seconds" "${inputs[@]}" \
      >"$log" 2>&1; then
    tail -40 "$log"
    failed+=("$target (fuzzing)")
    continue
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  rss="$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")"
  echo "fuzz $target: ${runs:-?} runs in ${seconds} s, peak ${rss:-?} MB, no crash"

  # The committed minimised corpus and every past crash input, one run each
  # (files named one by one: libFuzzer then only runs them).
  replay=()
  for folder in "fuzz/corpus/$target" "fuzz/crashes/$target"; do
    [[ -d "$folder" ]] || continue
    while IFS= read -r -d '' file; do replay+=("$file"); done \
      < <(find "$folder" -type f ! -name '.*' -print0)
  done
  if ((${#replay[@]})) && ! "$binary" "${options[@]}" "${replay[@]}" \
      >"$log.replay" 2>&1; then
    tail -40 "$log.replay"
    failed+=("$target (replay)")
  fi
  echo "fuzz $target: replayed ${#replay[@]} corpus and past crash inputs"
done

if ((${#failed[@]})); then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
