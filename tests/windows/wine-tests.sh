#!/usr/bin/env bash
# The Windows program's tests under Wine, headless, in the Windows build's
# own Wine prefix: the window tests (offscreen), and the operator's session
# on two COM ports that Wine maps to pseudo-terminals of the simulated
# instrument, one sending frames, one silent.
# Usage: wine-tests.sh BUILD_DIR SIMULATOR
set -euo pipefail
build=$(cd "$1" && pwd) simulator=$(realpath "$2")
jobs=${RANVEL_JOBS:-$(nproc)}
fail() { echo "FAIL: $*" >&2; exit 1; }

frames_port=COM41
silent_port=COM42
frame='Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n'

# The same prefix as the build's emulator uses (the toolchain file).
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# No Gecko or Mono installers, and no menu entries on the host's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

run=$(mktemp -d "${TMPDIR:-/tmp}/ranvel-wine.XXXXXX")
sims=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$run"
}
trap cleanup EXIT

# A server left over from an earlier run holds the old settings.
wineserver -k 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || fail "wineboot could not prepare $WINEPREFIX"

# start_sim PORT ARGS...: the simulator on a pseudo-terminal of its own,
# named PORT in Wine's port table.
start_sim() {
  local port=$1 log=$run/$1.log
  shift
  "$simulator" --name "$port" --runtime-dir "$run/names" --fail-on-input --exit-with-parent \
    "$@" >"$log" 2>&1 &
  sims+=($!)
  local line=
  for _ in $(seq 300); do
    line=$(head -n1 "$log")
    [[ -n $line ]] && break
    sleep 0.1
  done
  local device=${line#* }
  [[ $line == "$port "/* && -c $device ]] || { cat "$log" >&2; fail "the simulator on $port did not start"; }
  wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /d "$device" /f >/dev/null
}
mkdir -m 700 "$run/names"
start_sim "$frames_port" --text "$frame" --rate 2
start_sim "$silent_port" --silence

# Settings of the tests' environment that a Windows program reads from the
# registry, since Wine passes no QT_ variables on: the report of Qt Test on
# standard output (not the debugger's channel, there being no console), and
# fonts for the offscreen platform, which has no system fonts to ask.
env_key='HKCU\Environment'
# No display: Wine's null graphics driver, with which windows are made as
# with a real one (without any driver their making fails now and then, and
# Qt's event dispatcher then runs without its timers).
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
wine reg add "$env_key" /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null
wine reg add "$env_key" /v QT_QPA_FONTDIR /d 'Z:\usr\share\fonts\truetype\liberation' /f >/dev/null
# Wine reads both tables when it starts: one server for the whole run.
wineserver -k
wineserver -w
wineserver -p
wine cmd /c exit
for port in "$frames_port" "$silent_port"; do
  [[ -L $WINEPREFIX/dosdevices/${port,,} ]] || fail "Wine did not map $port to the simulator"
done

export RANVEL_E2E_FRAMES_PORT=$frames_port
export RANVEL_E2E_SILENT_PORT=$silent_port
ctest --test-dir "$build" -R '^(ui_|windows_)' -j "$jobs" --output-on-failure ${RANVEL_CTEST_ARGS:-}

# A simulator that ended early was written to, or failed.
for pid in "${sims[@]}"; do
  kill -0 "$pid" 2>/dev/null || fail "a simulator ended during the tests: $(cat "$run"/*.log)"
done
echo "Windows program under Wine: fine"
