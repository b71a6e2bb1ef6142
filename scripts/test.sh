#!/usr/bin/env bash
# Builds the project and runs every test: installs what is missing, then runs
# each stage of scripts/test.d in order and fails when any stage fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh" || exit 1
export VELMARIS_ROOT="$root"
export VELMARIS_JOBS="${VELMARIS_JOBS:-$(nproc)}"
passed=0
failed=0
failed_names=()
for stage in "$root"/scripts/test.d/*.sh; do
  name="$(basename "$stage" .sh)"
  if [[ -n "${VELMARIS_STAGES:-}" && " $VELMARIS_STAGES " != *" $name "* ]]; then
    continue
  fi
  echo "=== stage $name"
  start=$(date +%s)
  if bash "$stage"; then
    passed=$((passed + 1))
    echo "=== stage $name passed ($(( $(date +%s) - start )) s)"
  else
    failed=$((failed + 1))
    failed_names+=("$name")
    echo "=== stage $name FAILED ($(( $(date +%s) - start )) s)"
  fi
done
if ((failed)); then
  echo "failed stages: ${failed_names[*]}"
fi
echo "stages: $passed passed, $failed failed"
((failed == 0))
