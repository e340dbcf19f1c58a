#!/usr/bin/env python3
"""Writes a one-picture .ico of 16 colours (4 bits a pixel, opaque) from an
XPM of at most 16 colours: xpm-to-ico.py IN.xpm OUT.ico"""
import re
import struct
import sys

strings = re.findall(r'"([^"]*)"', open(sys.argv[1]).read())
width, height, ncolors, cpp = map(int, strings[0].split()[:4])
palette, index = [], {}
for line in strings[1:1 + ncolors]:
    key, rgb = line[:cpp], line[cpp:].split()[-1]
    index[key] = len(palette)
    palette.append(tuple(int(rgb[i:i + 2], 16) for i in (1, 3, 5)))
rows = strings[1 + ncolors:1 + ncolors + height]
assert len(palette) <= 16 and width % 8 == 0

xor = b""
for row in reversed(rows):  # bottom-up
    pixels = [index[row[i:i + cpp]] for i in range(0, width * cpp, cpp)]
    xor += bytes((pixels[i] << 4) | pixels[i + 1] for i in range(0, width, 2))
mask_row = (width // 8 + 3) // 4 * 4
and_mask = bytes(mask_row * height)  # every pixel opaque
colours = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette)
colours += bytes(4 * (16 - len(palette)))
header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 4, 0, len(xor) + len(and_mask),
                     0, 0, 16, 0)
image = header + colours + xor + and_mask
with open(sys.argv[2], "wb") as out:
    out.write(struct.pack("<HHH", 0, 1, 1))
    out.write(struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16))
    out.write(image)
