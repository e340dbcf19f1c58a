#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins for dpkg-query, apt-get, id and
# sudo: what it installs as root, and the one line it prints for other users.
# Usage: install-deps-test.sh PATH_TO_INSTALL_DEPS
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-ins read their answers from the environment and log every call.
bin=$work/bin
mkdir "$bin"
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
for pkg in $FAKE_INSTALLED; do
  [ "$pkg" = "$3" ] && { printf 'install ok installed'; exit 0; }
done
exit 1
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_LOG"
case " $* " in
  *" -s "*) [ "$FAKE_LISTS" = known ] ;;
  *" --print-uris "*) echo "'http://deb/a.deb' a.deb 2500000 MD5Sum:0" ;;
  *) exit 0 ;;
esac
EOF
cat >"$bin/id" <<'EOF'
#!/bin/sh
case $1 in -u) echo "$FAKE_UID" ;; -nG) echo "$FAKE_GROUPS" ;; esac
EOF
cat >"$bin/sudo" <<'EOF'
#!/bin/sh
[ "$FAKE_SUDO_NOPASSWD" = yes ]
EOF
chmod +x "$bin"/*
ln -s "$(command -v bash)" "$bin/bash"
ln -s "$(command -v awk)" "$bin/awk"

# case NAME UID GROUPS SUDO(yes|no|nopasswd) LISTS(known|empty) INSTALLED EXPECT_RC EXPECT_LINE EXPECT_CALLS
#   EXPECT_LINE: the command line printed for the user ('' for none);
#   EXPECT_CALLS: the apt-get calls that change the system, in order, joined by ' | '.
check() {
  local name=$1 uid=$2 groups=$3 sudo=$4 lists=$5 installed=$6 want_rc=$7 want_line=$8 want_calls=$9
  local log=$work/$name.log err=$work/$name.err rc=0 line calls
  : >"$log"
  local path=$bin
  if [[ $sudo == no ]]; then
    path=$work/$name.bin
    mkdir "$path"
    for tool in "$bin"/*; do [[ ${tool##*/} == sudo ]] || ln -s "$tool" "$path/"; done
  fi
  env -i PATH="$path" FAKE_LOG="$log" FAKE_UID="$uid" FAKE_GROUPS="$groups" FAKE_LISTS="$lists" \
    FAKE_INSTALLED="$installed" FAKE_SUDO_NOPASSWD=$([[ $sudo == nopasswd ]] && echo yes || echo no) \
    "$bin/bash" "$script" cmake g++ cmake qt6-base-dev wine >/dev/null 2>"$err" || rc=$?
  line=$(sed -n 's/^  //p' "$err")
  calls=$(grep -v -e ' -s ' -e ' --print-uris ' "$log" | sed 's/ -o DPkg::Lock::Timeout=900//' |
    paste -sd '|' | sed 's/|/ | /g' || true)
  if [[ $rc != "$want_rc" || $line != "$want_line" || $calls != "$want_calls" ]]; then
    echo "FAIL $name: exit $rc (want $want_rc)"
    echo "  printed: $line"
    echo "  wanted:  $want_line"
    echo "  apt-get: $calls"
    echo "  wanted:  $want_calls"
    sed 's/^/  stderr: /' "$err"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

install="apt-get install -y --no-install-recommends g++ qt6-base-dev wine"
check all-there 0 root no known "cmake g++ qt6-base-dev wine" 0 "" ""
check root-installs-missing-once 0 root no known "cmake" 0 "" "$install"
check root-fetches-lists-first 0 root no empty "cmake" 0 "" "apt-get update | $install"
check user-with-sudo 1000 "alice sudo" yes known "cmake" 1 "sudo $install" ""
check user-without-sudo 1000 "bob" no known "cmake" 1 "su -c '$install'" ""
check user-not-in-sudoers 1000 "carol" yes known "cmake" 1 "su -c '$install'" ""
check user-sudo-without-password 1000 "dave" nopasswd known "cmake" 1 "sudo $install" ""
check user-lists-empty-sudo 1000 "alice sudo" yes empty "cmake" 1 \
  "sudo apt-get update && sudo $install" ""
check user-lists-empty-su 1000 "bob" no empty "cmake" 1 "su -c 'apt-get update && $install'" ""
((failures == 0))
