#!/usr/bin/env bash
# Builds the program and starts it: installs the Debian packages the build
# needs, builds the Ranvel target in build/run and runs it on the current
# display.
#
# The simulated instrument (ranvel-sim) starts with it, offered as a COM name
# beside the real ports, and ends with it. Arguments go to the simulator
# (tools/run.sh --noise, tools/run.sh --rate 10); without any it sends two
# frames a second, a rate at which the poll cycle (a purge, then a 64-byte
# read) takes every frame; RANVEL_SIM=0 starts the program alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh
tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}"

with_sim=$([[ "${RANVEL_SIM:-1}" == 0 ]] && echo no || echo yes)
targets=(Ranvel)
[[ $with_sim == yes ]] && targets+=(ranvel-sim)

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DRANVEL_BUILD_TESTS=OFF
cmake --build build/run -j "$(nproc)" --target "${targets[@]}"

if [[ $with_sim == yes ]]; then
  # Its parent is this shell, which the program replaces below: it ends
  # when the program does.
  sim_args=("$@")
  ((${#sim_args[@]} > 0)) || sim_args=(--rate 2)
  sim_out=$(mktemp)
  build/run/tools/ranvel-sim --exit-with-parent "${sim_args[@]}" >"$sim_out" &
  sim_pid=$!
  for _ in $(seq 50); do
    [[ -s $sim_out ]] || ! kill -0 "$sim_pid" 2>/dev/null && break
    sleep 0.1
  done
  if [[ -s $sim_out ]]; then
    echo "Simulated instrument: $(head -n 1 "$sim_out")"
  else
    echo "The simulated instrument did not start; the program starts without it." >&2
  fi
  rm -f "$sim_out"
fi
exec build/run/ui/Ranvel
