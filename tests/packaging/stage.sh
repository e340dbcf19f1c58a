#!/usr/bin/env bash
# Installs the build into a fresh staging tree, as a package would lay it out.
# Usage: stage.sh BUILD_DIR CONFIG STAGE_DIR
set -euo pipefail
build=$1 config=$2 stage=$3

# A tree left over from an earlier run would hide an install rule that went missing.
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --config "$config" --prefix /usr >/dev/null
echo "installed into $stage"
