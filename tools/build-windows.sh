#!/usr/bin/env bash
# Builds Ranvel for 64-bit Windows on Debian and packs it.
#
# Debian ships no Qt for Windows, so the first run builds Qt 6 for Windows
# from Debian's own qt6-base source with mingw-w64 (shared, minimal set of
# modules) and keeps it in ${XDG_CACHE_HOME:-$HOME/.cache}/ranvel/, keyed by
# the host Qt tools' version, the mingw compiler's version and the recipe
# below. A Qt build that did not finish is never used: the marker that makes
# a cached Qt valid is written after its install.
#
# Usage: tools/build-windows.sh [--qt-only]
#   Prints the Qt prefix on its last line with --qt-only.
#   RANVEL_JOBS sets the build's parallel jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/packages.sh

qt_only=0
[[ "${1:-}" == "--qt-only" ]] && qt_only=1

tools/install-deps.sh "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

jobs=${RANVEL_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ranvel

# --- Qt 6 for Windows --------------------------------------------------------

# Debian's patches for the host build are the same for this one; what Windows
# lacks or Ranvel does not use is left out, which halves the build. The
# bundled third-party libraries stand in for Debian's, which exist for Linux
# only. The dfsg source has no wintab headers (tablet events). freetype gives
# the offscreen platform plugin that the window tests use under Wine.
qt_configure_options=(
  -release -shared -nomake tests -nomake examples
  -qt-host-path /usr -xplatform win32-g++
  -no-pkg-config -no-icu -no-dbus -no-opengl -no-zstd -no-openssl
  -qt-zlib -qt-pcre -qt-harfbuzz -qt-libpng -no-libjpeg -qt-freetype
  -qt-doubleconversion
  -no-feature-network -no-feature-sql -no-feature-printsupport
  -no-feature-xml -no-feature-concurrent -no-feature-vulkan
  -no-feature-tabletevent
)

# The code of others that this Qt bundles (src/3rdparty), whose licence
# texts go with it.
qt_bundled=(zlib pcre2 harfbuzz-ng libpng freetype double-conversion md4c tinycbor easing icc
            pixman blake2 md4 md5 sha1 sha3 rfc6234)

qt_toolchain="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
"

package_version() { dpkg-query -W -f='${Version}' "$1"; }

host_qt_version=$(package_version qt6-base-dev-tools)
mingw_version=$(package_version g++-mingw-w64-x86-64-posix)
recipe=$(printf '%s\n' "${qt_configure_options[@]}" "$qt_toolchain" | sha256sum | cut -c1-12)
# Debian keeps the host Qt's CMake packages in its multiarch folder, which a
# search from the host path alone does not reach.
host_qt_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake
qt_key="qt-${host_qt_version}_mingw-${mingw_version}_${recipe}"
qt_prefix=$cache/$qt_key
qt_marker=$qt_prefix/.ranvel-complete

# The system's apt sources name the Debian archive; the same archive's
# source entries, in a private apt state, so that the system's own package
# lists stay as they are.
write_source_list() {
  local out=$1 codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  python3 - "$codename" >"$out" <<'EOF'
import glob, re, sys
codename = sys.argv[1]
ours = {codename, codename + "-updates", codename + "-security"}
lines = []

def keep(suites):
    return any(s in ours for s in suites)

for path in glob.glob("/etc/apt/sources.list.d/*.sources"):
    text = open(path).read()
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        key = None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0].isspace() and key:
                fields[key] += " " + line.strip()
                continue
            key, _, value = line.partition(":")
            key = key.strip().lower()
            fields[key] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        suites = fields.get("suites", "").split()
        if not keep(suites):
            continue
        opts = f" [signed-by={fields['signed-by']}]" if "signed-by" in fields else ""
        for uri in fields.get("uris", "").split():
            for suite in suites:
                lines.append(f"deb-src{opts} {uri} {suite} {fields.get('components', '')}")

for path in ["/etc/apt/sources.list"] + glob.glob("/etc/apt/sources.list.d/*.list"):
    try:
        text = open(path).read()
    except OSError:
        continue
    for line in text.splitlines():
        words = line.split()
        if not words or words[0] != "deb":
            continue
        rest = words[1:]
        opts = ""
        if rest and rest[0].startswith("["):
            while rest and not rest[0].endswith("]"):
                opts += rest.pop(0) + " "
            opts += rest.pop(0)
            opts = " " + opts
        if len(rest) >= 2 and keep([rest[1]]):
            lines.append("deb-src" + opts + " " + " ".join(rest))

if not lines:
    sys.exit(f"no Debian archive for {codename} in the apt sources")
print("\n".join(dict.fromkeys(lines)))
EOF
}

