#!/bin/sh
# The settings of every Wine run of the tests, in one place: sourced by the
# scripts of the Wine lane, and run as the cross build's emulator
# (wine-run.sh PROGRAM ARGS...).
#
# The prefix is WINEPREFIX where it is set, else the one of the lane named by
# RANVEL_WINE_LANE (win7-ru-96 when unset) in the build folder RANVEL_WINE_BUILD:
# <build>/wine/<lane>. No debug channels; no Gecko or Mono installers and no
# menu entries on the host's desktop.
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=${RANVEL_WINE_BUILD:?RANVEL_WINE_BUILD names the build folder}/wine/${RANVEL_WINE_LANE:-win7-ru-96}
fi
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Run, not sourced: the program under Wine.
case ${0##*/} in
  wine-run.sh)
    # Wine makes a missing prefix on first use, but not the folder above it.
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Under load Wine now and then fails to start a program at all: it ends
    # at once with nothing printed. Such a start is tried again. A program
    # that ran prints at least its test runner's first line, and keeps its
    # outcome, whatever it is.
    out=$(mktemp) err=$(mktemp)
    for attempt in 1 2 3; do
      wine "$@" >"$out" 2>"$err"
      rc=$?
      if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then break; fi
      echo "wine-run.sh: Wine did not start $1 (exit $rc, nothing printed; attempt $attempt)" >&2
      sleep 1
    done
    cat "$out"
    cat "$err" >&2
    rm -f "$out" "$err"
    exit "$rc" ;;
esac
