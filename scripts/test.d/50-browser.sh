#!/usr/bin/env bash
# The pictures in a real browser: plot, report --html and diff --html of a
# few known methods, rendered by headless Chromium to PNG (pixels checked
# against coordinates computed from the methods) and to a DOM (every
# section, label and value of the text report, µ and ° as characters, no
# script), every file parsed as XML and as HTML by Debian's parsers, and
# hostile solvent names shown as text; and the Python module's notebook
# fragment inside a page with styles of its own, which keeps them. Needs the Debian packages chromium,
# fonts-dejavu-core, python3-lxml, python3-html5lib and python3-pil
# (scripts/apt-packages.txt).
set -euo pipefail
cd "$VELMARIS_ROOT"
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(lcmethod)
if ninja -C "$build" -t query velmaris_python >/dev/null 2>&1; then
  targets+=(velmaris_python)
fi
cmake --build "$build" -j "$VELMARIS_JOBS" --target "${targets[@]}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 tests/browser/check_pictures.py \
  --tool "$build/tools/lcmethod/lcmethod" --scratch "$scratch"
if [[ " ${targets[*]} " == *" velmaris_python "* ]]; then
  PYTHONPATH="$build/python" VELMARIS_REGISTRY= /usr/bin/python3 \
    tests/browser/check_notebook.py --scratch "$scratch"
else
  echo "browser: no Python module in $build, the notebook fragment is not checked" >&2
  exit 1
fi
