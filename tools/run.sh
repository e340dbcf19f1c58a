#!/usr/bin/env bash
# Builds the program and starts it: checks for a display, installs the
# Debian packages the build needs, builds the program in build/run (the
# workflow preset run) and runs it on the current display
# (QT_QPA_PLATFORM=offscreen: without any). Afterwards `cmake --install
# build/run` installs what was built.
#
# The simulated instrument (ranvel-sim) starts with it, offered as a COM name
# beside the real ports, and ends with it. Arguments go to the simulator
# (tools/run.sh --noise, tools/run.sh --rate 2); without any it sends its
# default ten frames a second. RANVEL_SIM=0 starts the program alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Without a display Qt gives up only after the build, with a misleading hint.
if [[ -z ${QT_QPA_PLATFORM:-} && -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): the program needs a desktop" \
    "session; for a headless try: QT_QPA_PLATFORM=offscreen tools/run.sh" >&2
  exit 1
fi

source tools/packages.sh
source tools/lib.sh
tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}"

# The program, the simulator and what the folder installs beside them, in
# build/run (CMakePresets.json).
cmake --workflow --preset run

if [[ ${RANVEL_SIM:-1} != 0 ]]; then
  # Its parent is this shell, which the program replaces below: it ends
  # when the program does.
  sim_out=$(mktemp)
  if start_simulator "$sim_out" build/run/simulator/ranvel-sim --exit-with-parent "$@"; then
    echo "Simulated instrument: $SIM_NAME ($SIM_DEVICE); pick $SIM_NAME in the port list" \
      "and press «ПУСК»."
  else
    echo "The simulated instrument did not start; the program starts without it." >&2
  fi
  rm -f "$sim_out"
fi
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  echo "No login session (XDG_RUNTIME_DIR is unset): Qt says which folder it uses instead;" \
    "that is harmless."
fi
exec build/run/ui/Ranvel
