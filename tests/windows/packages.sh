#!/usr/bin/env bash
# The Windows packages as users take them, each in a fresh Wine prefix on a
# virtual X display: the zip unpacked, the installer run silently; the
# program started from there shows its main window and ends with 0 on Off;
# the uninstaller then removes the program, its Start-menu entry and its
# registry key, and the program has left no settings of its own.
# Usage: packages.sh PACKAGE_DIR VERSION
set -euo pipefail
out=$(cd "$1" && pwd) version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
# xdotool matches the Cyrillic window title only in a UTF-8 locale, which a
# system without a configured locale (a fresh one, a container) lacks.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8

name=Ranvel-$version-win64
zip=$out/$name.zip
setup=$out/$name-setup.exe
[[ -f $zip ]] || fail "no $zip"
[[ -f $setup ]] || fail "no $setup"
title="Микротесламетр Ranvel V1.0"
menu_entry="Микротесламетр Ranvel"

work=$(mktemp -d "${TMPDIR:-/tmp}/ranvel-packages.XXXXXX")
xvfb_pid=
cleanup() {
  [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of this run's own: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$(cat "$work/display")

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

fresh_prefix() {
  [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
  export WINEPREFIX=$work/$1
  wineboot -i >/dev/null 2>&1 || fail "wineboot could not prepare $WINEPREFIX"
}

# start_and_end EXE: starts the program, waits for its main window, presses
# Off in it and checks the exit code.
start_and_end() {
  local exe=$1 window=
  wine "$exe" >"$work/program.log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n1) && [[ -n $window ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n $window ]] || { cat "$work/program.log" >&2; fail "no window \"$title\" from $exe"; }
  local geometry
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [[ $geometry == 252x183 ]] || fail "the main window is $geometry, not 252x183"
  # Off (Выкл), in the window's lower right corner; once more should a
  # click come before the program takes input.
  local tick
  for tick in $(seq 0 600); do
    kill -0 "$pid" 2>/dev/null || break
    if ((tick % 50 == 0)); then xdotool mousemove --window "$window" 204 164 click 1 2>/dev/null || true; fi
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$exe did not end within a minute of Off"
  local code=0
  wait "$pid" || code=$?
  [[ $code == 0 ]] || { cat "$work/program.log" >&2; fail "$exe ended with $code after Off"; }
  echo "$exe: window shown, Off ended it with 0"
}

# No settings of its own: nothing of Ranvel in the registry but what the
# installer wrote.
no_settings_left() {
  wineserver -w
  ! grep -qai ranvel "$WINEPREFIX/user.reg" || fail "the program left settings in the registry"
}

echo "== zip"
fresh_prefix zip
unzip -q "$zip" -d "$WINEPREFIX/drive_c"
start_and_end "C:\\$name\\Ranvel.exe"
no_settings_left
rm -rf "${WINEPREFIX:?}/drive_c/$name"

echo "== installer"
fresh_prefix setup
program_files=$WINEPREFIX/drive_c/Program\ Files/Ranvel
start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ranvel'
wine "$setup" /S || fail "the silent install ended with $?"
wineserver -w
[[ -f $program_files/Ranvel.exe ]] || fail "nothing installed in $program_files"
[[ -f $program_files/platforms/qwindows.dll ]] || fail "the platform plugin is not installed"
[[ -f $start_menu/$menu_entry.lnk ]] || fail "no Start-menu entry \"$menu_entry\""
grep -qaF 'C:\Program Files\Ranvel\Ranvel.exe' "$start_menu/$menu_entry.lnk" ||
  fail "the Start-menu entry does not start C:\Program Files\Ranvel\Ranvel.exe"
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
  fail "the uninstaller is not registered"
start_and_end "C:\\Program Files\\Ranvel\\Ranvel.exe"
no_settings_left

wine "C:\\Program Files\\Ranvel\\Uninstall.exe" /S || fail "the silent uninstall ended with $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
wineserver -w
[[ ! -e $program_files ]] || fail "left after uninstalling: $(find "$program_files")"
[[ ! -e $start_menu/$menu_entry.lnk ]] || fail "the Start-menu entry is left"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall key is left"
! grep -qai ranvel "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" ||
  fail "registry entries of Ranvel are left"
echo "Windows packages: fine"
