#!/usr/bin/env bash
# The Windows build: the DLLs, lcmethod.exe and every test program cross-built
# with MinGW-w64, then the whole suite run under Wine in a fresh prefix, and
# method files carried between the Linux and the Windows build, and the .zip
# of the Windows build (cpack -G ZIP) unpacked and run.
set -euo pipefail
cd "$VELMARIS_ROOT"
jobs="${VELMARIS_JOBS:-$(nproc)}"
# The Linux build of stage 10 supplies the Linux side of the file exchange.
build="${VELMARIS_WIN_BUILD:-$VELMARIS_ROOT/build/win}"
linux_build="${VELMARIS_LINUX_BUILD:-$VELMARIS_ROOT/build/release}"
stage_start=$(date +%s)

wine_bin="$(command -v wine64 || true)"
[[ -z "$wine_bin" && -x /usr/lib/wine/wine64 ]] && wine_bin=/usr/lib/wine/wine64
wineserver_bin="$(command -v wineserver || true)"
[[ -z "$wineserver_bin" && -x /usr/lib/wine/wineserver ]] && wineserver_bin=/usr/lib/wine/wineserver
if [[ -z "$wine_bin" || -z "$wineserver_bin" ]]; then
  echo "windows: wine64 not found (Debian package wine64)" >&2
  exit 1
fi

echo "--- cross build ($build)"
cmake -S . -B "$build" -G Ninja -DVELMARIS_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$VELMARIS_ROOT/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIS_BUILD_BENCH=OFF \
  -DVELMARIS_WINE="$wine_bin" >/dev/null
cmake --build "$build" -j "$jobs"
build_done=$(date +%s)

# A prefix of our own: nothing from the user's ~/.wine, nothing left behind.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/velmaris-wine.XXXXXX")"
export WINEPREFIX="$scratch/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer on first start, no window.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver_bin" -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "--- wine prefix ($WINEPREFIX)"
# One wineserver for the whole run, started before the prefix is made, so
# that the services wineboot starts stay up: every test then starts in a
# fraction of a second, and no test's output pipe is inherited by a service
# started on its behalf (ctest would wait on it until the timeout).
mkdir -p "$WINEPREFIX"
"$wineserver_bin" -p
timeout 300 "$wine_bin" wineboot --init </dev/null >"$scratch/wineboot.log" 2>&1 || {
  cat "$scratch/wineboot.log" >&2
  echo "windows: wineboot failed" >&2
  exit 1
}
prefix_done=$(date +%s)

failures=()
second_runs=""
echo "--- ctest under wine"
if ! ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600; then
  # Wine itself fails now and then (a process that never starts, a wineserver
  # that answers late) where Windows would not. A test that failed is run once
  # more, alone; one that fails again is a failure, one that passes is named
  # in the summary so that a fault of ours that comes and goes is still seen.
  # The Linux stages run every test once.
  failed_list="$build/Testing/Temporary/LastTestsFailed.log"
  [[ -f "$failed_list" ]] && second_runs="$(cut -d: -f2- "$failed_list" | tr '\n' ' ')"
  echo "--- ctest under wine: the failed tests once more ($second_runs)"
  if ! ctest --test-dir "$build" --output-on-failure --rerun-failed --timeout 600; then
    failures+=("ctest")
  fi
fi
tests_done=$(date +%s)

echo "--- method files between Linux and Windows"
if [[ ! -f "$linux_build/build.ninja" ]]; then
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMARIS_WERROR=ON >/dev/null
fi
cmake --build "$linux_build" -j "$jobs" --target method_file_probe
linux_probe="$(find "$linux_build/tests" -name method_file_probe -type f -perm -u+x | head -1)"
win_probe="$(find "$build" -name method_file_probe.exe -type f | head -1)"
files="$scratch/files"
mkdir -p "$files"
# Wine's drive Z: is the Unix root.
winpath() { local path="$1"; echo "Z:${path//\//\\}"; }
cross() {
  local what="$1"
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures+=("$what")
  fi
}
if [[ -z "$linux_probe" || -z "$win_probe" ]]; then
  echo "FAILED: method_file_probe not built (linux: '${linux_probe}', windows: '${win_probe}')"
  failures+=("method_file_probe")
else
  cross "Linux save" "$linux_probe" save "$files/linux.vmm"
  cross "Windows save" "$wine_bin" "$win_probe" save "$(winpath "$files/windows.vmm")"
  cross "Linux file loads in Windows and compares equal" \
    "$wine_bin" "$win_probe" check "$(winpath "$files/linux.vmm")"
  cross "Windows file loads in Linux and compares equal" \
    "$linux_probe" check "$files/windows.vmm"
  cross "Linux and Windows files byte-identical" \
    cmp "$files/linux.vmm" "$files/windows.vmm"
fi

echo "--- the .zip a Windows lab unpacks"
rm -f "$build"/velmaris-*-win64.zip
if (cd "$build" && cpack -G ZIP >/dev/null); then
  zip_file="$(echo "$build"/velmaris-*-win64.zip)"
  listing="$(unzip -Z1 "$zip_file")"
  for member in bin/lcmethod.exe bin/velmaris_host.dll bin/velmaris_method.dll \
                lib/libvelmaris_host.dll.a lib/libvelmaris_method.dll.a \
                include/velmaris/velmaris.h lib/cmake/velmaris/velmarisConfig.cmake; do
    if grep -qx "velmaris-[0-9.]*-win64/$member" <<<"$listing"; then
      echo "ok: $member in $(basename "$zip_file")"
    else
      echo "FAILED: $member not in $(basename "$zip_file")"
      failures+=("zip")
    fi
  done
  # Unpacked anywhere, the program runs with the DLLs beside it.
  unzip -q "$zip_file" -d "$scratch/unzipped"
  cross "lcmethod.exe from the .zip prints a report" \
    bash -c '"$1" "$2" demo | grep -q "^Tavik Autosampler Initial Conditions"' _ \
    "$wine_bin" "$(echo "$scratch"/unzipped/velmaris-*-win64/bin/lcmethod.exe)"
else
  echo "FAILED: cpack -G ZIP"
  failures+=("zip")
fi
done_at=$(date +%s)

echo "--- windows summary"
echo "build $((build_done - stage_start)) s, prefix $((prefix_done - build_done)) s," \
     "tests $((tests_done - prefix_done)) s, files $((done_at - tests_done)) s," \
     "total $((done_at - stage_start)) s"
if [[ -n "$second_runs" && ! " ${failures[*]} " =~ " ctest " ]]; then
  echo "windows: passed only when run a second time: $second_runs"
fi
if ((${#failures[@]})); then
  echo "windows: FAILED: ${failures[*]}"
  exit 1
fi
echo "windows: all passed"
