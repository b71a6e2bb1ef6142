#!/usr/bin/env bash
# A long fuzzing campaign on one machine: every libFuzzer target at once,
# the cores shared out by each target's speed so that each comes near its
# goal at about the same time, then what the workers found merged into the
# committed minimised corpora (growing only by inputs with new coverage) and
# a table of the figures written to build/fuzz-campaign/table.md (and shown).
#
#   scripts/fuzz-campaign.sh [HOURS]        default 1
#
# Environment:
#   VELMARIS_CAMPAIGN_CORES   cores to use (default: every core)
#   VELMARIS_CAMPAIGN_COMPARE seconds for the structure-aware mutator against
#                             byte mutation alone, per pair (default 300; 0
#                             skips the comparison)
#   VELMARIS_CAMPAIGN_GOAL    executions per loader target (default 1e8;
#                             the format target's goal is ten times that)
#                             A target stops at its goal, and the cores it
#                             held go to those still running; a target with
#                             no goal (one that loads no outside input) runs
#                             on one worker at the lowest priority, on what
#                             the others leave, until the time is up.
#   VELMARIS_CAMPAIGN_WORKERS workers set by hand for some targets, as
#                             target=workers,... (taken off the cores
#                             first; the others share what is left by need,
#                             one worker each at least). More workers than
#                             cores time-share them, which lets a target's
#                             share be finer than a whole core.
#
# A crash, leak, timeout or out-of-memory input stops that target, is kept
# under fuzz/crashes/<target>/ (which every test build replays), and makes
# the script exit 1.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
hours="${1:-1}"
cores="${VELMARIS_CAMPAIGN_CORES:-$(nproc)}"
compare="${VELMARIS_CAMPAIGN_COMPARE:-300}"
goal="${VELMARIS_CAMPAIGN_GOAL:-100000000}"
build=build/fuzz-campaign
work="$build/run"
seconds=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }')

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELMARIS_BUILD_FUZZ=ON \
  -DVELMARIS_BUILD_TESTS=OFF -DVELMARIS_BUILD_TOOLS=OFF \
  -DVELMARIS_BUILD_BENCH=OFF >/dev/null || exit 1
cmake --build "$build" -j "$cores" --target fuzz_all fuzz_bytes_method_file \
  fuzz_bytes_method_roundtrip || exit 1
rm -rf "$work"
mkdir -p "$work"
"$build/fuzz/make_seeds" "$work/seeds" >/dev/null || exit 1

# No allocation stacks kept: a campaign runs a hundred million inputs and
# keeps every failing one, which a replay shows with full stacks.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The targets that load outside input, and their goal; format's goal is ten
# times theirs. Every other target runs without one.
loaders=" method_file method_roundtrip secure_archive reg_file method_config "
goal_of() {  # target -> executions, or 0 for none
  if [[ "$1" == format ]]; then echo $((goal * 10))
  elif [[ "$loaders" == *" $1 "* ]]; then echo "$goal"
  else echo 0
  fi
}

# Every target the build makes; the byte-mutation twins are the yardstick,
# not targets.
targets=()
for binary in "$build"/fuzz/fuzz_*; do
  target="${binary##*/fuzz_}"
  [[ -x "$binary" && "$target" != bytes_* ]] && targets+=("$target")
done

options_for() {  # target -> libFuzzer options shared by every run of it
  local target="$1" max_len=8192
  [[ "$target" == method_* || "$target" == bytes_method_* ]] && max_len=32768
  local dict="${target#bytes_}"
  local opts=(-malloc_limit_mb=64 -rss_limit_mb=1024 -max_len="$max_len"
              -timeout=10)
  [[ -f "$work/seeds/$dict.dict" ]] && opts+=(-dict="$work/seeds/$dict.dict")
  printf '%s\n' "${opts[@]}"
}

# The folders a target starts from: its committed corpus, and the seeds
# make_seeds writes for it, when it writes any (libFuzzer stops at a folder
# that does not exist).
inputs_of() {  # target -> folders, one per line
  echo "fuzz/corpus/$1"
  [[ -d "$work/seeds/$1" ]] && echo "$work/seeds/$1"
  return 0
}

# Coverage of a corpus, as libFuzzer counts it: "cov: edges ft: features".
coverage_of() {  # binary folder... -> "edges features"
  local binary="$1"; shift
  local target="${binary##*/fuzz_}"
  mapfile -t opts < <(options_for "$target")
  "$binary" "${opts[@]}" -runs=0 "$@" 2>&1 |
    sed -n 's/.*INITED cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' | tail -1
}

