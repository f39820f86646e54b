#!/usr/bin/env python3
"""Draws the built-in particle texture: a 32 x 32 RGBA PNG of white pixels whose
alpha falls from about 239 at the centre to 0 at the border (a soft round spot).
The build embeds the PNG as cc_particle_spot_png (CMakeLists.txt).

    tools/make_particle_spot.py [output.png]   default: engine/resources/particle_spot.png
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
CENTRE = SIZE / 2.0
# The outermost pixel centres lie this far from the centre: alpha 0 there.
RADIUS = CENTRE - 0.5


def alpha_at(x, y):
    # Distance of the pixel centre from the centre of the image.
    d = math.hypot(x + 0.5 - CENTRE, y + 0.5 - CENTRE)
    if d >= RADIUS:
        return 0
    return int(round(255.0 * (1.0 - d / RADIUS) ** 1.5))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "engine", "resources", "particle_spot.png")
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter: none
        for x in range(SIZE):
            rows += bytes((255, 255, 255, alpha_at(x, y)))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)
    print("wrote %s (%d bytes)" % (out, len(png)))


if __name__ == "__main__":
    main()
