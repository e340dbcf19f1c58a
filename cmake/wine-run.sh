#!/bin/sh
# The settings of every Wine run of the tests, in one place: sourced by the
# scripts of the Wine lane, and run as the cross build's emulator
# (wine-run.sh PROGRAM ARGS...).
#
# The prefix is WINEPREFIX where it is set, else the one of the lane named by
# RANVEL_WINE_LANE (win7-96 when unset) in the build folder RANVEL_WINE_BUILD:
# <build>/wine/<lane>. No debug channels; no Gecko or Mono installers and no
# menu entries on the host's desktop.
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=${RANVEL_WINE_BUILD:?RANVEL_WINE_BUILD names the build folder}/wine/${RANVEL_WINE_LANE:-win7-96}
fi
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Run, not sourced: the program under Wine.
case ${0##*/} in
  wine-run.sh)
    # Wine makes a missing prefix on first use, but not the folder above it.
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec wine "$@" ;;
esac
