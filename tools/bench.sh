#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and runs them: acquisition
# through the program's window against the simulated instrument at several
# frame rates, start-up beside the plainest Qt program of the same windows,
# CPU while idle and after an unplug, and opening the port list with 1000 and
# 10,000 run-time names. Each prints its figures beside their aims. Takes
# about four minutes.
#   tools/bench.sh [--quick]   (--quick: shorter runs, rougher figures)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh
tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}"

acquisition_seconds=10 startup_runs=20 idle_seconds=60 after_seconds=10 list_runs=5
if [[ "${1:-}" == --quick ]]; then
  acquisition_seconds=3 startup_runs=5 idle_seconds=10 after_seconds=5 list_runs=1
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

echo "cores: $(nproc)"
build/bench/bench/bench_acquisition --seconds "$acquisition_seconds"
build/bench/bench/bench_startup --runs "$startup_runs"
build/bench/bench/bench_idle --idle-seconds "$idle_seconds" --after-seconds "$after_seconds"
build/bench/bench/bench_port_list --runs "$list_runs"
