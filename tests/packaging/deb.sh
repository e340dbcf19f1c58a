#!/usr/bin/env bash
# Checks what the Debian package holds and what it depends on.
# Usage: deb.sh DEB_DIR
#   (env: RANVEL_APP_ID, RANVEL_ICON_SIZES, RANVEL_VERSION, RANVEL_DEB_VERSION,
#    RANVEL_WITH_SIM)
set -euo pipefail
out=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

debs=("$out"/ranvel_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "expected one ranvel_*.deb, found: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "ranvel_${RANVEL_DEB_VERSION}_$arch.deb" ]] || fail "file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == ranvel ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$RANVEL_DEB_VERSION" ]] || fail "Version is $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is $(field Architecture)"

depends=$(field Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6core6 libstdc++6 libc6; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib"
done
[[ $depends != *-dev* ]] || fail "Depends names a development package"
# The font the windows are laid out for; the icons are drawn at build time.
recommends=$(field Recommends)
[[ ", $recommends," == *", fonts-liberation,"* ]] || fail "Recommends lacks fonts-liberation: $recommends"

# dpkg-deb -c: mode, owner/group, size, date, time, path.
listing=$(dpkg-deb -c "$deb")
mode_of() { awk -v p="./$1" '$6 == p { print $1 }' <<<"$listing"; }
expected=("usr/bin/ranvel" "usr/share/applications/$RANVEL_APP_ID.desktop"
  "usr/share/metainfo/$RANVEL_APP_ID.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$RANVEL_APP_ID.svg")
for size in $RANVEL_ICON_SIZES; do
  expected+=("usr/share/icons/hicolor/${size}x$size/apps/$RANVEL_APP_ID.png")
done
expected+=("usr/share/man/man1/ranvel.1.gz" "usr/share/doc/ranvel/changelog.Debian.gz"
  "usr/share/lintian/overrides/ranvel")
((RANVEL_WITH_SIM)) && expected+=("usr/bin/ranvel-sim" "usr/share/man/man1/ranvel-sim.1.gz")
for path in "${expected[@]}"; do
  [[ -n $(mode_of "$path") ]] || fail "the package lacks /$path"
done
[[ -n $(mode_of usr/share/doc/ranvel/copyright) ]] || fail "the package lacks its copyright file"
# Read whole first: grep -q ending the pipe early would fail tar with SIGPIPE.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/ranvel/copyright)
grep -q '^License: Expat' <<<"$copyright" ||
  fail "the copyright file does not name the MIT (Expat) licence"
[[ $(mode_of usr/bin/ranvel) == -rwxr-xr-x ]] || fail "/usr/bin/ranvel has mode $(mode_of usr/bin/ranvel)"

# The changelog's latest entry is this very package, and the programs carry
# no symbols: debug information stays in the build.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
gzip -dc "$tree/usr/share/doc/ranvel/changelog.Debian.gz" >"$tree/changelog"
top=$(dpkg-parsechangelog -l "$tree/changelog" -S Version)
[[ $top == "$RANVEL_DEB_VERSION" ]] || fail "the changelog's latest entry is $top, not $RANVEL_DEB_VERSION"
programs=(usr/bin/ranvel)
((RANVEL_WITH_SIM)) && programs+=(usr/bin/ranvel-sim)
for program in "${programs[@]}"; do
  [[ $(file -b "$tree/$program") == *", stripped"* ]] || fail "/$program is not stripped"
done

# Nothing of the build (static libraries, headers, tests) may ride along.
extra=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" |
  grep -vxF -f <(printf '%s\n' "${expected[@]}") | grep -v '^usr/share/doc/' || true)
[[ -z $extra ]] || fail "unexpected files in the package: $extra"
awk '$2 != "root/root" { exit 1 }' <<<"$listing" || fail "files not owned by root"
echo "package $(basename "$deb") fine"
