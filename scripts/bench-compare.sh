#!/usr/bin/env bash
# The benchmarks of an earlier revision against the working tree's, in one
# run: both programs built Release, then run one after the other ROUNDS
# times (the order swapped every round, so a slow phase of the machine falls
# on both), and bench/compare.py prints each case's median ratio, marking a
# case more than 10 % slower.
#
#   scripts/bench-compare.sh REV [ROUNDS] [benchmark options...]
#
# e.g. scripts/bench-compare.sh c7ec7c9 5 --benchmark_filter=Archive
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rev="${1:?usage: scripts/bench-compare.sh REV [ROUNDS] [options...]}"
shift
rounds="${1:-5}"
[[ $# -gt 0 ]] && shift
jobs="${VELMARIS_JOBS:-4}"
work="$root/build/bench-compare"
old_src="$work/src"
mkdir -p "$work"

# The earlier revision as a detached worktree of its own, so that neither
# tree's build sees the other's files.
commit="$(git -C "$root" rev-parse --verify "$rev^{commit}")"
if [[ -d "$old_src" ]]; then
  git -C "$old_src" checkout -q --detach "$commit"
else
  git -C "$root" worktree add -q --detach "$old_src" "$commit"
fi

build() {  # source build
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$2" --target velmaris_bench -j "$jobs" >/dev/null
}
build "$old_src" "$work/old"
build "$root" "$work/new"

runs="$work/runs"
rm -rf "$runs"
mkdir -p "$runs"
for ((round = 1; round <= rounds; round++)); do
  order=(old new)
  ((round % 2 == 0)) && order=(new old)
  for side in "${order[@]}"; do
    echo "round $round/$rounds: $side" >&2
    (cd "$work/$side" &&
      VELMARIS_BENCH_DIR="${VELMARIS_BENCH_DIR:-$work/$side}" \
        ./bench/velmaris_bench --benchmark_out="$runs/$side-$round.json" \
        --benchmark_out_format=json "$@" >/dev/null)
  done
done
python3 "$root/bench/compare.py" --old-name "${rev}" "$runs"
