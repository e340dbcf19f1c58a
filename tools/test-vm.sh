#!/usr/bin/env bash
# The tests on the kernel's own serial drivers: a QEMU guest with a 16550
# UART pair joined as a null modem and a USB serial adapter (FTDI) that is
# pulled and plugged back while the program reads. The guest runs this
# machine's own build on this machine's root, shared read-only; see
# tools/vm/run-guest.py. Fails, saying why, when the guest cannot boot,
# gives no result or a suite fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh

if ! tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${UI_PACKAGES[@]}" \
    "${VM_PACKAGES[@]}"; then
  echo "== VM tests FAILED: could not install ${VM_PACKAGES[*]}" >&2
  exit 1
fi
lane_started=$SECONDS

# The build under test: the test command's own, or one of the caller's.
build=${RANVEL_VM_BUILD:-$root/build/test}
echo "== build for the VM tests ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRANVEL_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# The newest installed kernel whose modules are there too.
kernel_version=
for image in $(ls /boot/vmlinuz-* 2>/dev/null | sort -V); do
  version=${image#/boot/vmlinuz-}
  [[ -f /lib/modules/$version/modules.dep ]] && kernel_version=$version
done
if [[ -z "$kernel_version" ]]; then
  echo "== VM tests FAILED: no kernel in /boot with its modules in /lib/modules" \
       "(package linux-image-amd64)" >&2
  exit 1
fi

work=$root/build/vm
mkdir -p "$work"
# Nothing of an earlier run may stand for this one's results.
rm -rf "$work/results" "$work/accelerator"
tools/vm/make-initramfs.sh "$kernel_version" "$work/initramfs.gz"

# Each suite is a program in $build/tests/vm; its log and exit code come
# back in $work/results.
# RANVEL_VM_SUITES picks some of them.
suites=(${RANVEL_VM_SUITES:-vm_contract_tests vm_serial_tests vm_window_tests})
echo "== tests: kernel $kernel_version in QEMU (suites: ${suites[*]})"
status=0
/usr/bin/python3 tools/vm/run-guest.py \
  --kernel "/boot/vmlinuz-$kernel_version" --initrd "$work/initramfs.gz" \
  --script "$root/tools/vm/guest.sh" --work "$work" \
  --env "BUILD=$build" --env "SUITES=${suites[*]}" --env "SUITE_LIMIT=600" || status=$?

passed=0
failed=0
for suite in "${suites[@]}"; do
  log=$work/results/$suite.log
  rc=$(cat "$work/results/$suite.rc" 2>/dev/null || echo none)
  # GoogleTest's "[  PASSED  ] N tests." or Qt Test's "Totals: N passed, ...".
  ran=$(sed -n -E 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p; s/^Totals: ([0-9]+) passed.*/\1/p' \
          "$log" 2>/dev/null | tail -1)
  if [[ "$rc" == 0 && ${ran:-0} == 0 ]]; then
    rc="0, but it ran no test"
  fi
  if [[ "$rc" == 0 ]]; then
    passed=$((passed + 1))
    echo "== $suite: passed ($(grep -E '^\[  PASSED  \]|^Totals:' "$log" | tail -1))"
    # Rows that hold on one kind of device only say so.
    grep -A1 ': Skipped$' "$log" | grep -v -E ': Skipped$|^--$' | sed 's/^/     skipped: /' || true
    continue
  fi
  failed=$((failed + 1))
  if [[ "$rc" == none ]]; then
    echo "== $suite: FAILED, the guest gave no result for it" >&2
  else
    echo "== $suite: FAILED (exit $rc$([[ $rc == 124 || $rc == 137 ]] && echo ', time limit')). Its log:" >&2
    cat "$log" >&2 || true
  fi
done
grep -h 'CPU in the 5 s' "$work"/results/*.log 2>/dev/null | sed 's/^.*() /  /' || true
echo "VM lane on $(cat "$work/accelerator" 2>/dev/null || echo 'no accelerator: the guest did not boot'):" \
     "$((SECONDS - lane_started)) s"
echo "vm: $passed passed, $failed failed"
if ((status != 0 || failed != 0)); then
  echo "== VM tests FAILED" >&2
  exit 1
fi
