# Shell helpers that the commands in tools/ and the lanes' scripts share;
# sourced, each defined here only.

# ranvel_version: the project's version, as CMakeLists.txt gives it.
ranvel_version() {
  sed -n 's/^project(Ranvel VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt"
}

# start_simulator OUTPUT PROGRAM ARGS...: starts the simulated instrument in
# the background, its standard output in the file OUTPUT (its standard error
# where the caller's goes), and waits for its first line, which names the
# port. Sets SIM_PID, SIM_NAME and SIM_DEVICE ("COM200" and "/dev/pts/3";
# "-" and the device with --device). Fails when the simulator ended or said
# nothing within 10 s.
start_simulator() {
  local output=$1 program=$2
  shift 2
  "$program" "$@" >"$output" &
  SIM_PID=$!
  SIM_NAME= SIM_DEVICE=
  local line
  for _ in $(seq 100); do
    # A whole line only: read fails on one that is still being written.
    if read -r line <"$output" && [[ $line =~ ^([^ ]+)\ (/[^ ]+)$ ]]; then
      SIM_NAME=${BASH_REMATCH[1]} SIM_DEVICE=${BASH_REMATCH[2]}
      return 0
    fi
    kill -0 "$SIM_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
