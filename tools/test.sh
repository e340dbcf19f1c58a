#!/usr/bin/env bash
# Builds and runs every test, in parts, each a workflow of CMakePresets.json
# (`cmake --workflow --preset PART` runs one): a warnings-as-errors build
# with every test, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows build under Wine, and the tests on
# the kernel's own serial drivers in a QEMU guest. The Debian packages of all
# parts are installed first, in one go. It passes only when every part ran
# and passed; the summary at the end names each part with its outcome and
# lists the tests that skipped themselves, with their reasons.
#
# On screen: each part's steps, progress of its build and tests, failures in
# full. Everything else goes to build/logs/PART.log, kept after the run.
#
#   RANVEL_SKIP="wine vm" leaves the named parts out on purpose (names
#                        separated by spaces or commas; the summary says so)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh

# Each part: its name, what it is, and the build folder its tests ran in.
parts=(werror sanitize wine vm)
declare -A about=(
  [werror]="build with warnings as errors, every test"
  [sanitize]="every test under ASan and UBSan"
  [wine]="Windows builds, their tests under Wine"
  [vm]="UART and USB serial drivers, in QEMU"
)
declare -A build_dir=([werror]=build/test [sanitize]=build/sanitize [wine]=build/win-cross
  [vm]=build/test)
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

logs=build/logs
mkdir -p "$logs"
skipped_list=$logs/skipped.txt
: >"$skipped_list"

summary() {
  local rc=$? part passed=1 skipped=()
  echo
  echo "== summary (logs in $logs/)"
  for part in "${parts[@]}"; do
    printf '  %-9s %-42s %s\n' "$part" "${about[$part]}" "${result[$part]:-NOT RUN}"
    case ${result[$part]:-} in
      passed*) ;;
      skipped*) skipped+=("$part") ;;
      *) passed=0 ;;
    esac
  done
  if [[ -s $skipped_list ]]; then
    echo "  tests that skipped themselves, and why:"
    sed 's/^/    /' "$skipped_list"
  fi
  if ((rc != 0 || !passed)); then
    echo "TESTS FAILED"
  elif ((${#skipped[@]})); then
    echo "the tests that ran passed; left out on purpose: ${skipped[*]}"
  else
    echo "all tests passed"
  fi
}
trap summary EXIT

# mawk, Debian's awk, reads a pipe in blocks unless told to read it by lines.
line_awk=(awk)
[[ $(awk -W version 2>/dev/null) == mawk* ]] && line_awk=(awk -W interactive)

# What a user needs of a part's output: its steps, the build's and the
# tests' progress in quarters, and every line that is not routine (errors,
# failing tests with their output, CTest's verdict). The whole output goes
# to the log.
show() {
  tee "$1" | "${line_awk[@]}" '
    function quarter(n, m, what,   q) {
      q = int(4 * n / m)
      if (q > shown[what]) { shown[what] = q; printf "  %s: %d of %d\n", what, n, m; fflush() }
    }
    /^Executing workflow step/ { sub(/^Executing workflow step /, ""); print "  step " $0; fflush(); next }
    /^\[[0-9]+\/[0-9]+\] / { split(substr($1, 2), a, "/"); quarter(a[1] + 0, a[2] + 0, "build steps"); next }
    / Test +#[0-9]+: .* (Passed|\*\*\*Skipped) / { split($1, a, "/"); quarter(a[1] + 0, a[2] + 0, "tests"); next }
    /^-- |^Preset (CMake|environment) variables:|^  [A-Za-z_]+(:[A-Z]+)?=|^ +Start +[0-9]+: / { next }
    /^Test project |^Internal ctest changing into directory/ { next }
    /^CPack: |^ninja: no work to do|^Label Time Summary:|^[a-z]+ += +[0-9.]+ sec\*proc|^Total Test time/ { next }
    /^The following tests did not run:/ { listing = 1; next }
    listing && /^\t? *[0-9]+ - .* \(Skipped\)$/ { next }
    { listing = 0 }
    /^$/ { next }
    # CTest pads each result line with dots to the longest test name.
    / Test +#[0-9]+: / { gsub(/ ?\.\.\.+/, " ...") }
    { print; fflush() }'
}

# skipped_tests PART: the tests of the part's last CTest runs that skipped
# themselves, each with the reason it gave, into the summary's list: one run
# in a build folder, or, in the Wine part, one in each lane and one of the
# packages' tests (a test that skipped in every lane is listed once, with
# "every lane"); and, in the VM lane, the rows that hold on one kind of
# device only.
skipped_tests() {
  local records=("${build_dir[$1]}"/Testing/Temporary/LastTest.log)
  [[ $1 == wine ]] && records=("${build_dir[wine]}"/wine/*.run/ctest/Testing/Temporary/LastTest.log)
  local log
  for log in "${records[@]}"; do
    [[ -f $log ]] || continue
    # The lane's name, from its folder; empty outside the Wine part.
    local lane=${log%.run/ctest/*}
    [[ $lane == "$log" ]] && lane= || lane=${lane##*/}
    awk -v lane="$lane" -v part="$1" '
      /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; next }
      /: Skipped$/ { getline; if (reason == "") reason = $0; next }
      /^  skipped: / && part == "vm" { sub(/^  skipped: /, ""); print lane "\t" name ": " $0; next }
      /^Skip (regular expression found|return code)|^Test Skipped/ {
        print lane "\t" name ": " (reason == "" ? "(no reason given)" : reason)
      }
    ' "$log"
  done | tee "$logs/skipped-$1.txt" | awk -F'\t' -v part="$1" -v lanes="$(lane_count)" '
    # One line a test and reason, with the lanes it skipped in.
    !($2 in lanes_of) { order[++n] = $2 }
    { lanes_of[$2] = lanes_of[$2] (lanes_of[$2] == "" ? "" : ", ") $1; count[$2]++ }
    END {
      for (i = 1; i <= n; i++) {
        at = lanes_of[order[i]]
        if (lanes > 1 && count[order[i]] == lanes) at = "every lane"
        print part (at == "" ? "" : " (" at ")") ": " order[i]
      }
    }' >>"$skipped_list"
}
# lane_count: how many Wine lanes ran.
lane_count() { ls -d "${build_dir[wine]}"/wine/*.run 2>/dev/null | grep -vc '/packages\.run$' || true; }

# run_part PART COMMAND...: the part's start, its command with the output
# shown as above, and its outcome in the summary. A part that stops the run
# is marked failed before it starts.
run_part() {
  local part=$1 started=$SECONDS
  shift
  result[$part]=FAILED
  echo "== $part: ${about[$part]} (log: $logs/$part.log)"
  if ! "$@" 2>&1 | show "$logs/$part.log"; then
    echo "== $part FAILED after $((SECONDS - started)) s; the whole output: $logs/$part.log"
    exit 1
  fi
  skipped_tests "$part"
  result[$part]="passed in $((SECONDS - started)) s"
  local count
  count=$(wc -l <"$logs/skipped-$part.txt")
  ((count == 0)) || result[$part]+="; $count skipped (listed below)"
}

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

runs werror && run_part werror cmake --workflow --preset werror
runs sanitize && run_part sanitize cmake --workflow --preset sanitize
# The Windows lane sets up its COM lines in Wine before its tests run.
runs wine && run_part wine tools/test-wine.sh
if runs vm; then
  run_part vm cmake --workflow --preset vm
  sed 's/^/  /' build/test/tests/vm/guest/summary.txt 2>/dev/null || true
fi
