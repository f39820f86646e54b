#!/usr/bin/env python3
"""Draws the edit box test backgrounds into tests/fixtures/editbox/:

    normal.png    50 x 50  opaque blue    (0, 0, 200)
    pressed.png   50 x 50  opaque green   (0, 200, 0)
    disabled.png  50 x 50  opaque red     (200, 0, 0)
    sheet.png     a 160 x 50 sheet of the three, 5 pixels apart, with
    sheet.plist   its frame list: "eb_normal.png", "eb_pressed.png", "eb_disabled.png"

    tools/editbox-fixtures/make_fixtures.py [output directory]
"""
import os
import struct
import sys
import zlib

SIZE = 50
GAP = 5
COLOURS = [("normal", (0, 0, 200)), ("pressed", (0, 200, 0)), ("disabled", (200, 0, 0))]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    return data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "tests", "fixtures", "editbox")
    os.makedirs(out, exist_ok=True)
    for name, rgb in COLOURS:
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(SIZE, SIZE, lambda x, y, rgb=rgb: rgb + (255,)))

    width = len(COLOURS) * SIZE + (len(COLOURS) - 1) * GAP

    def sheet_pixel(x, y):
        index, inside = divmod(x, SIZE + GAP)
        if inside >= SIZE:
            return (0, 0, 0, 0)
        return COLOURS[index][1] + (255,)

    with open(os.path.join(out, "sheet.png"), "wb") as f:
        f.write(png(width, SIZE, sheet_pixel))

    frames = ""
    for i, (name, _) in enumerate(COLOURS):
        x = i * (SIZE + GAP)
        frames += (
            "<key>eb_%s.png</key><dict><key>frame</key><string>{{%d,0},{%d,%d}}</string>"
            "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
            "<key>sourceSize</key><string>{%d,%d}</string></dict>" % (name, x, SIZE, SIZE, SIZE, SIZE)
        )
    plist = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<plist version="1.0"><dict><key>frames</key><dict>%s</dict>'
        "<key>metadata</key><dict><key>format</key><integer>2</integer>"
        "<key>textureFileName</key><string>sheet.png</string>"
        "<key>size</key><string>{%d,%d}</string></dict></dict></plist>\n" % (frames, width, SIZE)
    )
    with open(os.path.join(out, "sheet.plist"), "w") as f:
        f.write(plist)


if __name__ == "__main__":
    main()
