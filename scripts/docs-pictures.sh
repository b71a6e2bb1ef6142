#!/usr/bin/env bash
# Remakes the pictures under docs/pictures with the tool: a default method,
# a four-channel gradient with flow changes and events, and two versions of
# it in one picture. Run from anywhere; builds the tool when needed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release --target lcmethod >/dev/null
tool="$root/build/release/tools/lcmethod/lcmethod"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$tool" new default.vmm
"$tool" new gradient.vmm
"$tool" set gradient.vmm 'VelMarisPumpInitialConditions/RunTime=30' \
  'VelMarisPumpInitialConditions/FlowRate=0.4' \
  'VelMarisPumpInitialConditions/SolventA=Water + 0.1 % formic acid' \
  'VelMarisPumpInitialConditions/SolventB=Acetonitrile' \
  'VelMarisPumpInitialConditions/SolventC=Methanol' \
  'VelMarisPumpInitialConditions/SolventD=Isopropanol' >/dev/null
rows=("time=2 B=5 flow=0.4"
      "time=12 B=55 C=10 D=5 flow=0.4 eventA=1"
      "time=15 B=75 C=10 D=10 flow=0.6 eventA=1 eventB=1"
      "time=20 B=75 C=10 D=10 flow=0.6 eventB=1"
      "time=20.5 B=5 flow=0.6"
      "time=24 B=5 flow=0.4")
for row in "${rows[@]}"; do
  # shellcheck disable=SC2086
  "$tool" gradient gradient.vmm add $row >/dev/null
done
cp gradient.vmm steeper.vmm
"$tool" gradient steeper.vmm add time=12 B=70 C=10 D=5 flow=0.5 eventA=1 >/dev/null
"$tool" set steeper.vmm 'VelMarisPumpInitialConditions/RunTime=27' >/dev/null

out="$root/docs/pictures"
mkdir -p "$out"
"$tool" plot default.vmm -o "$out/default.svg" --force
"$tool" plot gradient.vmm -o "$out/gradient.svg" --force
"$tool" plot steeper.vmm --before gradient.vmm -o "$out/diff.svg" --force
echo "docs/pictures: default.svg gradient.svg diff.svg"
