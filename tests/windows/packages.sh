#!/usr/bin/env bash
# The Windows packages as users take them, each in a fresh Wine prefix on a
# virtual X display: the zip unpacked, the installer run silently, the MSI
# installed with msiexec /qn; the program started from there shows its main
# window and ends with 0 on Off; the uninstaller (msiexec /x for the MSI)
# then removes the program, its Start-menu entry and its registry entries,
# and the program has left no settings of its own. The MSI also replaces an
# older version of itself.
# Usage: packages.sh PACKAGE_DIR VERSION
set -euo pipefail
out=$(cd "$1" && pwd) version=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
source "$source/tools/lib.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
# xdotool matches the Cyrillic window title only in a UTF-8 locale, which a
# system without a configured locale (a fresh one, a container) lacks.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8
for tool in xdotool unzip msiinfo wixl; do
  command -v $tool >/dev/null || fail "$tool is missing (tools/packages.sh, WINDOWS_PACKAGES)"
done

name=Ranvel-$version-win64
zip=$out/$name.zip
setup=$out/$name-setup.exe
msi=$out/$name.msi
for package in "$zip" "$setup" "$msi"; do
  [[ -f $package ]] || fail "no $package: make the packages first (cpack in $out)"
done
title="Микротесламетр Ranvel V1.0"
upgrade_code='{E6945DDB-AF09-4344-8730-375E26AEC21B}'

