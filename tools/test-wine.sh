#!/usr/bin/env bash
# The Windows part of the tests: cross-builds the logic, the Win32 backend
# and their tests with mingw-w64 and runs them under Wine (headless), with
# two real serial lines, each a simulated instrument (ranvel-sim) on a
# pseudo-terminal, one sending a frame every 100 ms, one silent, mapped to
# COM37 and COM38 in a Wine prefix of the build's own. Then the whole
# Windows program against Qt for Windows (tools/build-windows.sh, which
# builds Qt on the first run), its window tests, an operator's session and
# its packages under Wine (tests/windows/). Without Wine and mingw-w64 it
# stops at the start with the line that installs them
# (tools/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh

tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINE_PACKAGES[@]}"

jobs=$(nproc)
build=$root/build/win-cross
lines_build=$root/build/wine-lines
frames_port=COM37
silent_port=COM38
bytes_port=COM39
# What the frames line sends; the Win32 tests expect it (kLineFrame).
frame='Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n'
# Every byte value once, in order, for the contract's row on unchanged bytes.
every_byte=$(printf '\\x%02x' $(seq 0 255))

echo "== build: the simulator for the test lines"
cmake -S . -B "$lines_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANVEL_BUILD_UI=OFF \
  -DRANVEL_BUILD_TESTS=OFF
cmake --build "$lines_build" -j "$jobs" --target ranvel-sim
sim=$lines_build/tools/ranvel-sim

echo "== build: Windows (mingw-w64 cross build, warnings as errors)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANVEL_BUILD_UI=OFF -DRANVEL_WERROR=ON
cmake --build "$build" -j "$jobs"

echo "== tests: Windows build under Wine"
# The same prefix and settings as the build's emulator uses (the toolchain).
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

lines=$build/test-lines
line_pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${line_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# A server left over from an earlier run holds the old port table.
wineserver -k 2>/dev/null || true

# Each line is offered as a link NAME -> its pseudo-terminal in a folder of
# this build's own; the simulators end with this script.
rm -rf "$lines"
start_line() {
  local name=$1
  shift
  "$sim" --runtime-dir "$lines" --name "$name" --exit-with-parent "$@" >"$lines.$name.log" 2>&1
}
start_line frames --rate 10 --whole --text "$frame" --input-log "$lines.frames.input" &
line_pids+=($!)
start_line silent --silence &
line_pids+=($!)
start_line bytes --rate 4 --whole --text "$every_byte" &
line_pids+=($!)
for name in frames silent bytes; do
  for _ in $(seq 100); do
    [[ -L "$lines/$name" ]] && break
    sleep 0.1
  done
  if [[ ! -L "$lines/$name" ]]; then
    echo "the test line $name did not come up:" >&2
    cat "$lines.$name.log" >&2
    exit 1
  fi
done

# Wine makes its prefix on first use. Without the 32-bit Wine (wine32:i386),
# which these 64-bit tests do not need, it then reports that it could not
# open syswow64\rundll32.exe (c0000135); that goes to a log of its own.
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "Making the Wine prefix once (Wine's messages: $build/wineboot.log)"
  wineboot --init >"$build/wineboot.log" 2>&1
fi

# Wine's own COM names follow the host's serial devices, so the test lines
# get fixed numbers of their own, read by Wine when it starts.
ports='HKLM\Software\Wine\Ports'
wine reg add "$ports" /v "$frames_port" /d "$lines/frames" /f >/dev/null
wine reg add "$ports" /v "$silent_port" /d "$lines/silent" /f >/dev/null
wine reg add "$ports" /v "$bytes_port" /d "$lines/bytes" /f >/dev/null
wineserver -k
wineserver -w
# One server for the whole run: each test would otherwise start its own.
wineserver -p
wine cmd /c exit
for port in "$frames_port" "$silent_port" "$bytes_port"; do
  link=$WINEPREFIX/dosdevices/${port,,}
  if [[ ! -L "$link" ]]; then
    echo "Wine did not map $port to the test line ($link is missing)" >&2
    exit 1
  fi
done

export RANVEL_TEST_FRAMES_PORT=$frames_port
export RANVEL_TEST_SILENT_PORT=$silent_port
export RANVEL_TEST_BYTES_PORT=$bytes_port
export RANVEL_TEST_FRAMES_INPUT=Z:$lines.frames.input
ctest --test-dir "$build" -j "$jobs" --output-on-failure | tee "$build/ctest.log"
if grep -q '(Skipped)$' "$build/ctest.log"; then
  echo "(Tests listed as Skipped check what Wine does otherwise than Windows; they run on Windows.)"
fi

# The whole Windows program: Qt for Windows (built on the first run, then
# cached), the program and its packages, its window tests, the operator's
# session on simulated COM ports, and the packages installed and removed.
echo "== build: Windows program and packages (tools/build-windows.sh)"
tools/build-windows.sh
windows=$root/build/windows
cmake --build "$windows/build" -j "$jobs"
echo "== tests: Windows program under Wine"
tests/windows/wine-tests.sh "$windows/build" "$sim"
echo "== tests: Windows packages under Wine"
tests/windows/packages.sh "$windows" "$(sed -n 's/^project(Ranvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
