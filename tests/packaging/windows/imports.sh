#!/usr/bin/env bash
# The import check (cmake/CheckImports.cmake) on small programs built here,
# one for each way a program can fail to start on Windows 7, and on the
# program itself.
# Usage: imports.sh COMPILER OBJDUMP SOURCE_DIR DLLS NEWER_FUNCTIONS RANVEL_EXE
set -euo pipefail
compiler=$1 objdump=$2 source=$3 dlls=$4 newer=$5 ranvel=$6
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/ranvel-imports.XXXXXX")
trap 'rm -rf "$work"' EXIT

check() {
  cmake -DOBJDUMP="$objdump" -DFILE="$1" -DALLOWED_DLLS="$dlls" -DNEWER_FUNCTIONS="$newer" \
    -P "$source/cmake/CheckImports.cmake" >"$work/out" 2>&1
}

# name | compiler options | source | what the check must say ("" for a pass)
cases=(
  "plain|-static|int main() { return 0; }|"
  "c++ runtime as DLL||#include <string>
int main(int argc, char**) { return static_cast<int>(std::to_string(argc).size()); }|libstdc++-6.dll, which is not"
  "newer function|-static|#include <windows.h>
extern \"C\" __declspec(dllimport) void WINAPI GetSystemTimePreciseAsFileTime(FILETIME*);
int main() { FILETIME t; GetSystemTimePreciseAsFileTime(&t); return 0; }|GetSystemTimePreciseAsFileTime from kernel32, which Windows 7 lacks"
  "newer function, declared by the headers for Windows 10|-static|#include <windows.h>
int main() { return GetDpiForWindow(GetDesktopWindow()) == 0; }|GetDpiForWindow from user32, which Windows 7 lacks"
  "DLL outside the list|-static|#include <windows.h>
#include <dbghelp.h>
int main() { return SymCleanup(GetCurrentProcess()) ? 0 : 1; }|dbghelp.dll, which is not"
  "header asks for Windows 10|-static -Wl,--subsystem,console:10.0|int main() { return 0; }|asks for Windows 10.0 (Subsystem)"
)
for row in "${cases[@]}"; do
  IFS='|' read -r -d '' name options code want <<<"$row" || true
  want=${want%$'\n'}
  printf '%s\n' "$code" >"$work/program.cpp"
  libs=
  [[ $name == "DLL outside the list" ]] && libs=-ldbghelp
  # shellcheck disable=SC2086
  "$compiler" -std=c++20 $options -o "$work/program.exe" "$work/program.cpp" $libs ||
    fail "$name: the program did not build"
  if [[ -z $want ]]; then
    check "$work/program.exe" || { cat "$work/out" >&2; fail "$name: the check refused it"; }
  else
    ! check "$work/program.exe" || { cat "$work/out" >&2; fail "$name: the check passed it"; }
    grep -qF "$want" "$work/out" || { cat "$work/out" >&2; fail "$name: the check did not say \"$want\""; }
  fi
  echo "ok: $name"
done

check "$ranvel" || { cat "$work/out" >&2; fail "Ranvel.exe does not pass"; }
cat "$work/out"
