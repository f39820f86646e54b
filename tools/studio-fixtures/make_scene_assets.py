#!/usr/bin/env python3
"""Writes the images, sprite sheet, particle system and tile maps that the scene documents of
make_csd.py refer to.

Usage: make_scene_assets.py OUTPUT_FOLDER

sheet.png, sheet.plist  a 32x16 sheet of two 16x16 frames: "red.png" (solid red, left) and
                        "green.png" (solid green, right); a format-2 property list.
solid.png               a 8x8 solid blue image.
box.png                 a 16x16 solid blue image, and
cross.png               a 16x16 green cross (two 2-pixel diagonals) on transparent pixels.
bar.png                 a 40x8 solid yellow image.
digits.png              a char map of two 8x10 cells: "1" red, "2" green.
glyphs.fnt, glyphs.png  a bitmap font (text form) of two glyphs: "A" red, 6x10, advancing 8 pixels,
                        "B" green, 6x10, advancing 9 pixels.
spark.png, spark.plist  a 4x4 white dot and a gravity particle system that emits it.
spark_bad.plist         a particle system asking for a negative number of particles.
tiles.png               a 16x16 tileset image of four 8x8 tiles.
map_ok.tmx              a 2x2 map whose one visible layer "ground" uses gids 1 to 4, one of them
                        flipped (the flip bits are no part of the gid).
map_empty.tmx           a map whose visible layer "nothing" holds only gid 0.
map_hidden.tmx          a map whose only layer is invisible and holds only gid 0.
map_nolayer.tmx         a map with a tileset and no layer.
map_broken.tmx          a file that is no XML document.
"""
import os
import struct
import sys
import zlib


def png(width, height, colour_at):
    rows = b"".join(b"\x00" + b"".join(bytes(colour_at(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


RED, GREEN, BLUE, WHITE = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)
YELLOW, CLEAR = (255, 255, 0, 255), (0, 0, 0, 0)


def plist(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n%s</dict>\n</plist>\n' % body)


def sheet_frame(name, x, side=16):
    return ('    <key>%s</key>\n    <dict>\n'
            '      <key>frame</key><string>{{%d,0},{%d,%d}}</string>\n'
            '      <key>offset</key><string>{0,0}</string>\n'
            '      <key>rotated</key><false/>\n'
            '      <key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>\n'
            '      <key>sourceSize</key><string>{%d,%d}</string>\n'
            '    </dict>\n' % (name, x, side, side, side, side, side, side))


def sheet_plist():
    return plist('  <key>frames</key>\n  <dict>\n%s%s  </dict>\n'
                 '  <key>metadata</key>\n  <dict>\n'
                 '    <key>format</key><integer>2</integer>\n'
                 '    <key>size</key><string>{32,16}</string>\n'
                 '    <key>textureFileName</key><string>sheet.png</string>\n'
                 '  </dict>\n' % (sheet_frame("red.png", 0), sheet_frame("green.png", 16)))


def spark_plist(max_particles=10):
    entries = [("maxParticles", "integer", max_particles), ("duration", "real", -1), ("emitterType", "integer", 0),
               ("particleLifespan", "real", 1), ("speed", "real", 10), ("startParticleSize", "real", 4),
               ("finishParticleSize", "real", -1), ("startColorRed", "real", 1), ("startColorGreen", "real", 1),
               ("startColorBlue", "real", 1), ("startColorAlpha", "real", 1), ("finishColorAlpha", "real", 0),
               ("blendFuncSource", "integer", 770), ("blendFuncDestination", "integer", 771),
               ("textureFileName", "string", "spark.png")]
    return plist("".join("  <key>%s</key><%s>%s</%s>\n" % (k, t, v, t) for k, t, v in entries))


def tmx(body, width=2, height=2):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.0" orientation="orthogonal" width="%d" height="%d" tilewidth="8" tileheight="8">\n'
            ' <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">\n'
            '  <image source="tiles.png" width="16" height="16"/>\n'
            ' </tileset>\n%s</map>\n' % (width, height, body))


def layer(name, gids, visible=True):
    return (' <layer name="%s" width="2" height="2"%s>\n  <data encoding="csv">%s</data>\n </layer>\n'
            % (name, "" if visible else ' visible="0"', ",".join(str(g) for g in gids)))


def glyphs_fnt():
    return ('info face="Glyphs" size=10 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
            'padding=0,0,0,0 spacing=0,0\n'
            'common lineHeight=10 base=10 scaleW=16 scaleH=16 pages=1 packed=0\n'
            'page id=0 file="glyphs.png"\n'
            'chars count=2\n'
            'char id=65 x=0 y=0 width=6 height=10 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n'
            'char id=66 x=8 y=0 width=6 height=10 xoffset=0 yoffset=0 xadvance=9 page=0 chnl=15\n')


def write_files(out, binary, text):
    """Writes the files of two maps from a name (relative to out) to bytes or to text."""
    for name, data in binary.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    for name, data in text.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    binary = {
        "sheet.png": png(32, 16, lambda x, y: RED if x < 16 else GREEN),
        "solid.png": png(8, 8, lambda x, y: BLUE),
        "box.png": png(16, 16, lambda x, y: BLUE),
        "cross.png": png(16, 16, lambda x, y: GREEN if abs(x - y) <= 1 or abs(x + y - 15) <= 1 else CLEAR),
        "bar.png": png(40, 8, lambda x, y: YELLOW),
        "digits.png": png(16, 10, lambda x, y: RED if x < 8 else GREEN),
        "glyphs.png": png(16, 16, lambda x, y: (RED if x < 6 else GREEN if 8 <= x < 14 else CLEAR) if y < 10 else CLEAR),
        "spark.png": png(4, 4, lambda x, y: WHITE),
        "tiles.png": png(16, 16, lambda x, y: (RED if x < 8 else GREEN) if y < 8 else (BLUE if x < 8 else WHITE)),
    }
    text = {
        "sheet.plist": sheet_plist(),
        "spark.plist": spark_plist(),
        "spark_bad.plist": spark_plist(-1),
        "map_ok.tmx": tmx(layer("ground", [1, 2, 3, 0x80000004])),
        "map_empty.tmx": tmx(layer("nothing", [0, 0, 0, 0])),
        "map_hidden.tmx": tmx(layer("hidden", [0, 0, 0, 0], visible=False)),
        "map_nolayer.tmx": tmx(""),
        "map_broken.tmx": "this is no map <<<\n",
        "glyphs.fnt": glyphs_fnt(),
    }
    write_files(out, binary, text)


if __name__ == "__main__":
    main()
