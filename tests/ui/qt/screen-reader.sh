#!/usr/bin/env bash
# The program read from outside by a screen reader's interface (AT-SPI): on
# a virtual X display and a private session bus of its own, so that it
# touches no other desktop. Fails, naming the Debian package, when a part is
# missing.
#   tests/ui/qt/screen-reader.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

missing() {
  echo "screen reader check cannot run: install the Debian package $1 (A11Y_PACKAGES of tools/packages.sh)" >&2
  exit 1
}
command -v Xvfb >/dev/null || missing xvfb
command -v dbus-run-session >/dev/null || missing dbus-daemon
[[ -x /usr/libexec/at-spi-bus-launcher ]] || missing at-spi2-core
# Debian's own Python, where python3-pyatspi installs.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing python3-pyatspi
qt_plugins=$(/usr/lib/qt6/bin/qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[[ -e $qt_plugins/platforms/libqxcb.so ]] || missing qt6-qpa-plugins

# The accessibility bus puts its socket in XDG_RUNTIME_DIR (else in
# ~/.cache/at-spi, where two runs at once would take each other's): one of
# its own for this run.
runtime=$(mktemp -d -t ranvel-a11y-bus.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime dbus-run-session -- /usr/bin/python3 "$here/screen_reader.py" "$1"
