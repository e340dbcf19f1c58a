#!/usr/bin/env bash
# One lane of the Windows tests: every test of the cross build labelled wine,
# under Wine, in a fresh prefix set to one Windows version, one system locale
# and one screen DPI, with Wine's own faces (Debian's fonts-wine: "MS Sans
# Serif" as a bitmap face in one version per code page, as Windows has it),
# on a virtual X display of this lane's own, of a size that goes with the DPI
# (1920x1080 at 96, scaled with the DPI: 3840x2160 at 192, as a 200 % screen
# is), with five COM ports that Wine maps to simulated instruments
# (ranvel-sim on pseudo-terminals):
#   COM37 a frame every 100 ms, COM38 silent,   (the Win32 backend's tests;
#   COM39 every byte value, 4 times a second     what reaches COM37's
#                                                instrument is logged)
#   COM41 a frame every 500 ms, COM42 silent   (the operator's session; these
#                                               fail should anything write to them)
# Lanes run side by side: each has its own display, prefix, simulators and
# CTest record (LANE.ctest/Testing in the lane's folder). The summary of
# CTest's run is the last of the output; the whole record is LastTest.log.
# Usage: wine-lane.sh BUILD_DIR SIMULATOR LANE [CTEST_ARGS...]
#   LANE: VERSION-LOCALE-DPI, VERSION win7 or win10, LOCALE ru (Russian,
#   code page 1251) or en (Western, en_US, 1252), DPI 96, 120, 144 or 192
set -euo pipefail
build=$(cd "$1" && pwd) simulator=$(realpath "$2") lane=$3
shift 3
fail() { echo "FAIL ($lane): $*" >&2; exit 1; }
[[ $lane =~ ^(win7|win10)-(ru|en)-(96|120|144|192)$ ]] || fail "no lane named $lane"
version=${BASH_REMATCH[1]} locale=${BASH_REMATCH[2]} dpi=${BASH_REMATCH[3]}
jobs=${RANVEL_JOBS:-$(nproc)}
frame='Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n'
# Every byte value once, in order, for the contract's row on unchanged bytes.
every_byte=$(printf '\\x%02x' $(seq 0 255))
source "$(dirname "$0")/../../tools/lib.sh"

# The code page each locale gives, and the file of "MS Sans Serif" that
# Wine's own faces hold for it: sserife*.fon for small fonts (96 DPI),
# sseriff*.fon for large ones, with an r for the Cyrillic version.
case $locale in
  ru) host=ru_RU.UTF-8 codepage=1251 cyrillic=r ;;
  en) host=en_US.UTF-8 codepage=1252 cyrillic= ;;
esac
((dpi == 96)) && face=sserife$cyrillic.fon || face=sseriff$cyrillic.fon

export RANVEL_WINE_BUILD=$build RANVEL_WINE_LANE=$lane
unset WINEPREFIX DISPLAY WAYLAND_DISPLAY
run=$build/wine/$lane.run
sims=()
XVFB_PID=
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

host_locale "$build/wine/locales" "$host"
rm -rf "$run"
mkdir -p "$run/lines"
chmod 700 "$run/lines"
start_display "$run" "$((1920 * dpi / 96))x$((1080 * dpi / 96))" || fail "Xvfb did not start"
fresh_prefix "$build/wine/$lane" || fail "no prefix"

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
# The prefix is what the lane says: version, DPI, code page and faces.
case $version in
  win7) want='Windows 6.1.7601' ;;
  win10) want='Windows 10.0' ;;
esac
[[ $(wine cmd /c ver) == *"$want"* ]] || fail "the prefix does not report $want: $(wine cmd /c ver)"
value() { wine reg query "$1" /v "$2" | tr -d '\r' | awk -v v="$2" '$1 == v { print $3 }'; }
[[ $(value 'HKCU\Control Panel\Desktop' LogPixels) == "0x$(printf '%x' "$dpi")" ]] ||
  fail "the prefix's LogPixels is not $dpi"
acp=$(value 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' ACP)
[[ $acp == "$codepage" ]] || fail "the prefix's code page is $acp, not $codepage (LANG=$host)"
fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
sans=$(wine reg query "$fonts" /v 'MS Sans Serif' | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[[ ${sans,,} == "$face" ]] ||
  fail "\"MS Sans Serif\" is \"$sans\", not Wine's own $face (Debian package fonts-wine)"

# One desktop for the whole lane (tests/windows/DesktopHold.cpp).
wine "$build/tests/windows/wine_desktop_hold.exe" >"$run/desktop-hold.log" 2>&1 &
for _ in $(seq 600); do
  grep -q '^holding' "$run/desktop-hold.log" && break
  sleep 0.1
done
grep -q '^holding' "$run/desktop-hold.log" || fail "no desktop: $(cat "$run/desktop-hold.log")"

echo "== lane $lane: Windows ${version#win}, code page $codepage, $dpi DPI, prefix $WINEPREFIX"
export RANVEL_TEST_FRAMES_PORT=COM37 RANVEL_TEST_SILENT_PORT=COM38 RANVEL_TEST_BYTES_PORT=COM39
export RANVEL_TEST_FRAMES_INPUT=Z:$run/COM37.input
export RANVEL_E2E_FRAMES_PORT=COM41 RANVEL_E2E_SILENT_PORT=COM42
export RANVEL_WINE_DPI=$dpi RANVEL_WINE_VERSION=$version
# The lane's own CTest record, beside the other lanes': a test folder of its
# own whose one entry is the build.
tests=$run/ctest
mkdir -p "$tests"
echo "subdirs(\"$build\")" >"$tests/CTestTestfile.cmake"
# The tests' lists are made under Wine when a test program changed, by
# whichever lane comes first; the others wait for them.
flock "$build/wine/discovery.lock" ctest --test-dir "$tests" -N -L '^wine$' >/dev/null
ctest --test-dir "$tests" -L '^wine$' -j "$jobs" --output-on-failure "$@"

# A simulator that ended early was written to, or failed.
for pid in "${sims[@]}"; do
  kill -0 "$pid" 2>/dev/null || fail "a simulator ended during the tests: $(cat "$run"/COM*.log)"
done
# The prefix (some 700 MB) has served; one of a failed lane stays to be looked at.
wineserver -k
rm -rf "$WINEPREFIX"
