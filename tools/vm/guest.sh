#!/bin/bash
# The test guest's script, started by its initramfs as the first process on
# the host's root (read-only, under an overlay in memory). Brings up what a
# desktop's own start-up would (the USB serial driver, the device nodes'
# group, another user), runs each suite with a time limit and leaves its
# log and exit code in the results share, then powers the guest off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
results=/ranvel-results

poweroff() {
  sync
  mkfifo /tmp/ranvel-never 2>/dev/null
  echo o >/proc/sysrq-trigger
  # Waits in memory: the host's root goes with the power.
  read -r -t 60 _ <>/tmp/ranvel-never
}
trap poweroff EXIT

seconds_up() { cut -d' ' -f1 /proc/uptime; }
echo "$(seconds_up)" >"$results/booted"
echo "ranvel-vm: guest script started at $(seconds_up) s"

# shellcheck disable=SC1091
source "$results/job.env"

# A build under /tmp (a clone made there) must stay in sight: the host's /tmp,
# seen through the overlay, is then kept, and written in memory like the rest.
case "$BUILD/" in
  /tmp/*) ;;
  *) mount -t tmpfs -o mode=1777 tmpfs /tmp ;;
esac
mount -t tmpfs -o mode=0755 tmpfs /run
mkdir -p /dev/pts /dev/shm
mount -t devpts -o mode=620,ptmxmode=666 devpts /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
ln -sf /proc/self/fd /dev/fd

modprobe xhci_pci
modprobe ftdi_sio
for _ in $(seq 300); do
  [[ -c /dev/ttyUSB0 ]] && break
  sleep 0.1
done
# As udev does on a desktop: serial ports belong to the dialout group.
chgrp dialout /dev/ttyS* /dev/ttyUSB* 2>/dev/null
chmod 660 /dev/ttyS* /dev/ttyUSB* 2>/dev/null
# A second user, for the tests of exclusive access. useradd reads the shadow
# files, which the share does not show when the host's user is not root; the
# entries then go into the guest's own copies of the user files by hand.
if ! useradd --no-create-home --groups dialout --shell /usr/sbin/nologin ranvel-other 2>/dev/null; then
  echo "ranvel-other:x:59999:59999::/nonexistent:/usr/sbin/nologin" >>/etc/passwd
  echo "ranvel-other:x:59999:" >>/etc/group
  sed -i -e '/^dialout:.*[^:]$/ s/$/,ranvel-other/' -e '/^dialout:.*:$/ s/$/ranvel-other/' /etc/group
fi

export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/xdg QT_QPA_PLATFORM=offscreen
mkdir -p -m 700 "$HOME" "$XDG_RUNTIME_DIR"
export RANVEL_VM_CONTROL=$results/control RANVEL_VM_OTHER_USER=ranvel-other

# NAME LIMIT COMMAND...: the suite's log and exit code in the results.
run_suite() {
  local name=$1 limit=$2
  shift 2
  local started
  started=$(seconds_up)
  echo "ranvel-vm: $name ..."
  timeout --kill-after=10 "$limit" "$@" >"$results/$name.log" 2>&1
  local rc=$?
  echo "$rc" >"$results/$name.rc"
  echo "ranvel-vm: $name exit $rc after $(awk "BEGIN { print $(seconds_up) - $started }") s"
}

# shellcheck disable=SC2153
for suite in $SUITES; do
  run_suite "$suite" "$SUITE_LIMIT" "$BUILD/tests/vm/$suite"
done

echo "$(seconds_up)" >"$results/done"
echo "ranvel-vm: done at $(seconds_up) s"