# What a target does a second on one core, from a short run on the corpus.
speed_of() {
  local target="$1"
  mapfile -t opts < <(options_for "$target")
  mapfile -t inputs < <(inputs_of "$target")
  mkdir -p "$work/probe/$target"
  "$build/fuzz/fuzz_$target" "${opts[@]}" -max_total_time=20 \
    -print_final_stats=1 "$work/probe/$target" "${inputs[@]}" \
    >"$work/probe/$target.log" 2>&1
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/probe/$target.log")"
  echo $(( ${runs:-20} / 20 ))
}

echo "campaign: ${hours} h on ${cores} cores, goal ${goal} executions per loader target"

# Cores by need: the core-seconds each target needs for its goal at the
# speed measured.
declare -A speed need workers start_cov
# The probes run side by side, one core each, as the campaign's workers will.
mkdir -p "$work/probe"
for target in "${targets[@]}"; do
  speed_of "$target" >"$work/probe/$target.speed" &
done
wait
for target in "${targets[@]}"; do
  speed[$target]="$(cat "$work/probe/$target.speed")"
  need[$target]=$(( $(goal_of "$target") / (speed[$target] > 0 ? speed[$target] : 1) ))
  start_cov[$target]="$(coverage_of "$build/fuzz/fuzz_$target" "fuzz/corpus/$target")"
  echo "  $target: ${speed[$target]} exec/s on one core, coverage at start ${start_cov[$target]}"
