#!/usr/bin/env bash
# The installed desktop entry is valid, and its Exec and Icon resolve to
# installed files: the program and the icon at every size the menus ask for.
# Usage: desktop-entry.sh STAGE_DIR   (env: RANVEL_APP_ID, RANVEL_ICON_SIZES)
set -euo pipefail
stage=$1
usr=$stage/usr
entry=$usr/share/applications/$RANVEL_APP_ID.desktop
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -f $entry ]] || fail "no desktop entry at $entry"
# Hints count too, but one: the entry stands both under Science and under
# Utility on purpose, which the validator notes as a double listing.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
report=$(grep -v 'contains more than one main category' <<<"$report" || true)
[[ -z $report ]] || fail "desktop-file-validate: $report"
categories=";$(sed -n 's/^Categories=//p' "$entry")"
[[ $categories == *";Science;"* && $categories == *";Utility;"* ]] ||
  fail "Categories=${categories#;} lacks Science or Utility"

key() { sed -n "s/^$1=//p" "$entry"; }
[[ $(key Name) == "Микротесламетр Ranvel" ]] || fail "Name is '$(key Name)'"
[[ -n $(key GenericName) ]] || fail "no GenericName"
exec_program=$(key Exec | cut -d' ' -f1)
[[ $exec_program != */* ]] || fail "Exec holds a path, which breaks other prefixes: $exec_program"
[[ -x $usr/bin/$exec_program ]] || fail "Exec=$exec_program is not an installed program"
[[ $(key TryExec) == "$exec_program" ]] || fail "TryExec differs from Exec"

icon=$(key Icon)
hicolor=$usr/share/icons/hicolor
grep -q '<svg' "$hicolor/scalable/apps/$icon.svg" || fail "no scalable icon $icon.svg"
for size in $RANVEL_ICON_SIZES; do
  png=$hicolor/${size}x$size/apps/$icon.png
  [[ -f $png ]] || fail "no ${size}x$size icon"
  file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "${size}x$size icon is $(file -b "$png")"
done
echo "desktop entry and icons fine"
