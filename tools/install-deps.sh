#!/usr/bin/env bash
# Installs the Debian packages given that are missing, all in one apt-get run
# and without recommended packages. The commands in tools/ call it once with
# everything they will need, before doing any work, so a missing package
# stops them at the start and never half-way.
#
# As root it installs them. As any other user it installs nothing: it prints
# the one line that installs them all (with sudo, or with su where sudo is
# missing or not set up for this user) and fails, so the command can simply
# be run again afterwards.
#
# Usage: tools/install-deps.sh PACKAGE...
set -euo pipefail

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "This needs a Debian system (dpkg and apt) with these packages: $*" >&2
  exit 1
fi

# Each package once, in the order given.
declare -A seen=()
missing=()
for pkg in "$@"; do
  [[ -n ${seen[$pkg]:-} ]] && continue
  seen[$pkg]=1
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0

install=(apt-get install -y --no-install-recommends "${missing[@]}")
# Package lists that do not know one of them (a fresh system has none at
# all) must be fetched first.
lists_ok=1
apt-get install -s -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1 || lists_ok=0

# What apt would fetch, from lists that are up to date; a figure, not a promise.
download_size() {
  apt-get install --print-uris -qq -y --no-install-recommends "${missing[@]}" 2>/dev/null |
    awk '/^\x27/ { n++; bytes += $3 } END { if (n) printf "%d packages, about %.0f MB to download", n, bytes / 1e6 }'
}

if [[ $(id -u) -ne 0 ]]; then
  steps=("${install[*]}")
  if ((lists_ok)); then
    size=$(download_size)
  else
    steps=("apt-get update" "${steps[@]}")
    size="the package lists are fetched first"
  fi
  if command -v sudo >/dev/null &&
    { [[ " $(id -nG) " == *" sudo "* ]] || sudo -n true 2>/dev/null; }; then
    line="sudo ${steps[0]}"
    ((${#steps[@]} == 1)) || line+=" && sudo ${steps[1]}"
  else
    line="su -c '${steps[0]}"
    ((${#steps[@]} == 1)) || line+=" && ${steps[1]}"
    line+="'"
  fi
  echo "Missing Debian packages (${#missing[@]}; ${size:-nothing to download}). Install them all with" >&2
  echo "  $line" >&2
  echo "and run the command again." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
lock=(-o DPkg::Lock::Timeout=900)
((lists_ok)) || apt-get "${lock[@]}" update
size=$(download_size)
echo "Installing ${#missing[@]} Debian packages${size:+ ($size)}: ${missing[*]}"
if ! apt-get "${lock[@]}" "${install[@]:1}"; then
  # Lists older than the registry name files it no longer has.
  apt-get "${lock[@]}" update
  apt-get "${lock[@]}" "${install[@]:1}"
fi
