#!/usr/bin/env bash
# Builds the Debian package of the program: build/deb/ranvel_<version>_<arch>.deb,
# to install with `sudo apt install ./build/deb/ranvel_*.deb`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh
tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}" "${PKG_PACKAGES[@]}"

cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DRANVEL_BUILD_TESTS=OFF
cmake --build build/deb -j "$(nproc)" --target package
ls build/deb/ranvel_*.deb
