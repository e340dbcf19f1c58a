#!/usr/bin/env bash
# The installed AppStream metadata is valid and launches the installed desktop entry.
# Usage: metainfo.sh STAGE_DIR   (env: RANVEL_APP_ID, RANVEL_VERSION)
set -euo pipefail
stage=$1
share=$stage/usr/share
metainfo=$share/metainfo/$RANVEL_APP_ID.metainfo.xml
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -f $metainfo ]] || fail "no metadata at $metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

# Software centres join the metadata to the menu entry by these names.
grep -q "<id>$RANVEL_APP_ID</id>" "$metainfo" || fail "component id is not $RANVEL_APP_ID"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[[ -f $share/applications/$launchable ]] || fail "launchable '$launchable' is not installed"
grep -q "<release version=\"$RANVEL_VERSION\"" "$metainfo" ||
  fail "no release entry for version $RANVEL_VERSION"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "project licence is not MIT"
echo "metainfo fine"
