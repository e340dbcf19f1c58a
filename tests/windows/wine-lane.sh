#!/usr/bin/env bash
# One lane of the Windows tests: every test of the cross build labelled wine,
# under Wine, in a fresh prefix set to one Windows version and one screen
# DPI, on a virtual X display of a size that goes with that DPI (1920x1080
# at 96, 3840x2160 at 192, as a 200 % screen is), with five COM ports that
# Wine maps to simulated instruments
# (ranvel-sim on pseudo-terminals):
#   COM37 a frame every 100 ms, COM38 silent,   (the Win32 backend's tests;
#   COM39 every byte value, 4 times a second     what reaches COM37's
#                                                instrument is logged)
#   COM41 a frame every 500 ms, COM42 silent   (the operator's session; these
#                                               fail should anything write to them)
# Usage: wine-lane.sh BUILD_DIR SIMULATOR LANE [CTEST_ARGS...]
#   LANE: win7-96, win7-192, win10-96 or win10-192
set -euo pipefail
build=$(cd "$1" && pwd) simulator=$(realpath "$2") lane=$3
shift 3
fail() { echo "FAIL ($lane): $*" >&2; exit 1; }
[[ $lane =~ ^(win7|win10)-(96|192)$ ]] || fail "no lane named $lane"
version=${BASH_REMATCH[1]} dpi=${BASH_REMATCH[2]}
jobs=${RANVEL_JOBS:-$(nproc)}
frame='Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n'
# Every byte value once, in order, for the contract's row on unchanged bytes.
every_byte=$(printf '\\x%02x' $(seq 0 255))

export RANVEL_WINE_BUILD=$build RANVEL_WINE_LANE=$lane
unset WINEPREFIX DISPLAY WAYLAND_DISPLAY
command -v Xvfb >/dev/null || fail "Xvfb is missing (tools/packages.sh, WINDOWS_PACKAGES)"
source "$(dirname "$0")/../../cmake/wine-run.sh"

run=$build/wine/$lane.run
sims=()
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A fresh prefix each time: nothing of an earlier run counts.
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX" "$run"
mkdir -p "$run/lines"
chmod 700 "$run/lines"
# A display of this lane's own: Xvfb picks a free number and tells it.
case $dpi in
  96) screen=1920x1080 ;;
  192) screen=3840x2160 ;;
esac
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$run/display" >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [[ -s $run/display ]] && break
  sleep 0.1
done
[[ -s $run/display ]] || { cat "$run/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$(cat "$run/display")

# Without the 32-bit Wine (wine32:i386), which these 64-bit tests do not
# need, wineboot reports that it could not open syswow64\rundll32.exe; its
# messages go to a log of their own.
wineboot -i >"$run/wineboot.log" 2>&1 || { cat "$run/wineboot.log" >&2; fail "wineboot could not make $WINEPREFIX"; }

wine winecfg -v "$version"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null

# start_line PORT ARGS...: the simulator on a pseudo-terminal, offered as
# the link lines/PORT, which Wine's port table names; it ends with this script.
start_line() {
  local port=$1 log=$run/$1.log
  shift
  "$simulator" --runtime-dir "$run/lines" --name "$port" --exit-with-parent "$@" >"$log" 2>&1 &
  sims+=($!)
  wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /d "$run/lines/$port" /f >/dev/null
}
start_line COM37 --rate 10 --whole --text "$frame" --input-log "$run/COM37.input"
start_line COM38 --silence
start_line COM39 --rate 4 --whole --text "$every_byte"
start_line COM41 --rate 2 --text "$frame" --fail-on-input
start_line COM42 --silence --fail-on-input
for port in COM37 COM38 COM39 COM41 COM42; do
  for _ in $(seq 300); do
    [[ -L $run/lines/$port ]] && break
    sleep 0.1
  done
  [[ -L $run/lines/$port ]] || { cat "$run/$port.log" >&2; fail "the simulator on $port did not start"; }
done

# Wine reads the port table and the settings when its server starts: one
# server for the whole lane, else each test would start its own.
wineserver -k
wineserver -w
wineserver -p
wine cmd /c exit
for port in COM37 COM38 COM39 COM41 COM42; do
  [[ -L $WINEPREFIX/dosdevices/${port,,} ]] || fail "Wine did not map $port to the simulator"
done
# The prefix is what the lane says.
case $version in
  win7) want='Windows 6.1.7601' ;;
  win10) want='Windows 10.0' ;;
esac
[[ $(wine cmd /c ver) == *"$want"* ]] || fail "the prefix does not report $want: $(wine cmd /c ver)"
wine reg query 'HKCU\Control Panel\Desktop' /v LogPixels | grep -qi "0x$(printf '%x' "$dpi")\b" ||
  fail "the prefix's LogPixels is not $dpi"

echo "== lane $lane: Windows ${version#win}, $dpi DPI, prefix $WINEPREFIX"
export RANVEL_TEST_FRAMES_PORT=COM37 RANVEL_TEST_SILENT_PORT=COM38 RANVEL_TEST_BYTES_PORT=COM39
export RANVEL_TEST_FRAMES_INPUT=Z:$run/COM37.input
export RANVEL_E2E_FRAMES_PORT=COM41 RANVEL_E2E_SILENT_PORT=COM42
export RANVEL_WINE_DPI=$dpi RANVEL_WINE_VERSION=$version
ctest --test-dir "$build" -L '^wine$' -j "$jobs" --output-on-failure "$@"

# A simulator that ended early was written to, or failed.
for pid in "${sims[@]}"; do
  kill -0 "$pid" 2>/dev/null || fail "a simulator ended during the tests: $(cat "$run"/COM*.log)"
done
