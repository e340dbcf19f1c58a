#!/usr/bin/env bash
# The Windows build as a Windows developer has it: CMake and the compiler,
# no rsvg-convert, no icotool, no GoogleTest. It configures, says in one line
# that the tests are left out and why, builds the program and packs the zip.
# Usage: bare-build.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/bin"

# A PATH of every program that the system has but those two.
IFS=: read -r -a dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  [[ -d $dir ]] || continue
  for tool in "$dir"/*; do
    name=${tool##*/}
    [[ $name == rsvg-convert || $name == icotool ]] && continue
    [[ -x $tool && ! -e $work/bin/$name ]] && ln -s "$tool" "$work/bin/$name"
  done
done
export PATH=$work/bin
! command -v rsvg-convert >/dev/null || fail "rsvg-convert is still on the path"
! command -v icotool >/dev/null || fail "icotool is still on the path"

cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DRANVEL_GOOGLETEST_SOURCE="$work/no-googletest" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the build does not configure without them"; }
cat "$work/configure.log"
count=$(grep -c -- '-- Tests left out: no GoogleTest sources' "$work/configure.log" || true)
[[ $count == 1 ]] || fail "the configure said $count times that the tests are left out, not once"
! grep -qi 'rsvg\|icotool' "$work/configure.log" || fail "the configure still asks for rsvg-convert or icotool"

cmake --build "$work/build" -j "${RANVEL_JOBS:-2}" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "the program does not build without them"; }
[[ ! -e $work/build/tests/text ]] || fail "tests were built although GoogleTest is absent"
(cd "$work/build" && cpack -G ZIP) >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "the zip is not made without them"; }
ls "$work/build"/Ranvel-*-win64.zip
