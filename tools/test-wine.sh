#!/usr/bin/env bash
# The Windows part of the tests: the cross build of the whole program with
# mingw-w64 (warnings as errors) and its packages, then every test of it
# under Wine in four lanes, Windows 7 and Windows 10 each at 96 and 192 DPI
# (tests/windows/wine-lane.sh: a fresh prefix and COM ports on simulated
# instruments), and the packages' own tests: the zip, the installer and the
# MSI installed, started, ended and removed in fresh prefixes, their
# signatures, the import check and a build with nothing but CMake and the
# compiler. Without Wine and mingw-w64 it stops at the start with the line
# that installs them (tools/install-deps.sh).
#
#   RANVEL_WINE_LANES="win7-96 win10-192"   runs only the lanes named
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh

tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINE_PACKAGES[@]}" \
  "${WINDOWS_PACKAGES[@]}"

jobs=${RANVEL_JOBS:-$(nproc)}
build=$root/build/win-cross
sim_build=$root/build/wine-lines
lanes=(${RANVEL_WINE_LANES:-win7-96 win7-192 win10-96 win10-192})

echo "== build: the simulator for the COM ports"
cmake -S . -B "$sim_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANVEL_BUILD_UI=OFF \
  -DRANVEL_BUILD_TESTS=OFF
cmake --build "$sim_build" -j "$jobs" --target ranvel-sim
sim=$sim_build/tools/ranvel-sim

echo "== build: Windows (mingw-w64 cross build, warnings as errors) and its packages"
# The workflow preset "wine": configure, build and pack.
cmake --preset windows
cmake --build --preset windows -j "$jobs"
cpack --preset windows >"$build/cpack.log" || { cat "$build/cpack.log" >&2; exit 1; }

log=$build/ctest.log
: >"$log"
for lane in "${lanes[@]}"; do
  echo "== tests: under Wine, lane $lane"
  tests/windows/wine-lane.sh "$build" "$sim" "$lane" | tee -a "$log"
done
echo "== tests: the Windows packages"
ctest --test-dir "$build" -L '^windows-packages$' -j "$jobs" --output-on-failure | tee -a "$log"
if grep -q '(Skipped)$' "$log"; then
  echo "(Tests listed as Skipped check what Wine does otherwise than Windows; they run on Windows.)"
fi
