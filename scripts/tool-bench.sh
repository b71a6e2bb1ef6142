#!/usr/bin/env bash
# Peak memory and time of each lcmethod command on methods of 10, 100 000
# and 2 900 000 gradient rows (the last near the largest method a load
# accepts), from GNU time's maximum resident set and elapsed time. Prints a
# Markdown table: for each command and size, the time, the peak, and the
# peak above the tool's own (its peak for `--version`) as a multiple of the
# method file's size: the "2.5x the file plus a constant" of the design.
#
#   scripts/tool-bench.sh [ROWS...]        default: 10 100000 2900000
#
# The methods are written below build/tool-bench (about 1 GiB for the
# largest, twice: the edits work on a copy).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
work="$root/build/tool-bench"
rows=("$@")
((${#rows[@]})) || rows=(10 100000 2900000)
"$root/scripts/install-deps.sh" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lcmethod velmaris_make_method \
  -j "${VELMARIS_JOBS:-4}" >/dev/null
tool="$build/tools/lcmethod/lcmethod"
make="$build/bench/velmaris_make_method"
rm -rf "$work"
mkdir -p "$work"

# One measured run: "seconds kilobytes" of the command, its output dropped.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" ||
    { [[ $? -le 1 ]] || { echo "failed: $*" >&2; cat "$work/err.txt" >&2; }; }
  cat "$work/time.txt" | tail -1
}

read -r _ base_kb <<<"$(measure "$tool" --version)"

# `diff` compares the method with a copy of the same bytes; `diff edited`,
# after the edits, with that copy as `set`, `gradient add` and `gradient set`
# left it.
commands=(check show "show --json" report export "diff" "set" "gradient add"
          "gradient set" "diff edited" "gradient list" "import")
declare -A cell sizes
for n in "${rows[@]}"; do
  file="$work/m$n.vmm"
  "$make" "$n" "$file"
  size=$(stat -c %s "$file")
  sizes[$n]=$size
  cp "$file" "$work/copy$n.vmm"
  "$tool" show --json "$file" >"$work/m$n.json"
  for command in "${commands[@]}"; do
    case "$command" in
      check) result=$(measure "$tool" check "$file") ;;
      show) result=$(measure "$tool" show "$file") ;;
      "show --json") result=$(measure "$tool" show --json "$file") ;;
      report) result=$(measure "$tool" report "$file") ;;
      export) result=$(measure "$tool" export "$file") ;;
      diff) result=$(measure "$tool" diff "$file" "$work/copy$n.vmm") ;;
      set) result=$(measure "$tool" set "$work/copy$n.vmm" \
                      'VelMarisPumpInitialConditions/RunTime=36') ;;
      "gradient add") result=$(measure "$tool" gradient "$work/copy$n.vmm" add \
                               time=999999 B=50) ;;
      "gradient set") result=$(measure "$tool" gradient "$work/copy$n.vmm" set 0 \
                               flow=0.25) ;;
      "diff edited") result=$(measure "$tool" diff "$file" "$work/copy$n.vmm") ;;
      "gradient list") result=$(measure "$tool" gradient "$file" list) ;;
      import) rm -f "$work/imported$n.vmm"
              result=$(measure "$tool" import "$work/m$n.json" "$work/imported$n.vmm") ;;
    esac
    read -r seconds kilobytes <<<"$result"
    cell["$command/$n"]="$seconds s, $((kilobytes / 1024)) MB ($(awk -v k="$kilobytes" -v s="$size" -v b="$base_kb" 'BEGIN { printf "%.2f", (k - b) * 1024 / s }')×)"
  done
  rm -f "$work/m$n.json" "$work/imported$n.vmm"
done

header="| command |"
rule="|---|"
for n in "${rows[@]}"; do
  header+=" $n rows (file $(( sizes[$n] / 1024 )) KiB) |"
  rule+="---:|"
done
echo "$header"
echo "$rule"
for command in "${commands[@]}"; do
  line="| \`$command\` |"
  for n in "${rows[@]}"; do line+=" ${cell["$command/$n"]} |"; done
  echo "$line"
done
echo
echo "Each cell: elapsed time, peak resident memory, and that peak less the tool's own ($((base_kb / 1024)) MB for --version) over the file's size."
