#!/usr/bin/env bash
# Debian's own checks of the package: no error and no warning.
# Usage: lintian.sh DEB_DIR
set -euo pipefail
debs=("$1"/ranvel_*.deb)
[[ -f ${debs[0]} ]] || { echo "FAIL: no ranvel_*.deb in $1" >&2; exit 1; }
# Pedantic and informational tags are shown; errors and warnings fail.
lintian --allow-root --info --display-info --fail-on error,warning "${debs[0]}"
echo "lintian: no errors, no warnings"
