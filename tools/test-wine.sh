#!/usr/bin/env bash
# The Windows part of the tests: the cross build of the whole program with
# mingw-w64 (warnings as errors) and its packages (the workflow preset wine),
# then, side by side, every test of it under Wine in five lanes
# (tests/windows/wine-lane.sh: a fresh prefix, a display of its own and COM
# ports on simulated instruments) and the packages' own tests: the zip, the
# installer and the MSI installed, started, ended and removed in fresh
# prefixes, their signatures, the import check and a build with nothing but
# CMake and the compiler. Without Wine and mingw-w64 it stops at the start
# with the line that installs them (tools/install-deps.sh).
#
#   RANVEL_WINE_LANES="win7-ru-96 win10-en-192"   runs only the lanes named
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh

tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${UI_PACKAGES[@]}" \
  "${WINE_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

# Windows 7 and 10, Russian (code page 1251) and Western (1252), at 96 DPI
# and at 125 %, 150 % and 200 %, the scales most laptops ship with.
lanes=(${RANVEL_WINE_LANES:-win7-ru-96 win10-en-96 win7-en-120 win10-ru-144 win10-en-192})
build=$root/build/win-cross
jobs=${RANVEL_JOBS:-$(nproc)}
# Each lane and the packages' tests share the machine; a lane's window tests
# run one at a time.
lane_jobs=$(((2 * jobs + ${#lanes[@]}) / (${#lanes[@]} + 1)))
((lane_jobs >= 2)) || lane_jobs=2

echo "== build: the simulator for the COM ports (build/test, as the werror part builds it)"
[[ -f build/test/build.ninja ]] || cmake --preset werror >build/test.configure.log 2>&1 ||
  { cat build/test.configure.log >&2; exit 1; }
cmake --build --preset werror --target ranvel-sim
sim=$root/build/test/simulator/ranvel-sim

echo "== build: Windows (mingw-w64 cross build, warnings as errors) and its packages"
cmake --workflow --preset wine

echo "== tests: under Wine in ${#lanes[@]} lanes and the Windows packages, side by side"
# Each lane's and the packages' output and CTest record, in LANE.log and
# LANE.run/ctest; nothing of an earlier run is left to be read as this one's.
logs=$build/wine
mkdir -p "$logs"
rm -rf "$logs"/*.run "$logs"/*.log
declare -A name_of=()
for lane in "${lanes[@]}"; do
  RANVEL_JOBS=$lane_jobs tests/windows/wine-lane.sh "$build" "$sim" "$lane" >"$logs/$lane.log" 2>&1 &
  name_of[$!]=$lane
done
mkdir -p "$logs/packages.run/ctest"
echo "subdirs(\"$build/tests/packaging/windows\")" >"$logs/packages.run/ctest/CTestTestfile.cmake"
ctest --test-dir "$logs/packages.run/ctest" -L '^windows-packages$' -j "$jobs" --output-on-failure \
  >"$logs/packages.log" 2>&1 &
name_of[$!]=packages

# Each as it ends: its CTest verdict, and all it said when it failed.
failed=()
while ((${#name_of[@]})); do
  rc=0
  wait -n -p pid "${!name_of[@]}" || rc=$?
  name=${name_of[$pid]}
  unset "name_of[$pid]"
  if ((rc == 0)); then
    echo "== $name passed: $(grep -m1 'tests passed' "$logs/$name.log")"
  else
    echo "== $name FAILED (its log: $logs/$name.log):"
    cat "$logs/$name.log"
    failed+=("$name")
  fi
done
((${#failed[@]} == 0)) || { echo "FAILED under Wine: ${failed[*]}"; exit 1; }
