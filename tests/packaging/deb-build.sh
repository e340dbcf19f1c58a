#!/usr/bin/env bash
# Builds the Debian package of the build into a fresh folder, for the checks
# of what it holds and of lintian.
# Usage: deb-build.sh BUILD_DIR CONFIG OUT_DIR
set -euo pipefail
build=$1 config=$2 out=$3

# A package left over from an earlier run would stand in for this one.
rm -rf "$out"
mkdir -p "$out"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -C "$config" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
