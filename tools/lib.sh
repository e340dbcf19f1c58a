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

# start_display FOLDER SIZE: a virtual X display of the caller's own, SIZE
# as 1920x1080 (Xvfb picks a free display number and tells it); its log in
# FOLDER. Sets DISPLAY and XVFB_PID. Fails when Xvfb did not start within 30 s.
start_display() {
  local folder=$1 size=$2
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (tools/packages.sh, WINDOWS_PACKAGES)" >&2; return 1; }
  rm -f "$folder/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    if [[ -s $folder/display ]]; then
      export DISPLAY=:$(cat "$folder/display")
      return 0
    fi
    sleep 0.1
  done
  cat "$folder/xvfb.log" >&2
  return 1
}

# fresh_prefix PREFIX: a new Wine prefix in PREFIX (anything there before is
# removed, so that nothing of an earlier run counts), with the settings that
# every Wine run of the tests shares (cmake/wine-run.sh); WINEPREFIX names it.
fresh_prefix() {
  if [[ -n ${WINEPREFIX:-} ]]; then wineserver -k 2>/dev/null || true; fi
  export WINEPREFIX=$1
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  source "$(dirname "${BASH_SOURCE[0]}")/../cmake/wine-run.sh"
  # Without the 32-bit Wine (wine32:i386), which the 64-bit programs do not
  # need, wineboot reports that it could not open syswow64\rundll32.exe: its
  # messages go to a log of their own.
  wineboot -i >"$WINEPREFIX.wineboot.log" 2>&1 ||
    { cat "$WINEPREFIX.wineboot.log" >&2; echo "wineboot could not make $WINEPREFIX" >&2; return 1; }
}

# host_locale FOLDER NAME: the host's locale NAME (ru_RU.UTF-8), from which
# Wine takes the system locale and code page, built into FOLDER with
# localedef, which needs no root and leaves the system's locales alone; sets
# LOCPATH and LANG to it, and clears the other locale variables.
host_locale() {
  local folder=$1 name=$2
  if [[ ! -d $folder/$name ]]; then
    mkdir -p "$folder"
    local made=$folder/$name.$$
    localedef -i "${name%%.*}" -f "${name#*.}" "$made" ||
      { echo "localedef could not build the locale $name (Debian package locales)" >&2; return 1; }
    # Another lane may have built it meanwhile; either copy serves.
    mv -T "$made" "$folder/$name" 2>/dev/null || rm -rf "$made"
  fi
  unset LC_ALL LC_CTYPE LC_MESSAGES LC_COLLATE LC_NUMERIC LC_TIME LC_MONETARY LANGUAGE
  export LOCPATH=$folder LANG=$name
}