fetch_qt_source() {
  local work=$1 apt=$1/apt
  mkdir -p "$apt/lists/partial" "$apt/archives/partial"
  write_source_list "$apt/sources.list"
  echo "== Qt for Windows: source entries"
  cat "$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt" -o "APT::Sandbox::User=root"
              -o "Acquire::Retries=5")
  apt-get "${opts[@]}" update
  (cd "$work" && apt-get "${opts[@]}" source "qt6-base=$host_qt_version")
}

build_qt() {
  local work=$cache/work-$qt_key
  echo "== Qt for Windows: building $qt_key (first run only; about 1 CPU-hour)"
  local started=$SECONDS
  rm -rf "$work" "$qt_prefix"
  mkdir -p "$work"
  fetch_qt_source "$work"
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
  [[ -n "$src" ]] || { echo "apt-get source gave no qt6-base folder" >&2; exit 1; }
  printf '%s' "$qt_toolchain" >"$work/mingw.cmake"
  mkdir -p "$work/build"
  (cd "$work/build" && "$src/configure" -prefix "$qt_prefix" "${qt_configure_options[@]}" \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" \
       -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake_dir")
  # About a thousand steps, many with warnings of Qt's own: every hundredth
  # step and the errors on screen, everything in the log.
  local log=$work/build.log
  echo "== Qt for Windows: compiling with $jobs jobs (log: $log)"
  cmake --build "$work/build" --parallel "$jobs" 2>&1 | tee "$log" | awk '
    /^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2), n, "/"); if (n[1] % 100 == 0) { print "   " $1; fflush() } next }
    /error|FAILED/ { print; fflush() }' ||
    { echo "Qt for Windows did not build; the whole log: $log" >&2; exit 1; }
  cmake --install "$work/build" >"$work/install.log"
  # Qt's DLLs need the compiler's runtime DLLs; beside them, the programs
  # built against this Qt find them too.
  local dll
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$("$triplet-g++-posix" -print-file-name="$dll")" "$qt_prefix/bin/"
  done
  # The licence texts of Qt and of the libraries it bundles go with it.
  local licences=$qt_prefix/licences
  mkdir -p "$licences"
  cp -r "$src"/LICENSE* "$licences/"
  cp "$src/debian/copyright" "$licences/debian-copyright"
  local lib
  for lib in "${qt_bundled[@]}"; do
    mkdir -p "$licences/$lib"
    find "$src/src/3rdparty/$lib" -maxdepth 1 -type f \( -iname 'LICEN[CS]E*' -o -iname 'COPYING*' \
      -o -name qt_attribution.json \) -exec cp {} "$licences/$lib/" \;
  done
  echo "$host_qt_version $mingw_version $recipe" >"$qt_marker"
  rm -rf "$work"
  echo "== Qt for Windows: built in $((SECONDS - started)) s with $jobs jobs"
}

ensure_qt() {
  mkdir -p "$cache"
  # One build at a time; a second run waits and then finds it done.
  exec 9>"$cache/$qt_key.lock"
  flock 9
  if [[ -f "$qt_marker" ]]; then
    echo "== Qt for Windows: cached in $qt_prefix"
  else
    build_qt
  fi
  flock -u 9
}

ensure_qt
if ((qt_only)); then
  echo "$qt_prefix"
  exit 0
fi

# --- Ranvel for Windows ------------------------------------------------------

