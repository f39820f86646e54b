#!/usr/bin/env python3
"""Writes one armature, "hero", as an armature configuration file in three forms, plus its sheet.

Usage: make_armatures.py OUTPUT_FOLDER

Also writes rider.ExportJson, an armature whose bones show a sprite ("seat"), the armature "hero"
nested inside it ("mount", its first key frame raising the event "mounted") and a particle system
("fx", spark.plist, which has no key frames in "ride"), and spark.plist itself.

Into OUTPUT_FOLDER/walker/ it writes the armature the script tests drive, also named "hero" (so it
lives in a folder of its own): bones hip -> leg -> foot and hip -> arm, movements "walk" (30 frames,
looping, the foot raising "step" at frame 10 and standing 40 px right of the hip at frame 0, 80 px at
frame 15) and "jump" (20 frames, once), over walker.png, a sheet of two solid 16x16 frames (red.png,
green.png: only the foot shows green). crowd_a, crowd_b and crowd_c.ExportJson are three more small
configuration files (armatures "crowd_a" ... over the same sheet) for asynchronous loads.

Writes hero.xml, hero.ExportJson (version 1.5) and hero.csb (the compact twin of the JSON, through
tools/studio-fixtures/make_cocobin.py), and hero.plist with hero.png (a 64x32 sheet of three 16x16
frames: root.png red, body.png green, head.png blue). All three forms give the same records: the
XML has y values and y skews negated, skews in degrees, durations instead of frame indexes, and
the closing copy of each bone's last keyframe is written out in the JSON form, where the reader
does not append it. Root-bone keyframes are identities, so the XML reader's re-expression of a
child's keyframe relative to its parent's changes nothing. Easing parameters exist in the JSON
and binary forms only (the XML form has none).
"""
import json
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "studio-fixtures"))
import make_cocobin  # noqa: E402

VERSION = 1.5
FRAMES = {"root.png": (0, 0, (255, 0, 0)), "body.png": (16, 0, (0, 255, 0)), "head.png": (32, 0, (0, 0, 255))}

BONES = [
    {"name": "root", "parent": None, "z": 0, "displays": ["root.png"]},
    {"name": "body", "parent": "root", "z": 1, "displays": ["body.png", "head.png"]},
    {"name": "head", "parent": "root", "z": 2, "displays": ["head.png"]},
]


def frame(duration, x=0.0, y=0.0, kx=0.0, ky=0.0, cx=1.0, cy=1.0, di=0, twe=0, evt=None, params=None,
          color=None, blend=None, tween=True):
    return {"duration": duration, "x": x, "y": y, "kX": kx, "kY": ky, "cX": cx, "cY": cy, "dI": di, "twE": twe,
            "evt": evt, "twEP": params, "color": color, "blend": blend, "tween": tween}


MOVEMENTS = [
    {"name": "walk", "dr": 30, "to": 5, "drTW": 30, "lp": True, "twE": 0, "bones": {
        "root": [frame(10, evt="step"), frame(20)],
        "body": [frame(10, x=4.0, y=2.0, kx=0.5, ky=0.5, twe=10, params=[0.25, 0.1, 0.25, 1.0]),
                 frame(20, x=8.0, y=-2.0, kx=-0.5, ky=-0.5, cx=1.5, di=1, color=(200, 255, 128, 0))],
        "head": [frame(15, x=1.0, y=10.0, evt="blink"), frame(15, x=1.0, y=12.0, blend=(770, 1))],
    }},
    {"name": "jump", "dr": 12, "to": 0, "drTW": 12, "lp": False, "twE": 3, "bones": {
        "root": [frame(12)],
        "body": [frame(6, y=5.0, kx=1.0, ky=1.0, tween=False), frame(6, y=20.0, kx=2.5, ky=2.5)],
    }},
]

TEXTURES = [
    {"name": "body", "width": 16.0, "height": 16.0, "pX": 0.25, "pY": 0.75,
     "contours": [[(0.0, 0.0), (16.0, 0.0), (16.0, 16.0), (0.0, 16.0)]]},
    {"name": "head", "width": 16.0, "height": 16.0, "pX": 0.5, "pY": 0.5, "contours": []},
]

