#!/usr/bin/env bash
# Builds the Debian package of the program (the workflow preset packages):
# build/deb/ranvel_<version>-<release>_<arch>.deb,
# to install with `sudo apt install ./build/deb/ranvel_*.deb`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh
tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}" "${PKG_PACKAGES[@]}"

cmake --workflow --preset packages
ls build/deb/ranvel_*.deb
