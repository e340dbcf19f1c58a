#!/usr/bin/env bash
# Makes the Windows program's .ico files from the pictures they are drawn
# from; run once by hand when a picture changes, and commit the result, so
# that a build on Windows needs no drawing tools. Needs rsvg-convert
# (librsvg2-bin), icotool (icoutils) and Python 3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
icons=$here/../../icons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The application icon: the sizes Explorer and the task bar ask for; the
# largest is kept as PNG inside the .ico, as Windows expects of 256 x 256.
args=()
for size in 16 20 24 32 40 48 64 256; do
  rsvg-convert --width=$size --height=$size --format=png --output="$work/app$size.png" \
    "$icons/ranvel.svg"
  if ((size == 256)); then args+=(--raw="$work/app$size.png"); else args+=("$work/app$size.png"); fi
done
icotool --create --output="$here/ranvel.ico" "${args[@]}"

# The window icon: the 32 x 32 picture in 16 colours, as it stands.
"$here/xpm-to-ico.py" "$icons/window.xpm" "$here/window.ico"

# The close glyph, at 100, 125, 150 and 200 %.
args=()
for size in 16 20 24 32; do
  rsvg-convert --width=$size --height=$size --format=png --output="$work/close$size.png" \
    "$here/close.svg"
  args+=("$work/close$size.png")
done
icotool --create --output="$here/close.ico" "${args[@]}"
