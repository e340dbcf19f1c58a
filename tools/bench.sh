#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and runs them: acquisition
# through the program's window against the simulated instrument at several
# frame rates and the program alone reading 10 frames a second (beside the
# plainest Qt program of the same windows and the same poll with no window),
# start-up beside that plain program, CPU while idle (beside it too) and
# after an unplug, and opening the port list with 1000 and 10,000 run-time
# names. Each prints its figures beside their aims. Takes about seven
# minutes.
#   tools/bench.sh [--quick]             (--quick: shorter runs, rougher figures)
#   tools/bench.sh --windows [--quick]   the Windows program under Wine instead:
#     start-up and resident memory beside the plainest Win32 program of the
#     same windows, in alternating pairs, idle CPU, and CPU while reading 10
#     frames a second from a simulated COM port; RANVEL_BENCH_PROGRAM names
#     another Ranvel.exe to measure (an earlier build's, for a comparison).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh
source tools/lib.sh

windows=0 quick=0
for arg in "$@"; do
  case $arg in
    --windows) windows=1 ;;
    --quick) quick=1 ;;
    *) echo "usage: tools/bench.sh [--windows] [--quick]" >&2; exit 2 ;;
  esac
done
echo "cores: $(nproc); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"

if ((windows)); then
  tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${UI_PACKAGES[@]}" \
    "${WINE_PACKAGES[@]}" xvfb
  runs=15 seconds=30
  ((quick)) && runs=3 seconds=10
  # The simulator as the test command builds it (the werror build).
  cmake --preset werror >/dev/null
  cmake --build --preset werror --target ranvel-sim
  simulator=$root/build/test/simulator/ranvel-sim
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target Ranvel PlainWindows bench_windows
  build=$root/build/win-cross
  program=$(realpath "${RANVEL_BENCH_PROGRAM:-$build/ui/win32/Ranvel.exe}")

  run=$(mktemp -d "${TMPDIR:-/tmp}/ranvel-bench-wine.XXXXXX")
  sim_pid= XVFB_PID=
  cleanup() {
    wineserver -k 2>/dev/null || true
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
    [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$run"
  }
  trap cleanup EXIT
  start_display "$run" 1920x1080
  # Windows 7 at 96 DPI, as the oldest lab PCs; the instrument on COM37.
  fresh_prefix "$run/prefix"
  wine winecfg -v win7
  mkdir -m 700 "$run/lines"
  "$simulator" --runtime-dir "$run/lines" --name COM37 --rate 10 \
    --exit-with-parent --fail-on-input >"$run/sim.log" 2>&1 &
  sim_pid=$!
  wine reg add 'HKLM\Software\Wine\Ports' /v COM37 /d "$run/lines/COM37" /f >/dev/null
  for _ in $(seq 300); do [[ -L $run/lines/COM37 ]] && break; sleep 0.1; done
  [[ -L $run/lines/COM37 ]] || { cat "$run/sim.log" >&2; echo "the simulator did not offer COM37" >&2; exit 1; }
  # The server reads the port table when it starts, and stays up, as on a
  # machine where Wine already runs.
  wineserver -k
  wineserver -w
  wineserver -p
  wine cmd /c exit
  # Stripped, as the packages carry the program: Wine reads the whole image
  # of a program into memory, debugging information and all.
  x86_64-w64-mingw32-strip -o "$run/Ranvel.exe" "$program"
  x86_64-w64-mingw32-strip -o "$run/PlainWindows.exe" "$build/bench/windows/PlainWindows.exe"
  cp "$build/bench/windows/bench_windows.exe" "$run/"
  echo "Wine $(wine --version) on Xvfb, Windows 7 prefix, 96 DPI; $program" \
    "($(stat -c %s "$run/Ranvel.exe") bytes stripped, the plain program $(stat -c %s "$run/PlainWindows.exe"))"
  bench() { wine "$run/bench_windows.exe" "$@"; }
  bench startup 'Z:'"$run/Ranvel.exe" 'Z:'"$run/PlainWindows.exe" "$runs"

  # cpu_share PID SECONDS: the per cent of a core that process PID used in
  # the next SECONDS, from its user and system times.
  cpu_share() {
    local before after
    before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    sleep "$2"
    after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$2" \
      'BEGIN { printf "%.3f", 100 * d / hz / s }'
  }
  # measure EXE [PORT]: its CPU while idle, or reading from PORT. The
  # process that `wine` starts is the program's; it is ended by its window
  # and, should that fail, by its id.
  measure() {
    wine "$run/$1" >/dev/null 2>&1 &
    local pid=$!
    if [[ -n ${2:-} ]]; then bench read "$2"; else sleep 2; fi
    sleep 2
    cpu_share "$pid" "$seconds"
    bench close || kill "$pid"
    wait "$pid" || true
  }
  echo
  echo "== CPU, window shown, $seconds s each (the program process's user and system time)"
  printf '  %-44s %10s %% of core\n' "plain Win32 program, idle" "$(measure PlainWindows.exe)"
  printf '  %-44s %10s %% of core\n' "Ranvel.exe, idle" "$(measure Ranvel.exe)"
  printf '  %-44s %10s %% of core\n' "Ranvel.exe, reading 10 frames/s (aim <= 0.5)" \
    "$(measure Ranvel.exe COM37)"
  exit 0
fi

tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}"
acquisition_seconds=10 reading_seconds=30 startup_runs=20 idle_seconds=60 after_seconds=10 list_runs=5
if ((quick)); then
  acquisition_seconds=3 reading_seconds=10 startup_runs=5 idle_seconds=10 after_seconds=5 list_runs=1
fi

cmake --preset bench
cmake --build --preset bench

# The same platform on every machine; a display would add its own costs.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

build/bench/bench/bench_acquisition --seconds "$acquisition_seconds" --reading-seconds "$reading_seconds"
build/bench/bench/bench_startup --runs "$startup_runs"
build/bench/bench/bench_idle --idle-seconds "$idle_seconds" --after-seconds "$after_seconds"
build/bench/bench/bench_port_list --runs "$list_runs"