out=$root/build/windows
build=$out/build
version=$(sed -n 's/^project(Ranvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=Ranvel-$version-win64
stage=$out/$name

echo "== Ranvel for Windows: build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DRANVEL_QT_PREFIX="$qt_prefix" -DCMAKE_BUILD_TYPE=Release -DRANVEL_WERROR=ON
cmake --build "$build" -j "$jobs" --target Ranvel

# Imports that every Windows has in its system folder. Anything else that a
# program file of the folder imports must be in the folder.
system_dlls=(
  advapi32 authz comctl32 comdlg32 d2d1 d3d11 d3d12 d3d9 dwmapi dwrite dxgi gdi32 imm32
  kernel32 mpr msvcrt netapi32 ntdll ole32 oleaut32 setupapi shcore shell32 shlwapi user32
  userenv uxtheme version winmm ws2_32 wtsapi32
)
is_system_dll() {
  local dll=${1,,}
  dll=${dll%.dll}
  [[ $dll == api-ms-win-* || $dll == ext-ms-win-* ]] && return 0
  local known
  for known in "${system_dlls[@]}"; do
    [[ $dll == "$known" ]] && return 0
  done
  return 1
}
imports() { "$triplet-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# Copies into the folder the DLLs that its program files import, from Qt's
# bin folder (which holds the compiler's runtime too), until none is missing.
gather_dlls() {
  local queue=("$@") file dll found
  while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
      [[ -n $dll ]] || continue
      found=$(find "$stage" -maxdepth 1 -iname "$dll" | head -n1)
      [[ -n $found ]] && continue
      is_system_dll "$dll" && continue
      found=$(find "$qt_prefix/bin" -maxdepth 1 -iname "$dll" | head -n1)
      if [[ -z $found ]]; then
        echo "$(basename "$file") imports $dll, which is neither in the package nor a Windows DLL" >&2
        exit 1
      fi
      cp "$found" "$stage/"
      queue+=("$stage/$(basename "$found")")
    done < <(imports "$file")
  done
}

echo "== Ranvel for Windows: $stage"
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licences"
cp "$build/ui/Ranvel.exe" "$stage/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt_prefix"/plugins/styles/*.dll "$stage/styles/" 2>/dev/null || true
mapfile -t program_files < <(find "$stage" -iname '*.exe' -o -iname '*.dll')
gather_dlls "${program_files[@]}"
find "$stage" \( -iname '*.exe' -o -iname '*.dll' \) -exec "$triplet-strip" --strip-unneeded {} +

# Licence texts, with Windows line ends so that Notepad shows them right.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf LICENSE "$stage/LICENSE.txt"
mkdir -p "$stage/licences/Qt"
(cd "$qt_prefix/licences" && find . -type f) | while read -r f; do
  dest=$stage/licences/Qt/$f
  [[ ${f##*/} == *.* ]] || dest+=.txt
  mkdir -p "$(dirname "$dest")"
  crlf "$qt_prefix/licences/$f" "$dest"
done
crlf /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/licences/gcc-runtime.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/mingw-w64-winpthreads.txt"

# Unzipped anywhere, the folder runs: check that once more on the result.
while read -r file; do
  while read -r dll; do
    [[ -z $dll ]] || is_system_dll "$dll" || [[ -n $(find "$stage" -maxdepth 1 -iname "$dll") ]] ||
      { echo "$file imports $dll, which the package lacks" >&2; exit 1; }
  done < <(imports "$file")
done < <(find "$stage" -iname '*.exe' -o -iname '*.dll')

echo "== Ranvel for Windows: $name.zip"
rm -f "$out/$name.zip"
(cd "$out" && zip -q -r -9 "$name.zip" "$name")

echo "== Ranvel for Windows: $name-setup.exe"
# The installer's lists of what to install and to remove again.
nsis=$out/nsis
rm -rf "$nsis"
mkdir -p "$nsis"
winpath() { local p=${1#./}; [[ $p == . ]] && p=; p=${p//\//\\}; echo "\$INSTDIR${p:+\\$p}"; }
(cd "$stage" && find . -type d | sort) | while read -r dir; do
  echo "SetOutPath \"$(winpath "$dir")\""
  find "$stage/$dir" -maxdepth 1 -type f | sort | sed 's/.*/File "&"/'
done >"$nsis/install.nsh"
(cd "$stage" && find . -type f | sort) | while read -r f; do
  echo "Delete \"$(winpath "$f")\""
done >"$nsis/delete.nsh"
(cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
  echo "RMDir \"$(winpath "$dir")\""
done >"$nsis/rmdir.nsh"
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DPROGRAM_DIR="$stage" -DICON="$build/packaging/windows-icon/ranvel.ico" \
  -DFILES="$nsis/install.nsh" -DDELETES="$nsis/delete.nsh" -DRMDIRS="$nsis/rmdir.nsh" \
  -DSIZE_KB="$(du -sk "$stage" | cut -f1)" -DOUTFILE="$out/$name-setup.exe" \
  packaging/windows/Ranvel.nsi

echo "== Ranvel for Windows: done"
ls -l "$out/$name.zip" "$out/$name-setup.exe"
