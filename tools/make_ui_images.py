#!/usr/bin/env python3
"""Draws the widgets' built-in images and writes them as PNG files and as the
base64 text the engine embeds (engine/resources/ui_images.inc):

    half circle  12 x 6   palette PNG, white, an anti-aliased half disc whose
                          flat side is the bottom row (the scroll bars' caps)
    body         12 x 1   palette PNG, opaque white (the scroll bars' body)
    circle       32 x 32  grey-and-alpha PNG, a white anti-aliased filled disc
                          (the page indicator's dots)

    tools/make_ui_images.py [output directory]   default: engine/resources
"""
import base64
import os
import struct
import sys
import zlib

# Sub-samples per pixel side for the anti-aliased edges.
SAMPLES = 8


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour_type, rows, extra=b""):
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        raw += row
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    data += extra
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    return data


def coverage(x, y, cx, cy, radius):
    """Share of the pixel (x, y) inside the disc of the radius around (cx, cy)."""
    inside = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px = x + (sx + 0.5) / SAMPLES
            py = y + (sy + 0.5) / SAMPLES
            if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
                inside += 1
    return inside / float(SAMPLES * SAMPLES)


def palette_png(width, height, alphas):
    """White pixels of the given alphas (rows of values 0..255) as a palette PNG."""
    levels = sorted({a for row in alphas for a in row})
    index = {a: i for i, a in enumerate(levels)}
    plte = b"".join(b"\xff\xff\xff" for _ in levels)
    trns = bytes(levels)
    rows = [bytes(index[a] for a in row) for row in alphas]
    return png(width, height, 3, rows, chunk(b"PLTE", plte) + chunk(b"tRNS", trns))


def half_circle():
    # Centre on the bottom edge of the 12 x 6 image (y grows downwards here).
    alphas = [[int(round(255 * coverage(x, y, 6.0, 6.0, 6.0))) for x in range(12)] for y in range(6)]
    return palette_png(12, 6, alphas)


def body():
    return palette_png(12, 1, [[255] * 12])


def circle():
    rows = []
    for y in range(32):
        row = bytearray()
        for x in range(32):
            row += bytes((255, int(round(255 * coverage(x, y, 16.0, 16.0, 16.0)))))
        rows.append(bytes(row))
    return png(32, 32, 4, rows)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "engine", "resources")
    images = [
        ("ui_half_circle", "HALF_CIRCLE_IMAGE", half_circle()),
        ("ui_body", "BODY_IMAGE", body()),
        ("ui_circle", "CIRCLE_IMAGE", circle()),
    ]
    text = ["// Drawn by tools/make_ui_images.py; do not edit. The widgets' built-in", "// images as base64 PNG text."]
    for name, symbol, data in images:
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(data)
        text.append('static const char* const %s = "%s";' % (symbol, base64.b64encode(data).decode("ascii")))
        print("wrote %s.png (%d bytes)" % (name, len(data)))
    with open(os.path.join(out, "ui_images.inc"), "w") as f:
        f.write("\n".join(text) + "\n")
    print("wrote ui_images.inc")


if __name__ == "__main__":
    main()
