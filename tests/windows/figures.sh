#!/usr/bin/env bash
# Figures of two Windows builds side by side, measured in one run under Wine
# on a virtual X display: the zip's size, the size installed by the
# installer, the time from start to the main window shown, and the resident
# memory of the program with its window shown. The runs of the two builds
# alternate, so that a busy moment of the machine falls on both alike.
# Usage: figures.sh NAME=PACKAGE_DIR NAME=PACKAGE_DIR [RUNS]
#   PACKAGE_DIR holds Ranvel-<version>-win64.zip and Ranvel-<version>-win64-setup.exe.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
runs=${3:-7}
title="Микротесламетр Ranvel V1.0"
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ranvel-figures.XXXXXX")
xvfb_pid=
cleanup() {
  for prefix in "$work"/prefix-*; do [[ -d $prefix ]] && WINEPREFIX=$prefix wineserver -k 2>/dev/null; done
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

names=() dirs=()
for arg in "$1" "$2"; do names+=("${arg%%=*}"); dirs+=("$(cd "${arg#*=}" && pwd)"); done

declare -A zip_kb installed_kb files
for i in 0 1; do
  name=${names[$i]} dir=${dirs[$i]}
  zip=$(ls "$dir"/Ranvel-*-win64.zip) setup=$(ls "$dir"/Ranvel-*-win64-setup.exe)
  zip_kb[$name]=$(( $(stat -c %s "$zip") / 1024 ))
  export WINEPREFIX=$work/prefix-$i
  source "$source/cmake/wine-run.sh"
  wineboot -i >/dev/null 2>&1
  wine "$setup" /S
  wineserver -w
  installed=$WINEPREFIX/drive_c/Program\ Files/Ranvel
  installed_kb[$name]=$(du -sk --apparent-size "$installed" | cut -f1)
  files[$name]=$(find "$installed" -type f | wc -l)
  # The server stays up, as on a machine where Wine already runs.
  wineserver -p
done

# start_once I: milliseconds to the window, and the program's resident kB.
start_once() {
  export WINEPREFIX=$work/prefix-$1
  local exe='C:\Program Files\Ranvel\Ranvel.exe' start now window=
  start=$(date +%s%N)
  wine "$exe" >/dev/null 2>&1 &
  local launcher=$!
  for _ in $(seq 3000); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1) && [[ -n $window ]] && break
    sleep 0.005
  done
  now=$(date +%s%N)
  [[ -n $window ]] || fail "no window from ${names[$1]}"
  sleep 1
  local pid rss=0 kb
  for pid in $(pgrep -f 'Program Files\\Ranvel\\Ranvel.exe'); do
    kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    ((kb > rss)) && rss=$kb
  done
  pkill -f 'Program Files\\Ranvel\\Ranvel.exe' || true
  wait "$launcher" 2>/dev/null || true
  echo "$(((now - start) / 1000000)) $rss"
}

declare -A times rss
for i in 0 1; do start_once "$i" >/dev/null; done   # warm-up: file caches
for run in $(seq "$runs"); do
  for i in 0 1; do
    read -r ms kb < <(start_once "$i")
    times[${names[$i]}]+="$ms "
    rss[${names[$i]}]+="$kb "
  done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
range() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "–" hi }'; }

printf '| | %s | %s |\n|---|---|---|\n' "${names[0]}" "${names[1]}"
printf '| zip | %s kB | %s kB |\n' "${zip_kb[${names[0]}]}" "${zip_kb[${names[1]}]}"
printf '| installed | %s kB in %s files | %s kB in %s files |\n' "${installed_kb[${names[0]}]}" \
  "${files[${names[0]}]}" "${installed_kb[${names[1]}]}" "${files[${names[1]}]}"
printf '| start to window shown, median of %s (range) | %s ms (%s) | %s ms (%s) |\n' "$runs" \
  "$(median "${times[${names[0]}]}")" "$(range "${times[${names[0]}]}")" \
  "$(median "${times[${names[1]}]}")" "$(range "${times[${names[1]}]}")"
printf '| resident memory, window shown, median | %s kB | %s kB |\n' \
  "$(median "${rss[${names[0]}]}")" "$(median "${rss[${names[1]}]}")"
