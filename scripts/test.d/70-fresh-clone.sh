#!/usr/bin/env bash
# A new user's first steps on a fresh clone of the committed tree: the
# README's main command (scripts/lcmethod.sh: builds, prints the report),
# then its Python line, then `pip install --no-build-isolation .` into a new
# venv and the module imported from there, and a wheel. The README's second
# command, scripts/test.sh, is what CI runs (.ci/run), so its effect is this
# whole run; here it is only checked to be that command.
set -euo pipefail
cd "$VELMARIS_ROOT"
jobs="${VELMARIS_JOBS:-$(nproc)}"
# Always the same place, so that a compiler cache finds its earlier work.
clone="$VELMARIS_ROOT/build/fresh-clone"
rm -rf "$clone"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git clone --quiet --no-hardlinks "$VELMARIS_ROOT" "$clone"
  echo "--- fresh clone of $(git rev-parse --short HEAD) in $clone"
else
  # A tree without its history (an unpacked archive): the same files.
  mkdir -p "$clone"
  tar -C "$VELMARIS_ROOT" --exclude=./build --exclude='./build-*' -cf - . | tar -C "$clone" -xf -
  echo "--- copy of the tree in $clone"
fi

fail() { echo "fresh clone: $*" >&2; exit 1; }
first_commands="$(sed -n 's/^    \(scripts\/[a-z]*\.sh\).*/\1/p' "$clone/README.md" | head -2 | tr '\n' ' ')"
[[ "$first_commands" == "scripts/lcmethod.sh scripts/test.sh " ]] ||
  fail "the README's first two commands are '$first_commands'"
grep -qx 'exec scripts/test.sh' "$clone/.ci/run" || fail ".ci/run does not run scripts/test.sh"

echo "--- scripts/lcmethod.sh"
start=$(date +%s)
(cd "$clone" && VELMARIS_JOBS="$jobs" scripts/lcmethod.sh) >"$clone.report.txt"
grep -q '^Tavik Autosampler Initial Conditions' "$clone.report.txt" ||
  fail "scripts/lcmethod.sh printed no report: $(head -c 300 "$clone.report.txt")"
echo "main job: $(( $(date +%s) - start )) s, $(wc -l <"$clone.report.txt") report lines"

echo "--- the README's Python line"
python_line="$(grep -m1 "^    PYTHONPATH=build/release/python " "$clone/README.md" | sed 's/^    //')"
[[ -n "$python_line" ]] || fail "no Python line in the README"
echo "$python_line"
out="$(cd "$clone" && env -u PYTHONPATH VELMARIS_REGISTRY= bash -c "$python_line")"
[[ "$out" == "<velmaris.Method: "* ]] || fail "the README's Python line printed '$out'"

echo "--- pip install --no-build-isolation . into a fresh venv"
start=$(date +%s)
venv="$clone.venv"
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
(cd "$clone" && CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CCACHE_BASEDIR="$clone" \
   "$venv/bin/pip" install --no-build-isolation --no-index -q .)
# From elsewhere, so that nothing of the clone's folders is imported.
out="$(cd / && env -u PYTHONPATH VELMARIS_REGISTRY= "$venv/bin/python" -c "import velmaris; print(velmaris.Method())")"
echo "$out"
[[ "$out" == "<velmaris.Method: run time 1.0 min, "* ]] || fail "the venv's module printed '$out'"
where="$(cd / && "$venv/bin/python" -c "import velmaris; print(velmaris.__file__)")"
[[ "$where" == "$venv/"* ]] || fail "velmaris imported from $where, not the venv"
echo "pip install: $(( $(date +%s) - start )) s"

echo "--- python3 -m pip wheel"
(cd "$clone" && CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CCACHE_BASEDIR="$clone" \
   "$venv/bin/python" -m pip wheel --no-build-isolation --no-index --no-deps -q -w "$clone.dist" .)
wheel="$(echo "$clone.dist"/velmaris-*.whl)"
[[ -f "$wheel" ]] || fail "no wheel"
echo "$(basename "$wheel")"
rm -rf "$venv" "$clone.dist" "$clone.report.txt"
echo "fresh clone: all passed"