BLEND_XML = {(1, 771): 0, (774, 771): 3, (1, 769): 5, (770, 1): 8}


def with_closing(frames):
    """(frame index, frame, is closing copy) for each keyframe and the closing copy of the last."""
    out, index = [], 0
    for f in frames:
        out.append((index, f, False))
        index += f["duration"]
    out.append((index, dict(frames[-1], evt=None), True))
    return out


def json_document():
    bones = []
    for b in BONES:
        bone = {"name": b["name"]}
        if b["parent"]:
            bone["parent"] = b["parent"]
        bone["z"] = b["z"]
        bone["display_data"] = [{"name": d, "displayType": 0,
                                 "skin_data": [{"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}]}
                                for d in b["displays"]]
        bones.append(bone)
    movements = []
    for m in MOVEMENTS:
        mov_bones = []
        for name, frames in m["bones"].items():
            frame_data = []
            for index, f, _ in with_closing(frames):
                fd = {"fi": index, "x": f["x"], "y": f["y"], "kX": f["kX"], "kY": f["kY"], "cX": f["cX"],
                      "cY": f["cY"], "dI": f["dI"], "twE": f["twE"], "tweenFrame": f["tween"]}
                if f["blend"]:
                    fd["bd_src"], fd["bd_dst"] = f["blend"]
                if f["evt"]:
                    fd["evt"] = f["evt"]
                if f["twEP"]:
                    fd["twEP"] = f["twEP"]
                if f["color"]:
                    fd["color"] = dict(zip("argb", f["color"]))
                frame_data.append(fd)
            mov_bones.append({"name": name, "dl": 0.0, "frame_data": frame_data})
        movements.append({"name": m["name"], "dr": m["dr"], "lp": m["lp"], "to": m["to"], "drTW": m["drTW"],
                          "twE": m["twE"], "mov_bone_data": mov_bones})
    textures = []
    for t in TEXTURES:
        textures.append({"name": t["name"], "width": t["width"], "height": t["height"], "pX": t["pX"],
                         "pY": t["pY"],
                         "contour_data": [{"vertex": [{"x": x, "y": y} for x, y in reversed(c)]}
                                          for c in t["contours"]]})
    return {"content_scale": 1.0,
            "armature_data": [{"strVersion": str(VERSION), "version": VERSION, "name": "hero", "bone_data": bones}],
            "animation_data": [{"name": "hero", "mov_data": movements}],
            "texture_data": textures,
            "config_file_path": ["hero.png"]}


def num(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


def xml_document():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<skeleton name="hero" version="1.0" frameRate="60">',
             "  <armatures>", '    <armature name="hero">']
    for b in BONES:
        parent = ' parent="%s"' % b["parent"] if b["parent"] else ""
        lines.append('      <b name="%s"%s z="%d">' % (b["name"], parent, b["z"]))
        lines += ['        <d name="%s"/>' % d for d in b["displays"]]
        lines.append("      </b>")
    lines += ["    </armature>", "  </armatures>", "  <animations>", '    <animation name="hero">']
    for m in MOVEMENTS:
        lines.append('      <mov name="%s" dr="%d" to="%d" drTW="%d" lp="%d" twE="%d">'
                     % (m["name"], m["dr"], m["to"], m["drTW"], 1 if m["lp"] else 0, m["twE"]))
        for name, frames in m["bones"].items():
            lines.append('        <b name="%s">' % name)
            for f in frames:
                attrs = 'x="%s" y="%s" kX="%s" kY="%s" cX="%s" cY="%s" dI="%d" dr="%d" twE="%d" tweenFrame="%s"' % (
                    num(f["x"]), num(-f["y"]), num(math.degrees(f["kX"])), num(-math.degrees(f["kY"])),
                    num(f["cX"]), num(f["cY"]), f["dI"], f["duration"], f["twE"], "true" if f["tween"] else "false")
                if f["blend"]:
                    attrs += ' bd="%d"' % BLEND_XML[tuple(f["blend"])]
                if f["evt"]:
                    attrs += ' evt="%s"' % f["evt"]
                if f["color"]:
                    a, r, g, b = f["color"]
                    lines.append("          <f %s>" % attrs)
                    lines.append('            <colorTransform a="%d" r="%d" g="%d" b="%d" aM="0" rM="0" gM="0" bM="0"/>'
                                 % (a, r, g, b))
                    lines.append("          </f>")
                else:
                    lines.append("          <f %s/>" % attrs)
            lines.append("        </b>")
        lines.append("      </mov>")
    lines += ["    </animation>", "  </animations>", '  <TextureAtlas name="hero" imagePath="hero.png">']
    for t in TEXTURES:
        px, py = t["pX"] * t["width"], t["height"] - t["pY"] * t["height"]
        lines.append('    <SubTexture name="%s" width="%s" height="%s" pX="%s" pY="%s">'
                     % (t["name"], num(t["width"]), num(t["height"]), num(px), num(py)))
        for c in t["contours"]:
            lines.append("      <con>")
            lines += ['        <con_vt x="%s" y="%s"/>' % (num(x), num(-y)) for x, y in c]
            lines.append("      </con>")
        lines.append("    </SubTexture>")
    lines += ["  </TextureAtlas>", "</skeleton>", ""]
    return "\n".join(lines)


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def sheet_pixel(x, y):
    for _, (fx, fy, rgb) in FRAMES.items():
        if fx <= x < fx + 16 and fy <= y < fy + 16:
            return (*rgb, 255)
    return (0, 0, 0, 0)


def plist():
    entries = "".join(
        "<key>%s</key><dict><key>frame</key><string>{{%d,%d},{16,16}}</string><key>offset</key>"
        "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>"
        % (name, fx, fy) for name, (fx, fy, _) in FRAMES.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>frames</key><dict>%s</dict>'
            "<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
            "<string>hero.png</string><key>size</key><string>{64,32}</string></dict></dict></plist>\n" % entries)


def rider_document():
    skin = [{"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}]
    frame0 = {"fi": 0, "x": 0.0, "y": 0.0, "kX": 0.0, "kY": 0.0, "cX": 1.0, "cY": 1.0, "dI": 0}
    return {"content_scale": 1.0,
            "armature_data": [{"strVersion": "1.5", "version": 1.5, "name": "rider", "bone_data": [
                {"name": "seat", "z": 0, "display_data": [{"name": "root.png", "displayType": 0, "skin_data": skin}]},
                {"name": "mount", "parent": "seat", "z": 1,
                 "display_data": [{"name": "hero", "displayType": 1}]},
                {"name": "fx", "z": 2, "display_data": [{"plist": "spark.plist", "displayType": 2}]}]}],
            "animation_data": [{"name": "rider", "mov_data": [{"name": "ride", "dr": 20, "lp": True, "to": 0,
                                                               "drTW": 20, "twE": 0, "mov_bone_data": [
                {"name": "seat", "frame_data": [frame0, dict(frame0, fi=20, x=10.0)]},
                {"name": "mount", "frame_data": [dict(frame0, evt="mounted"), dict(frame0, fi=20)]}]}]}],
            "texture_data": [], "config_file_path": []}


def particle_plist():
    entries = {"maxParticles": 10, "duration": -1.0, "particleLifespan": 1.0, "startParticleSize": 4.0,
               "finishParticleSize": 1.0, "startColorRed": 1.0, "startColorAlpha": 1.0, "emitterType": 0,
               "speed": 10.0, "angle": 90.0, "blendFuncSource": 770, "blendFuncDestination": 1}
    body = "".join("<key>%s</key><%s>%s</%s>" % (k, "integer" if isinstance(v, int) else "real", v,
                                                     "integer" if isinstance(v, int) else "real")
                   for k, v in entries.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>%s'
            "<key>textureFileName</key><string>hero.png</string></dict></plist>\n" % body)


WALKER_FRAMES = {"red.png": (0, (255, 0, 0)), "green.png": (16, (0, 255, 0))}


def walker_document(name, feet_x=(40.0, 60.0, 80.0)):
    skin = [{"x": 0.0, "y": 0.0, "cX": 1.0, "cY": 1.0, "kX": 0.0, "kY": 0.0}]

    def bone(bone_name, parent, z, display):
        b = {"name": bone_name, "z": z, "display_data": [{"name": display, "displayType": 0, "skin_data": skin}]}
        if parent:
            b["parent"] = parent
        return b

    def key(fi, x=0.0, y=0.0, evt=None):
        k = {"fi": fi, "x": x, "y": y, "kX": 0.0, "kY": 0.0, "cX": 1.0, "cY": 1.0, "dI": 0, "twE": 0,
             "tweenFrame": True}
        if evt:
            k["evt"] = evt
        return k

    still = lambda last, x=0.0, y=0.0: [key(0, x, y), key(last, x, y)]  # noqa: E731
    walk = [{"name": "hip", "dl": 0.0, "frame_data": still(30)},
            {"name": "leg", "dl": 0.0, "frame_data": still(30, 0.0, 0.0)},
            {"name": "foot", "dl": 0.0, "frame_data": [key(0, feet_x[0]), key(10, feet_x[1], evt="step"),
                                                       key(15, feet_x[2]), key(30, feet_x[0])]},
            {"name": "arm", "dl": 0.0, "frame_data": still(30, -40.0)}]
    jump = [{"name": "hip", "dl": 0.0, "frame_data": [key(0), key(10, 0.0, 30.0), key(20)]},
            {"name": "foot", "dl": 0.0, "frame_data": still(20, feet_x[0])}]
    return {"content_scale": 1.0,
            "armature_data": [{"strVersion": "1.5", "version": 1.5, "name": name, "bone_data": [
                bone("hip", None, 0, "red.png"), bone("leg", "hip", 1, "red.png"),
                bone("foot", "leg", 2, "green.png"), bone("arm", "hip", 3, "red.png")]}],
            "animation_data": [{"name": name, "mov_data": [
                {"name": "walk", "dr": 30, "lp": True, "to": 0, "drTW": 30, "twE": 0, "mov_bone_data": walk},
                {"name": "jump", "dr": 20, "lp": False, "to": 0, "drTW": 20, "twE": 0, "mov_bone_data": jump}]}],
            "texture_data": [{"name": name + "_green", "width": 16.0, "height": 16.0, "pX": 0.5, "pY": 0.5,
                              "contour_data": []}],
            "config_file_path": ["walker.png"]}


def walker_plist():
    entries = "".join(
        "<key>%s</key><dict><key>frame</key><string>{{%d,0},{16,16}}</string><key>offset</key>"
        "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>"
        % (name, fx) for name, (fx, _) in WALKER_FRAMES.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>frames</key><dict>%s</dict>'
            "<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
            "<string>walker.png</string><key>size</key><string>{32,16}</string></dict></dict></plist>\n" % entries)


def walker_pixel(x, y):
    for fx, rgb in WALKER_FRAMES.values():
        if fx <= x < fx + 16:
            return (*rgb, 255)
    return (0, 0, 0, 0)


def write_walker(out):
    folder = os.path.join(out, "walker")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "hero.ExportJson"), "w") as f:
        json.dump(walker_document("hero"), f, indent=1)
    for suffix in "abc":
        with open(os.path.join(folder, "crowd_%s.ExportJson" % suffix), "w") as f:
            json.dump(walker_document("crowd_" + suffix), f, indent=1)
    with open(os.path.join(folder, "walker.plist"), "w") as f:
        f.write(walker_plist())
    with open(os.path.join(folder, "walker.png"), "wb") as f:
        f.write(png(32, 16, walker_pixel))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    document = json_document()
    with open(os.path.join(out, "hero.ExportJson"), "w") as f:
        json.dump(document, f, indent=1)
    with open(os.path.join(out, "hero.csb"), "wb") as f:
        f.write(make_cocobin.encode(document))
    with open(os.path.join(out, "hero.xml"), "w") as f:
        f.write(xml_document())
    with open(os.path.join(out, "hero.plist"), "w") as f:
        f.write(plist())
    with open(os.path.join(out, "hero.png"), "wb") as f:
        f.write(png(64, 32, sheet_pixel))
    with open(os.path.join(out, "rider.ExportJson"), "w") as f:
        json.dump(rider_document(), f, indent=1)
    with open(os.path.join(out, "spark.plist"), "w") as f:
        f.write(particle_plist())
    write_walker(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
