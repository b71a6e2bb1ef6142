#!/usr/bin/env bash
# The Debian package as a lab installs it: `cpack -G DEB` of the release
# build, installed for real with dpkg -i, used (lcmethod demo and its man
# page, python3 -c 'import velmaris', the README's host example built with
# find_package against /usr), then removed with dpkg -r, leaving none of its
# files, folders or compiled bytecode behind. Needs root, and a machine
# where no velmaris is installed already (it is never replaced).
set -euo pipefail
cd "$VELMARIS_ROOT"
build=build/release
if [[ "$(id -u)" -ne 0 ]]; then
  echo "debian package: dpkg -i needs root" >&2
  exit 1
fi
if dpkg-query -W -f='${db:Status-Abbrev}' velmaris 2>/dev/null | grep -q '^.i'; then
  echo "debian package: a velmaris package is installed already; not replaced" >&2
  exit 1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIS_WERROR=ON >/dev/null
cmake --build "$build" -j "$VELMARIS_JOBS"
rm -f "$build"/velmaris_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(echo "$build"/velmaris_*.deb)"
echo "--- $deb: $(stat -c %s "$deb") bytes"

# Every path the package holds, and which of them exist before (the
# folders it shares with the system, /usr/bin and the like).
mapfile -t paths < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#; s#/$##' | grep -v '^/$')
existing=()
for path in "${paths[@]}"; do
  if [[ -e "$path" ]]; then
    if [[ ! -d "$path" ]]; then
      echo "debian package: $path exists already, from something else; not replaced" >&2
      exit 1
    fi
    existing+=("$path")
  fi
done

scratch="$(mktemp -d)"
installed=0
cleanup() {
  if ((installed)); then dpkg -r velmaris >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "--- dpkg -i"
installed=1
dpkg -i "$deb"
cd "$scratch"
/usr/bin/lcmethod demo >demo.txt
grep -q '^Tavik Autosampler Initial Conditions' demo.txt
test -f /usr/share/man/man1/lcmethod.1
test -f /usr/share/bash-completion/completions/lcmethod
env -u PYTHONPATH -u VELMARIS_REGISTRY /usr/bin/python3 -c '
import velmaris
assert velmaris.__file__.startswith("/usr/lib/python3/dist-packages/velmaris/"), velmaris.__file__
print(velmaris.Method())'
/usr/bin/python3 -c 'import velmaris' # the line as a user types it
cmake -S "$VELMARIS_ROOT/examples/host" -B example -G Ninja >/dev/null
cmake --build example >/dev/null
/usr/bin/lcmethod new in.vmm
example/run_time in.vmm out.vmm >report.txt
grep -q 'Stop Time (mins)     12.5' report.txt
cd "$VELMARIS_ROOT"

echo "--- dpkg -r"
dpkg -r velmaris
installed=0
# Removed, dpkg keeps only the record that its postrm (ldconfig) may run
# again at a purge ("rc"): no file and no configuration file of it.
status="$(dpkg-query -W -f='${db:Status-Abbrev}' velmaris 2>/dev/null || true)"
if [[ -n "$status" && "$status" != "un "* && "$status" != "rc "* ]]; then
  echo "debian package: velmaris is still installed after dpkg -r: $status" >&2
  exit 1
fi
if [[ -n "$(dpkg-query -W -f='${Conffiles}' velmaris 2>/dev/null || true)" ]]; then
  echo "debian package: dpkg -r kept configuration files" >&2
  exit 1
fi
left=()
for path in "${paths[@]}"; do
  keep=0
  for shared in "${existing[@]}"; do [[ "$path" == "$shared" ]] && keep=1; done
  if ((!keep)) && [[ -e "$path" ]]; then left+=("$path"); fi
done
if ((${#left[@]})); then
  printf 'debian package: left behind by dpkg -r: %s\n' "${left[@]}" >&2
  exit 1
fi
# The record too, so that the machine is as it was.
dpkg -P velmaris >/dev/null
echo "debian package: installed, used and removed, nothing left behind"
