#!/usr/bin/env bash
# The installed program starts and, on SIGTERM, closes its window and exits with 0.
# Usage: starts-offscreen.sh STAGE_DIR
set -euo pipefail
program=$1/usr/bin/ranvel
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -x $program ]] || fail "no program at $program"

export QT_QPA_PLATFORM=offscreen
"$program" &
pid=$!
trap 'kill -KILL $pid 2>/dev/null || true' EXIT

# Wait for the program to take SIGTERM itself (caught or blocked for a reader),
# not for a fixed time: a slow machine would otherwise kill it by default.
term_bit=$((1 << (15 - 1)))
deadline=$((SECONDS + 60))
until (( (0x$(awk '/^SigCgt:/ { print $2 }' /proc/$pid/status 2>/dev/null || echo 0) |
          0x$(awk '/^SigBlk:/ { print $2 }' /proc/$pid/status 2>/dev/null || echo 0)) & term_bit )); do
  kill -0 $pid 2>/dev/null || { wait $pid && rc=0 || rc=$?; fail "exited at start with $rc"; }
  ((SECONDS < deadline)) || fail "never set up its SIGTERM handling"
  sleep 0.2
done
sleep 1  # let the event loop start
kill -0 $pid 2>/dev/null || { wait $pid && rc=0 || rc=$?; fail "exited at start with $rc"; }

kill -TERM $pid
deadline=$((SECONDS + 60))
while kill -0 $pid 2>/dev/null && [[ $(awk '{ print $3 }' /proc/$pid/stat 2>/dev/null) != Z ]]; do
  ((SECONDS < deadline)) || fail "still running 60 s after SIGTERM"
  sleep 0.2
done
wait $pid && rc=0 || rc=$?
trap - EXIT
((rc == 0)) || fail "exit code $rc after SIGTERM"
echo "started and quit cleanly"
