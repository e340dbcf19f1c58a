#!/usr/bin/env bash
# Builds the program and starts it: installs the Debian packages the build
# needs, builds the Ranvel target in build/run and runs it on the current
# display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh
tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}"

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DRANVEL_BUILD_TESTS=OFF
cmake --build build/run -j "$(nproc)" --target Ranvel
exec build/run/ui/Ranvel