done
# Shares set by hand (target=workers,...) come off the cores first; the
# cores left are shared out among the other targets.
declare -A fixed
left=$cores
IFS=',' read -ra shares <<<"${VELMARIS_CAMPAIGN_WORKERS:-}"
for share in "${shares[@]}"; do
  [[ "$share" =~ ^([a-z_]+)=([1-9][0-9]*)$ && -n "${need[${BASH_REMATCH[1]}]:-}" \
     && -z "${fixed[${BASH_REMATCH[1]}]:-}" ]] || {
    echo "VELMARIS_CAMPAIGN_WORKERS: '$share' is not target=workers (each target once)" >&2
    exit 1; }
  fixed[${BASH_REMATCH[1]}]=1
  workers[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
  (( need[${BASH_REMATCH[1]}] > 0 )) && left=$(( left - BASH_REMATCH[2] ))
done
# A target without a goal takes no core from the others.
for target in "${targets[@]}"; do
  if (( need[$target] == 0 )); then
    fixed[$target]=1
    workers[$target]=1
  fi
done
# One core each, then every next core to the target that needs the most
# core-seconds per worker, which gives the campaign its shortest longest run.
shared=()
for target in "${targets[@]}"; do
  [[ -n "${fixed[$target]:-}" ]] && continue
  shared+=("$target")
  workers[$target]=1
  left=$(( left - 1 ))
done
for (( ; left > 0; left-- )); do
  neediest=""
  for target in "${shared[@]}"; do
    if [[ -z "$neediest" ]] ||
       (( need[$target] * workers[$neediest] > need[$neediest] * workers[$target] )); then
      neediest=$target
    fi
  done
  [[ -n "$neediest" ]] || break
  workers[$neediest]=$(( workers[$neediest] + 1 ))
done
# More workers than cores is allowed (the shares of whole workers can leave a
# target short that one more time-shared worker brings home), but said.
total=0
for target in "${targets[@]}"; do
  (( need[$target] > 0 )) && total=$(( total + workers[$target] ))
done
(( total > cores )) && echo "  note: ${total} workers on ${cores} cores"

# The comparison: the same seeds, the same time, one core each.
compare_line=()
if (( compare > 0 )); then
  for target in method_file method_roundtrip; do
    for variant in "$target" "bytes_$target"; do
      mapfile -t opts < <(options_for "$variant")
      mkdir -p "$work/compare/$variant"
      "$build/fuzz/fuzz_$variant" "${opts[@]}" -max_total_time="$compare" \
        -print_final_stats=1 "$work/compare/$variant" "$work/seeds/$target" \
        >"$work/compare/$variant.log" 2>&1 &
    done
  done
  wait
  for target in method_file method_roundtrip; do
    for variant in "$target" "bytes_$target"; do
      read -r edges features < <(coverage_of "$build/fuzz/fuzz_$variant" \
        "$work/compare/$variant")
      runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/compare/$variant.log")"
      compare_line+=("| \`$variant\` | ${compare} s | ${runs:-?} | ${edges:-?} | ${features:-?} |")
    done
  done
fi

# The campaign: each target in fork mode with its share of the cores.
declare -A pids
for target in "${targets[@]}"; do
  mapfile -t opts < <(options_for "$target")
  mapfile -t inputs < <(inputs_of "$target")
  mkdir -p "$work/corpus/$target" "$work/artifacts/$target"
  target_goal="$(goal_of "$target")"
  limit=()
  priority=(nice -n 0)
  if (( target_goal > 0 )); then
    limit=(-runs="$target_goal")
  else
    priority=(nice -n 19)
  fi
  (
    # A fork-mode parent writes to its symbolizer through a pipe, and a
    # symbolizer gone by then killed the parent by SIGPIPE in the middle of
    # a run; ignored, the write fails and only that line goes unsymbolized.
    trap '' PIPE
    # CPU time as well as peak RSS: with more workers than cores, the rate
    # per core is the executions over the CPU time the workers had.
    "${priority[@]}" /usr/bin/time -f '%M %U %S' -o "$work/$target.rss" \
      "$build/fuzz/fuzz_$target" "${opts[@]}" "${limit[@]}" -fork="${workers[$target]}" \
      -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
      -max_total_time="$seconds" -artifact_prefix="$work/artifacts/$target/" \
      "$work/corpus/$target" "${inputs[@]}" >"$work/$target.log" 2>&1
    echo $? >"$work/$target.status"
  ) &
  pids[$target]=$!
  echo "  $target: ${workers[$target]} workers"
done
wait

status=0
table=("| target | workers | executions | exec/s per core | edges start → end | features start → end | corpus files | peak RSS (MB) | crashes / leaks / timeouts / OOMs |"
       "|---|---:|---:|---:|---|---|---:|---:|---|")
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  mapfile -t opts < <(options_for "$target")
  # Merging into the committed folder keeps every input already there and
  # adds only those of the run that bring new coverage.
  mkdir -p "fuzz/corpus/$target"
  "$binary" "${opts[@]}" -merge=1 "fuzz/corpus/$target" \
    "$work/corpus/$target" >"$work/$target.merge.log" 2>&1
  last="$(grep -E '^#[0-9]+: cov:' "$work/$target.log" | tail -1)"
  runs="$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")"
  faults="$(sed -n 's/.*oom\/timeout\/crash: \([0-9\/]*\).*/\1/p' <<<"$last")"
  crashes=0 leaks=0 timeouts=0 ooms=0
  for artifact in "$work/artifacts/$target"/*; do
    [[ -f "$artifact" ]] || continue
    case "${artifact##*/}" in
      crash-*) crashes=$((crashes + 1)) ;;
      leak-*) leaks=$((leaks + 1)) ;;
      timeout-*) timeouts=$((timeouts + 1)) ;;
      oom-*) ooms=$((ooms + 1)) ;;
    esac
    mkdir -p "fuzz/crashes/$target"
    cp "$artifact" "fuzz/crashes/$target/"
    status=1
  done
  [[ "$(cat "$work/$target.status" 2>/dev/null)" == 0 ]] || status=1
  read -r rss user system < <(tail -1 "$work/$target.rss" 2>/dev/null)
  per_core=$(awk -v r="${runs:-0}" -v u="${user:-0}" -v s="${system:-0}" \
    'BEGIN { c = u + s; printf "%d", (c > 0 ? r / c : 0) }')
  read -r end_edges end_features < <(coverage_of "$binary" "fuzz/corpus/$target")
  read -r start_edges start_features <<<"${start_cov[$target]}"
  files="$(find "fuzz/corpus/$target" -type f | wc -l)"
  rss_mb=$(( ${rss:-0} / 1024 ))
  table+=("| \`$target\` | ${workers[$target]} | ${runs:-?} | ${per_core} | ${start_edges:-?} → ${end_edges:-?} | ${start_features:-?} → ${end_features:-?} | $files | $rss_mb | $crashes / $leaks / $timeouts / $ooms (libFuzzer: ${faults:-?}) |")
done

{
  echo "Campaign of $(date -u +%Y-%m-%d): ${hours} h on ${cores} of $(nproc) cores ($(uname -m))."
  echo
  printf '%s\n' "${table[@]}"
  if ((${#compare_line[@]})); then
    echo
    echo "Structure-aware mutation against byte mutation alone, from the same seeds, one core each, same time:"
    echo
    echo "| target | time | executions | edges | features |"
    echo "|---|---:|---:|---:|---:|"
    printf '%s\n' "${compare_line[@]}"
  fi
} | tee "$build/table.md"
exit "$status"
