#!/usr/bin/env bash
# Builds and runs every test, in parts: a warnings-as-errors build, the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows
# build under Wine, and the tests on the kernel's own serial drivers in a
# QEMU guest. The Debian packages of all parts are installed first, in
# one go. It passes only when every part ran and passed; the summary at the
# end names each part with its outcome.
#
#   RANVEL_SKIP="wine vm" leaves the named parts out on purpose (names
#                        separated by spaces or commas; the summary says so)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh

# Each part: its name, what it is, and the packages it needs beyond the build's.
parts=(werror sanitize wine vm)
declare -A about=(
  [werror]="build with warnings as errors, every test"
  [sanitize]="every test under ASan and UBSan"
  [wine]="Windows builds, their tests under Wine"
  [vm]="UART and USB serial drivers, in QEMU"
)
declare -A result=()
skip=" ${RANVEL_SKIP:-} "
skip=${skip//,/ }
for part in "${parts[@]}"; do
  [[ $skip == *" $part "* ]] && result[$part]="skipped (RANVEL_SKIP)"
done
for name in $skip; do
  [[ -n ${about[$name]:-} ]] || { echo "RANVEL_SKIP: no part named '$name' (parts: ${parts[*]})" >&2; exit 2; }
done
runs() { [[ -z ${result[$1]:-} ]]; }

needed=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${UI_PACKAGES[@]}" "${A11Y_PACKAGES[@]}"
  "${PKG_PACKAGES[@]}")
runs wine && needed+=("${WINE_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}")
runs vm && needed+=("${VM_PACKAGES[@]}")
tools/install-deps.sh "${needed[@]}"

summary() {
  local rc=$? part passed=1 skipped=()
  echo
  echo "== summary"
  for part in "${parts[@]}"; do
    printf '  %-9s %-42s %s\n' "$part" "${about[$part]}" "${result[$part]:-NOT RUN}"
    case ${result[$part]:-} in
      passed*) ;;
      skipped*) skipped+=("$part") ;;
      *) passed=0 ;;
    esac
  done
  if ((rc != 0 || !passed)); then
    echo "TESTS FAILED"
  elif ((${#skipped[@]})); then
    echo "the tests that ran passed; left out on purpose: ${skipped[*]}"
  else
    echo "all tests passed"
  fi
}
trap summary EXIT
# A part that stops the run is marked before it starts, passed once done.
part() { result[$1]=FAILED; echo "== $1: ${about[$1]}"; }
# passed PART CTEST_LOG: a pass that names the tests that skipped themselves
# (they need root, or check what only Windows does), so none goes unseen.
passed() {
  local count
  count=$(grep -c '(Skipped)$' "$2" || true)
  result[$1]=passed
  ((count == 0)) || result[$1]="passed; $count skipped (listed above)"
}

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

if runs werror; then
  part werror
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANVEL_WERROR=ON
  cmake --build build/test -j "$jobs"
  ctest --test-dir build/test -j "$jobs" | tee build/test/ctest.log
  passed werror build/test/ctest.log
fi

if runs sanitize; then
  part sanitize
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRANVEL_WERROR=ON -DRANVEL_SANITIZE=ON
  cmake --build build/sanitize -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize -j "$jobs" | tee build/sanitize/ctest.log
  passed sanitize build/sanitize/ctest.log
fi

if runs wine; then
  part wine
  tools/test-wine.sh
  passed wine build/win-cross/ctest.log
fi

if runs vm; then
  part vm
  mkdir -p build/vm
  tools/test-vm.sh | tee build/vm/lane.log
  result[vm]=passed
  # The rows that hold on one kind of device only, which the lane listed.
  count=$(grep -c '^     skipped: ' build/vm/lane.log || true)
  ((count == 0)) || result[vm]="passed; $count skipped (listed above)"
fi