work=$(mktemp -d "${TMPDIR:-/tmp}/ranvel-packages.XXXXXX")
XVFB_PID=
cleanup() {
  [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
unset WINEPREFIX
start_display "$work" 1024x768 || fail "Xvfb did not start"

# start_and_end EXE: starts the program, waits for its main window, presses
# Off in it and checks the exit code.
start_and_end() {
  local exe=$1 window=
  wine "$exe" >"$work/program.log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) && [[ -n $window ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n $window ]] || { cat "$work/program.log" >&2; fail "no window \"$title\" from $exe"; }
  # The window may be found before it has its size and place.
  local geometry
  for _ in $(seq 100); do
    geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')
    [[ $geometry == 252x183 ]] && break
    sleep 0.1
  done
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
# Nothing of Ranvel anywhere in the prefix's registry or its drive C.
nothing_left() {
  wineserver -w
  ! grep -qai ranvel "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" ||
    fail "registry entries of Ranvel are left after $1: $(grep -ai ranvel "$WINEPREFIX"/*.reg | head)"
  local left
  left=$(find "$WINEPREFIX/drive_c" -iname '*ranvel*')
  [[ -z $left ]] || fail "left after $1: $left"
}

program_files=Program\ Files/Ranvel
all_menu=ProgramData/Microsoft/Windows/Start\ Menu/Programs

echo "== zip"
unzip -Z1 "$zip" | grep -v '/$' | sort >"$work/zip.list"
printf '%s\n' "$name/LICENSE.txt" "$name/Ranvel.exe" \
  "$name/licences/gcc-runtime.txt" "$name/licences/mingw-w64-runtime.txt" | sort >"$work/zip.want"
diff -u "$work/zip.want" "$work/zip.list" || fail "the zip holds other files than Ranvel.exe and the licence texts"
fresh_prefix "$work/zip" || fail "no prefix"
unzip -q "$zip" -d "$WINEPREFIX/drive_c"
start_and_end "C:\\$name\\Ranvel.exe"
no_settings_left
rm -rf "${WINEPREFIX:?}/drive_c/$name"
nothing_left "removing the unzipped folder"

echo "== installer"
fresh_prefix "$work/setup" || fail "no prefix"
c=$WINEPREFIX/drive_c
menu_folder="$c/$all_menu/Микротесламетр Ranvel"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ranvel'
wine "$setup" /S || fail "the silent install ended with $?"
wineserver -w
[[ -f $c/$program_files/Ranvel.exe ]] || fail "nothing installed in C:\\$program_files"
[[ -f "$menu_folder/Микротесламетр Ranvel.lnk" ]] || fail "no Start-menu entry in $menu_folder"
grep -qaF 'C:\Program Files\Ranvel\Ranvel.exe' "$menu_folder/Микротесламетр Ranvel.lnk" ||
  fail "the Start-menu entry does not start C:\Program Files\Ranvel\Ranvel.exe"
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
  fail "the uninstaller is not registered"
start_and_end "C:\\Program Files\\Ranvel\\Ranvel.exe"
no_settings_left
# A second run of the installer replaces the first installation.
wine "$setup" /S || fail "installing again ended with $?"
wineserver -w
[[ -f $c/$program_files/Ranvel.exe ]] || fail "installing again left no program"
wine "C:\\Program Files\\Ranvel\\Uninstall.exe" /S || fail "the silent uninstall ended with $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
wineserver -w
[[ ! -e $c/$program_files ]] || fail "left after uninstalling: $(find "$c/$program_files")"
[[ ! -e $menu_folder ]] || fail "the Start-menu folder is left"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall key is left"
nothing_left "uninstalling"

echo "== MSI"
# Per machine, the entry in the Start menu, and the upgrade code that every
# version shares, as the tables say.
property() { msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v p="$1" '$1 == p { print $2 }'; }
[[ $(property ALLUSERS) == 1 ]] || fail "the MSI does not install per machine (ALLUSERS)"
[[ $(property UpgradeCode) == "$upgrade_code" ]] || fail "the MSI's UpgradeCode is $(property UpgradeCode)"
msiinfo export "$msi" Shortcut | tr -d '\r' | awk -F'\t' '$2 == "ProgramMenuFolder" && $5 == "[INSTALLDIR]Ranvel.exe"' |
  grep -q . || fail "the MSI has no Start-menu entry for Ranvel.exe"
msiinfo export "$msi" Upgrade | tr -d '\r' | grep -q "^$upgrade_code" || fail "the MSI replaces no older version"

fresh_prefix "$work/msi" || fail "no prefix"
c=$WINEPREFIX/drive_c
# Wine's msi puts the entry in the user's Start menu even per machine
# (ALLUSERS=1), where Windows uses the one of all users.
entry() { find "$c/$all_menu" "$c/users" -name 'Ranvel.lnk' 2>/dev/null | head -n1; }
wine msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i ended with $?"
wineserver -w
[[ -f $c/$program_files/Ranvel.exe ]] || fail "the MSI installed nothing in C:\\$program_files"
[[ -n $(entry) ]] || fail "the MSI made no Start-menu entry"
grep -qaF 'C:\Program Files\Ranvel\Ranvel.exe' "$(entry)" ||
  fail "the MSI's Start-menu entry does not start C:\Program Files\Ranvel\Ranvel.exe"
start_and_end "C:\\Program Files\\Ranvel\\Ranvel.exe"
no_settings_left

# A newer version (the same files, a higher ProductVersion) replaces it: one
# product of the upgrade code afterwards, the newer one.
# Made as the build makes the MSI (packaging/windows/Msi.cmake).
newer=$work/newer
mkdir -p "$newer"
unzip -q "$zip" -d "$newer"
cmake -DCPACK_TEMPORARY_DIRECTORY="$newer/$name" -DCPACK_TOPLEVEL_DIRECTORY="$newer" \
  -DCPACK_PACKAGE_FILE_NAME=newer -DCPACK_PACKAGE_VERSION=99.0 -DCPACK_RANVEL_WIXL="$(command -v wixl)" \
  -DCPACK_RANVEL_WXS="$source/packaging/windows/Ranvel.wxs" -P "$source/packaging/windows/Msi.cmake" ||
  fail "wixl could not make the newer MSI"
wine msiexec /i "$(winepath -w "$newer/newer.msi")" /qn || fail "installing the newer MSI ended with $?"
wineserver -w
versions=$(grep -a '"DisplayVersion"=' "$WINEPREFIX/system.reg" | grep -aF -e '"1.0.0"' -e '"99.0.0"' | sort -u)
[[ $versions == '"DisplayVersion"="99.0.0"' ]] || fail "after the newer MSI the installed versions are: $versions"
[[ -f $c/$program_files/Ranvel.exe ]] || fail "the newer MSI left no program"
wine msiexec /x "$(winepath -w "$newer/newer.msi")" /qn || fail "msiexec /x ended with $?"
wineserver -w
[[ ! -e $c/$program_files ]] || fail "left after msiexec /x: $(find "$c/$program_files")"
[[ -z $(entry) ]] || fail "the Start-menu entry is left after msiexec /x"
nothing_left "msiexec /x"
echo "Windows packages: fine"
