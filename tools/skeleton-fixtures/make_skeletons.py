#!/usr/bin/env python3
"""Writes skeleton fixtures from one description each: the atlas text, its page PNG, the skeleton
JSON and the same skeleton in the binary form. Standard library only.

    tools/skeleton-fixtures/make_skeletons.py [--out DIR] [NAME ...]

NAMEs: hero (a small skeleton that uses every kind of attachment, constraint and timeline; default),
pulse (one region on a spinning bone: a 2 s loop with two events, and a 0.5 s blink; for the script
classes' notices), stress (300 bones, 30 animations, for bench_skeleton_load). Each NAME gives NAME.atlas, NAME.png,
NAME.json and NAME.skel in DIR (default tests/fixtures/skeleton). --seeds DIR also writes the fuzz
seeds (the same files, and each form without its nonessential data).

The description is JSON-shaped: names everywhere ("hull" counts floats, as in the JSON form). The binary writer turns names into indices, puts
the default skin first, writes no curve after a last frame and writes nonessential data (edges, mesh
sizes, point colours) only when asked. Numbers are chosen to be exact in 32-bit floats, so that both
forms read to equal values.
"""
import argparse
import json
import math
import os
import struct
import zlib

# ---- Descriptions ---------------------------------------------------------------------------------


def hero():
    """Every attachment kind, constraint kind and timeline kind, on a small figure."""
    bones = [
        {"name": "root"},
        {"name": "hip", "parent": "root", "y": 96, "rotation": 90, "length": 32},
        {"name": "torso", "parent": "hip", "x": 32, "length": 64, "scaleX": 1.25},
        {"name": "head", "parent": "torso", "x": 64, "rotation": -5.5, "length": 40, "transform": "noScale"},
        {"name": "upper-arm", "parent": "torso", "x": 56, "y": -12, "rotation": -120, "length": 36},
        {"name": "lower-arm", "parent": "upper-arm", "x": 36, "rotation": 15.25, "length": 32},
        {"name": "hand", "parent": "lower-arm", "x": 32, "transform": "onlyTranslation", "shearX": 2.5, "shearY": -1.5},
        {"name": "target", "parent": "root", "x": 48, "y": 40},
        {"name": "follower", "parent": "root", "x": -40, "y": 20, "transform": "noRotationOrReflection"},
        {"name": "bead-a", "parent": "root", "length": 8},
        {"name": "bead-b", "parent": "root", "length": 8},
        {"name": "cape", "parent": "torso", "x": 48, "transform": "noScaleOrReflection", "scaleY": 0.75},
    ]
    slots = [
        {"name": "back", "bone": "cape", "attachment": "cape", "blend": "multiply"},
        {"name": "body", "bone": "torso", "attachment": "body", "color": "ffffffff"},
        {"name": "head", "bone": "head", "attachment": "head", "dark": "20406080"},
        {"name": "arm", "bone": "upper-arm", "attachment": "arm", "color": "ff8040c0", "dark": "102030"},
        {"name": "weapon", "bone": "hand", "attachment": "sword", "blend": "additive"},
        {"name": "mask", "bone": "root", "attachment": "mask"},
        {"name": "glow", "bone": "head", "attachment": "halo", "blend": "screen"},
        {"name": "hitbox", "bone": "torso", "attachment": "hitbox"},
        {"name": "track", "bone": "root", "attachment": "track"},
        {"name": "marker", "bone": "hand", "attachment": "tip"},
    ]
    ik = [{"name": "reach", "order": 0, "bones": ["upper-arm", "lower-arm"], "target": "target", "bendPositive": False,
           "mix": 0.75}]
    transform = [{"name": "follow", "order": 1, "bones": ["follower"], "target": "hip", "rotation": 10, "x": 4,
                  "y": -2, "scaleX": 0.5, "shearY": 5, "rotateMix": 0.5, "translateMix": 0.25, "scaleMix": 1,
                  "shearMix": 0, "local": True}]
    path = [{"name": "beads", "order": 2, "bones": ["bead-a", "bead-b"], "target": "track", "positionMode": "fixed",
             "spacingMode": "fixed", "rotateMode": "chainScale", "rotation": 0, "position": 8, "spacing": 16,
             "rotateMix": 1, "translateMix": 0.5}]
    arm_uvs = [0, 1, 1, 1, 1, 0.5, 1, 0, 0, 0, 0, 0.5]
    arm_weighted = [
        1, 4, 0, -8, 1,
        1, 4, 36, -8, 1,
        2, 4, 40, 0, 0.5, 5, 4, 0, 0.5,
        1, 5, 32, 8, 1,
        1, 4, 0, 8, 1,
        2, 4, 20, 0, 0.75, 5, -16, 0, 0.25,
    ]
    skins = {
        "default": {
            "back": {"cape": {"type": "mesh", "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                              "vertices": [-16, -32, 16, -32, 16, 32, -16, 32], "hull": 8, "edges": [0, 2, 2, 4, 4, 6],
                              "width": 32, "height": 64}},
            "body": {"body": {"x": 24, "rotation": -90, "width": 64, "height": 96, "color": "ffffffff"}},
            "head": {"head": {"x": 20, "rotation": -90, "width": 48, "height": 40, "scaleX": 1.5, "scaleY": 0.5}},
            "arm": {"arm": {"type": "mesh", "uvs": arm_uvs, "triangles": [0, 1, 5, 1, 2, 5, 2, 3, 5, 3, 4, 5],
                            "vertices": arm_weighted, "hull": 10, "width": 40, "height": 16, "color": "ffffffff"}},
            "weapon": {"sword": {"path": "blade", "x": 16, "y": 2, "width": 48, "height": 12, "rotation": 30}},
            "mask": {"mask": {"type": "clipping", "end": "arm", "vertexCount": 4,
                              "vertices": [-64, -16, 96, -16, 96, 224, -64, 224]}},
            "glow": {"halo": {"width": 24, "height": 24, "color": "ffff80a0"}},
            "hitbox": {"hitbox": {"type": "boundingbox", "vertexCount": 3, "vertices": [-8, -8, 8, -8, 0, 12]}},
            "track": {"track": {"type": "path", "closed": False, "constantSpeed": True, "vertexCount": 6,
                                "vertices": [-24, 0, 0, 0, 24, 0, 40, 8, 64, 8, 88, 8],
                                "lengths": [64.5, 100]}},
            "marker": {"tip": {"type": "point", "x": 8, "y": 1.5, "rotation": 45, "color": "ff0000ff"}},
        },
        "armored": {
            "arm": {"arm": {"type": "linkedmesh", "name": "armored-arm", "path": "arm-plate", "parent": "arm",
                            "skin": "default", "deform": True, "width": 40, "height": 16}},
            "head": {"head": {"name": "helmet", "path": "helmet", "x": 22, "rotation": -90, "width": 50,
                              "height": 44}},
        },
    }
    events = {
        "step": {"int": 3, "float": 0.5, "string": "left"},
        "swing": {},
    }
    animations = {
        "walk": {
            "bones": {
                "hip": {
                    "rotate": [{"time": 0, "angle": 4, "curve": [0.25, 0, 0.75, 1]}, {"time": 0.5, "angle": -4},
                               {"time": 1, "angle": 4}],
                    "translate": [{"time": 0, "x": 0, "y": 0, "curve": "stepped"}, {"time": 0.5, "x": 2, "y": 6},
                                  {"time": 1, "x": 0, "y": 0}],
                },
                "torso": {
                    "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.5, "x": 1.125, "y": 0.875},
                              {"time": 1, "x": 1, "y": 1}],
                    "shear": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 6, "y": -3}],
                },
                "head": {"rotate": [{"time": 0.25, "angle": 170}, {"time": 0.75, "angle": -170}]},
            },
            "slots": {
                "head": {"attachment": [{"time": 0, "name": "head"}, {"time": 0.5, "name": None},
                                        {"time": 0.75, "name": "head"}],
                         "twoColor": [{"time": 0, "light": "ffffffff", "dark": "000000"},
                                      {"time": 1, "light": "c0c0c0ff", "dark": "402010"}]},
                "body": {"color": [{"time": 0, "color": "ffffffff", "curve": [0.5, 0, 0.5, 1]},
                                   {"time": 1, "color": "ff000080"}]},
            },
            "deform": {"default": {"back": {"cape": [
                {"time": 0},
                {"time": 0.5, "offset": 2, "vertices": [4, -2, 6, 0.5], "curve": "stepped"},
                {"time": 1},
            ]}}},
            "drawOrder": [
                {"time": 0.25, "offsets": [{"slot": "back", "offset": 2}]},
                {"time": 0.75},
            ],
            "events": [
                {"time": 0.25, "name": "step"},
                {"time": 0.75, "name": "step", "int": 4, "float": 1.5, "string": "right"},
                {"time": 0.75, "name": "swing"},
            ],
        },
        "attack": {
            "bones": {"upper-arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.25, "angle": 60},
                                               {"time": 0.5, "angle": -30}]}},
            "ik": {"reach": [{"time": 0, "mix": 1, "bendPositive": True}, {"time": 0.5, "mix": 0.25}]},
            "transform": {"follow": [{"time": 0, "rotateMix": 1, "translateMix": 1, "scaleMix": 0.5, "shearMix": 0},
                                     {"time": 0.5, "rotateMix": 0, "translateMix": 0.5}]},
            "paths": {"beads": {"position": [{"time": 0, "position": 0}, {"time": 0.5, "position": 32}],
                                "spacing": [{"time": 0, "spacing": 16}, {"time": 0.5, "spacing": 8}],
                                "mix": [{"time": 0, "rotateMix": 1, "translateMix": 1}]}},
            "deform": {"armored": {"arm": {"arm": [
                {"time": 0},
                {"time": 0.25, "offset": 0, "vertices": [1, 2, 3, 4, 5, 6]},
            ]}}},
            "events": [{"time": 0.125, "name": "swing", "string": "whoosh"}],
        },
        "idle": {},
    }
    regions = [
        ("cape", 32, 64), ("body", 64, 96), ("head", 48, 40), ("arm", 40, 16), ("arm-plate", 40, 16),
        ("blade", 48, 12), ("halo", 24, 24), ("helmet", 50, 44),
    ]
    return {
        "skeleton": {"hash": "hero-fixture", "version": "1.0", "width": 200, "height": 300},
        "bones": bones, "slots": slots, "ik": ik, "transform": transform, "path": path,
        "skins": skins, "events": events, "animations": animations,
    }, regions


def pulse():
    """A 2 s loop with an event at 0.5 s (values of its own) and one at 1.5 s (the event's defaults, no
    string), and a 0.5 s animation without events."""
    bones = [{"name": "root"}, {"name": "spin", "parent": "root", "y": 16, "length": 24}]
    slots = [{"name": "dot", "bone": "spin", "attachment": "dot"}]
    skins = {"default": {"dot": {"dot": {"width": 16, "height": 16}}}}
    events = {"tick": {"int": 1, "float": 0.5}}
    animations = {
        "beat": {
            "bones": {"spin": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 180},
                                          {"time": 2, "angle": 0}]}},
            "events": [
                {"time": 0.5, "name": "tick", "int": 7, "float": 0.25, "string": "first"},
                {"time": 1.5, "name": "tick"},
            ],
        },
        "blink": {"slots": {"dot": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 0.5, "color": "ffffff00"}]}}},
    }
    return {
        "skeleton": {"hash": "pulse-fixture", "version": "1.0", "width": 32, "height": 48},
        "bones": bones, "slots": slots, "skins": skins, "events": events, "animations": animations,
    }, [("dot", 16, 16)]


def stress():
    """300 bones in chains of 10, a region per chain, 30 animations keying most bones."""
    state = [12345]

    def rand(n):
        state[0] = (state[0] * 1103515245 + 12345) & 0x7FFFFFFF
        return (state[0] >> 8) % n

    bones = [{"name": "root"}]
    for i in range(1, 300):
        parent = "root" if (i - 1) % 10 == 0 else "b%d" % (i - 1)
        bones.append({"name": "b%d" % i, "parent": parent, "x": 4 + rand(8), "y": rand(5) - 2,
                      "rotation": rand(90) - 45, "length": 8 + rand(8), "scaleX": 1 + rand(4) / 16.0})
    slots = []
    skin = {}
    regions = []
    for chain in range(30):
        bone = "b%d" % (chain * 10 + 1)
        name = "part%d" % chain
        slots.append({"name": name, "bone": bone, "attachment": name})
        skin[name] = {name: {"width": 16 + rand(16), "height": 8 + rand(8), "rotation": rand(8) * 11.25}}
        regions.append((name, 16, 16))
    animations = {}
    for a in range(30):
        timelines = {}
        for i in range(1, 300):
            if rand(4) == 0:
                continue
            frames = 8 + rand(6)
            keys = {}
            keys["rotate"] = [{"time": k / 8.0, "angle": rand(120) - 60, "curve": [0.25, 0, 0.75, 1]}
                              for k in range(frames)]
            keys["translate"] = [{"time": k / 8.0, "x": rand(16) / 4.0, "y": rand(16) / 4.0} for k in range(frames)]
            if rand(2):
                keys["scale"] = [{"time": k / 8.0, "x": 1 + rand(8) / 16.0, "y": 1} for k in range(frames)]
            timelines["b%d" % i] = keys
        animations["anim%d" % a] = {"bones": timelines}
    return {
        "skeleton": {"hash": "stress-fixture", "version": "1.0", "width": 600, "height": 600},
        "bones": bones, "slots": slots, "skins": {"default": skin}, "animations": animations,
    }, regions


DESCRIPTIONS = {"hero": hero, "pulse": pulse, "stress": stress}

# ---- Atlas and page ---------------------------------------------------------------------------------


def pack(regions, page_width):
    """Shelf packing, 2 pixels apart; returns (placements, page height rounded to a power of two)."""
    x = y = shelf = 0
    placed = []
    for name, w, h in regions:
        if x + w + 2 > page_width:
            x, y, shelf = 0, y + shelf + 2, 0
        placed.append((name, x + 1, y + 1, w, h))
        x += w + 2
        shelf = max(shelf, h)
    height = 1
    while height < y + shelf + 2:
        height *= 2
    return placed, height


def png(width, height, placed):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for index, (name, x, y, w, h) in enumerate(placed):
        # A distinct opaque colour per region, its border darker, so that pictures show which is drawn.
        r, g, b = (60 + index * 53) % 256, (200 - index * 37) % 256, (90 + index * 71) % 256
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                edge = xx in (x, x + w - 1) or yy in (y, y + h - 1)
                pixels[yy][xx] = (r // 2, g // 2, b // 2, 255) if edge else (r, g, b, 255)
    rows = bytearray()
    for row in pixels:
        rows.append(0)
        for p in row:
            rows += bytes(p)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    return data


def atlas_text(page_name, width, height, placed):
    lines = ["", page_name, "size: %d,%d" % (width, height), "format: RGBA8888", "filter: Linear,Linear",
             "repeat: none"]
    for name, x, y, w, h in placed:
        lines += [name, "  rotate: false", "  xy: %d, %d" % (x, y), "  size: %d, %d" % (w, h),
                  "  orig: %d, %d" % (w, h), "  offset: 0, 0", "  index: -1"]
    return "\n".join(lines) + "\n"

# ---- Binary form ------------------------------------------------------------------------------------


class Writer:
    def __init__(self):
        self.out = bytearray()

    def byte(self, v):
        self.out.append(v & 0xFF)

    def boolean(self, v):
        self.byte(1 if v else 0)

    def number(self, v):
        self.out += struct.pack(">f", float(v))

    def short(self, v):
        self.out += struct.pack(">H", v)

    def varint(self, v):
        v &= 0xFFFFFFFF
        while True:
            b = v & 0x7F
            v >>= 7
            if v:
                self.byte(b | 0x80)
            else:
                self.byte(b)
                return

    def signed_varint(self, v):
        self.varint(((v << 1) ^ (v >> 31)) & 0xFFFFFFFF)

    def string(self, s):
        if s is None:
            self.varint(0)
            return
        data = s.encode("utf-8")
        self.varint(len(data) + 1)
        self.out += data

    def color(self, hex_text, default="ffffffff"):
        text = hex_text or default
        for i in range(4):
            self.byte(int(text[2 * i:2 * i + 2], 16) if 2 * i + 2 <= len(text) else 255)


def write_binary(d, nonessential):
    w = Writer()
    bone_index = {b["name"]: i for i, b in enumerate(d["bones"])}
    slot_index = {s["name"]: i for i, s in enumerate(d.get("slots", []))}
    skin_names = list(d.get("skins", {}).keys())
    # The default skin comes first in the binary form.
    ordered_skins = (["default"] if "default" in skin_names else []) + [s for s in skin_names if s != "default"]
    skin_index = {name: i for i, name in enumerate(ordered_skins)}
    event_names = list(d.get("events", {}).keys())
    event_index = {name: i for i, name in enumerate(event_names)}
    modes = {"normal": 0, "onlyTranslation": 1, "noRotationOrReflection": 2, "noScale": 3, "noScaleOrReflection": 4}
    blends = {"normal": 0, "additive": 1, "multiply": 2, "screen": 3}

    sk = d.get("skeleton", {})
    w.string(sk.get("hash"))
    w.string(sk.get("version"))
    w.number(sk.get("width", 0))
    w.number(sk.get("height", 0))
    w.boolean(nonessential)
    if nonessential:
        w.number(30)
        w.string("images/")

    w.varint(len(d["bones"]))
    for i, b in enumerate(d["bones"]):
        w.string(b["name"])
        if i > 0:
            w.varint(bone_index[b["parent"]])
        for key, default in (("rotation", 0), ("x", 0), ("y", 0), ("scaleX", 1), ("scaleY", 1), ("shearX", 0),
                             ("shearY", 0), ("length", 0)):
            w.number(b.get(key, default))
        w.varint(modes.get(b.get("transform", "normal"), 0))
        if nonessential:
            w.color("9b9b9bff")

    w.varint(len(d.get("slots", [])))
    for s in d.get("slots", []):
        w.string(s["name"])
        w.varint(bone_index[s["bone"]])
        w.color(s.get("color"))
        dark = s.get("dark")
        if dark is None:
            w.out += b"\xff\xff\xff\xff"
        else:
            w.byte(0)
            for i in range(3):
                w.byte(int(dark[2 * i:2 * i + 2], 16))
        w.string(s.get("attachment"))
        w.varint(blends.get(s.get("blend", "normal"), 0))

    def constraint_bones(c):
        w.varint(len(c["bones"]))
        for name in c["bones"]:
            w.varint(bone_index[name])

    w.varint(len(d.get("ik", [])))
    for c in d.get("ik", []):
        w.string(c["name"])
        w.varint(c.get("order", 0))
        constraint_bones(c)
        w.varint(bone_index[c["target"]])
        w.number(c.get("mix", 1))
        w.byte(1 if c.get("bendPositive", True) else 0xFF)

    w.varint(len(d.get("transform", [])))
    for c in d.get("transform", []):
        w.string(c["name"])
        w.varint(c.get("order", 0))
        constraint_bones(c)
        w.varint(bone_index[c["target"]])
        w.boolean(c.get("local", False))
        w.boolean(c.get("relative", False))
        for key, default in (("rotation", 0), ("x", 0), ("y", 0), ("scaleX", 0), ("scaleY", 0), ("shearY", 0),
                             ("rotateMix", 1), ("translateMix", 1), ("scaleMix", 1), ("shearMix", 1)):
            w.number(c.get(key, default))

    w.varint(len(d.get("path", [])))
    for c in d.get("path", []):
        w.string(c["name"])
        w.varint(c.get("order", 0))
        constraint_bones(c)
        w.varint(slot_index[c["target"]])
        w.varint({"fixed": 0, "percent": 1}[c.get("positionMode", "percent")])
        w.varint({"length": 0, "fixed": 1, "percent": 2}[c.get("spacingMode", "length")])
        w.varint({"tangent": 0, "chain": 1, "chainScale": 2}[c.get("rotateMode", "tangent")])
        for key, default in (("rotation", 0), ("position", 0), ("spacing", 0), ("rotateMix", 1),
                             ("translateMix", 1)):
            w.number(c.get(key, default))

    def vertices(values, vertex_count):
        weighted = len(values) != vertex_count * 2
        w.boolean(weighted)
        if not weighted:
            for v in values:
                w.number(v)
            return
        i = 0
        for _ in range(vertex_count):
            n = int(values[i])
            i += 1
            w.varint(n)
            for _ in range(n):
                w.varint(int(values[i]))
                w.number(values[i + 1])
                w.number(values[i + 2])
                w.number(values[i + 3])
                i += 4

    def attachment(key, a):
        name = a.get("name", key)
        w.string(None if name == key else name)
        kind = a.get("type", "region")
        path = a.get("path")
        if kind == "region":
            w.byte(0)
            w.string(path)
            for k, default in (("rotation", 0), ("x", 0), ("y", 0), ("scaleX", 1), ("scaleY", 1), ("width", 32),
                               ("height", 32)):
                w.number(a.get(k, default))
            w.color(a.get("color"))
        elif kind == "boundingbox":
            w.byte(1)
            w.varint(a["vertexCount"])
            vertices(a["vertices"], a["vertexCount"])
            if nonessential:
                w.color("60f000ff")
        elif kind == "mesh" and "parent" not in a:
            w.byte(2)
            w.string(path)
            w.color(a.get("color"))
            n = len(a["uvs"]) // 2
            w.varint(n)
            for v in a["uvs"]:
                w.number(v)
            w.varint(len(a["triangles"]))
            for t in a["triangles"]:
                w.short(t)
            vertices(a["vertices"], n)
            w.varint(a.get("hull", 0) // 2)
            if nonessential:
                edges = a.get("edges", [])
                w.varint(len(edges))
                for e in edges:
                    w.short(e)
                w.number(a.get("width", 32))
                w.number(a.get("height", 32))
        elif kind in ("mesh", "linkedmesh"):
            w.byte(3)
            w.string(path)
            w.color(a.get("color"))
            skin = a.get("skin")
            w.string(None if skin in (None, "default") else skin)
            w.string(a["parent"])
            w.boolean(a.get("deform", True))
            if nonessential:
                w.number(a.get("width", 32))
                w.number(a.get("height", 32))
        elif kind == "path":
            w.byte(4)
            w.boolean(a.get("closed", False))
            w.boolean(a.get("constantSpeed", True))
            w.varint(a["vertexCount"])
            vertices(a["vertices"], a["vertexCount"])
            for v in a["lengths"][:a["vertexCount"] // 3]:
                w.number(v)
            if nonessential:
                w.color("ff7f00ff")
        elif kind == "point":
            w.byte(5)
            w.number(a.get("rotation", 0))
            w.number(a.get("x", 0))
            w.number(a.get("y", 0))
            if nonessential:
                w.color(a.get("color"))
        elif kind == "clipping":
            w.byte(6)
            w.varint(slot_index[a["end"]])
            w.varint(a["vertexCount"])
            vertices(a["vertices"], a["vertexCount"])
            if nonessential:
                w.color("ce3a3aff")
        else:
            raise ValueError("no binary kind for %s" % kind)

    def skin_body(slots_map):
        w.varint(len(slots_map))
        for slot_name, attachments in slots_map.items():
            w.varint(slot_index[slot_name])
            w.varint(len(attachments))
            for key, a in attachments.items():
                w.string(key)
                attachment(key, a)

    skins = d.get("skins", {})
    if "default" in skins:
        skin_body(skins["default"])
    else:
        w.varint(0)
    w.varint(len(ordered_skins) - (1 if "default" in skins else 0))
    for name in ordered_skins:
        if name != "default":
            w.string(name)
            skin_body(skins[name])

    w.varint(len(event_names))
    for name in event_names:
        e = d["events"][name]
        w.string(name)
        w.signed_varint(e.get("int", 0))
        w.number(e.get("float", 0))
        w.string(e.get("string"))

    def curve(frame):
        c = frame.get("curve")
        if c == "stepped":
            w.byte(1)
        elif isinstance(c, list):
            w.byte(2)
            for v in c[:4]:
                w.number(v)
        else:
            w.byte(0)

    def frames(list_, write_frame):
        w.varint(len(list_))
        for i, f in enumerate(list_):
            w.number(f.get("time", 0))
            write_frame(f)
            if i < len(list_) - 1:
                curve(f)

    animations = d.get("animations", {})
    w.varint(len(animations))
    for anim_name, anim in animations.items():
        w.string(anim_name)
        slots_t = anim.get("slots", {})
        w.varint(len(slots_t))
        for slot_name, timelines in slots_t.items():
            w.varint(slot_index[slot_name])
            w.varint(len(timelines))
            for kind, list_ in timelines.items():
                if kind == "attachment":
                    w.byte(0)
                    w.varint(len(list_))
                    for f in list_:
                        w.number(f.get("time", 0))
                        w.string(f["name"])
                elif kind == "color":
                    w.byte(1)
                    frames(list_, lambda f: w.color(f["color"]))
                elif kind == "twoColor":
                    w.byte(2)

                    def two(f):
                        w.color(f["light"])
                        w.byte(0)
                        for i in range(3):
                            w.byte(int(f["dark"][2 * i:2 * i + 2], 16))

                    frames(list_, two)
        bones_t = anim.get("bones", {})
        w.varint(len(bones_t))
        for bone_name, timelines in bones_t.items():
            w.varint(bone_index[bone_name])
            w.varint(len(timelines))
            for kind, list_ in timelines.items():
                w.byte({"rotate": 0, "translate": 1, "scale": 2, "shear": 3}[kind])
                if kind == "rotate":
                    frames(list_, lambda f: w.number(f.get("angle", 0)))
                else:
                    default = 1 if kind == "scale" else 0

                    def pair(f, default=default):
                        w.number(f.get("x", default if kind == "scale" else 0))
                        w.number(f.get("y", default if kind == "scale" else 0))

                    frames(list_, pair)
        ik_index = {c["name"]: i for i, c in enumerate(d.get("ik", []))}
        ik_t = anim.get("ik", {})
        w.varint(len(ik_t))
        for name, list_ in ik_t.items():
            w.varint(ik_index[name])

            def ik_frame(f):
                w.number(f.get("mix", 1))
                w.byte(1 if f.get("bendPositive", True) else 0xFF)

            frames(list_, ik_frame)
        tr_index = {c["name"]: i for i, c in enumerate(d.get("transform", []))}
        tr_t = anim.get("transform", {})
        w.varint(len(tr_t))
        for name, list_ in tr_t.items():
            w.varint(tr_index[name])
            frames(list_, lambda f: [w.number(f.get(k, 1)) for k in ("rotateMix", "translateMix", "scaleMix",
                                                                     "shearMix")])
        path_index = {c["name"]: i for i, c in enumerate(d.get("path", []))}
        path_t = anim.get("paths", {})
        w.varint(len(path_t))
        for name, timelines in path_t.items():
            w.varint(path_index[name])
            w.varint(len(timelines))
            for kind, list_ in timelines.items():
                w.byte({"position": 0, "spacing": 1, "mix": 2}[kind])
                if kind == "mix":
                    frames(list_, lambda f: [w.number(f.get(k, 1)) for k in ("rotateMix", "translateMix")])
                else:
                    frames(list_, lambda f, kind=kind: w.number(f.get(kind, 0)))
        deform_t = anim.get("deform", {})
        w.varint(len(deform_t))
        for skin_name, slots_map in deform_t.items():
            w.varint(skin_index[skin_name])
            w.varint(len(slots_map))
            for slot_name, attachments in slots_map.items():
                w.varint(slot_index[slot_name])
                w.varint(len(attachments))
                for attachment_name, list_ in attachments.items():
                    w.string(attachment_name)
                    w.varint(len(list_))
                    for i, f in enumerate(list_):
                        w.number(f.get("time", 0))
                        values = f.get("vertices")
                        if not values:
                            w.varint(0)
                        else:
                            w.varint(len(values))
                            w.varint(f.get("offset", 0))
                            for v in values:
                                w.number(v)
                        if i < len(list_) - 1:
                            curve(f)
        draw = anim.get("drawOrder", [])
        w.varint(len(draw))
        for f in draw:
            w.number(f.get("time", 0))
            offsets = f.get("offsets", [])
            w.varint(len(offsets))
            for o in offsets:
                w.varint(slot_index[o["slot"]])
                w.varint(o.get("offset", 0))
        events_t = anim.get("events", [])
        w.varint(len(events_t))
        for f in events_t:
            w.number(f.get("time", 0))
            w.varint(event_index[f["name"]])
            e = d["events"][f["name"]]
            w.signed_varint(f.get("int", e.get("int", 0)))
            w.number(f.get("float", e.get("float", 0)))
            has = "string" in f
            w.boolean(has)
            if has:
                w.string(f["string"])
    return bytes(w.out)

# ---- JSON form --------------------------------------------------------------------------------------


def write_json(d, nonessential, compact=False):
    doc = json.loads(json.dumps(d))
    if not nonessential:
        for skin in doc.get("skins", {}).values():
            for attachments in skin.values():
                for a in attachments.values():
                    a.pop("edges", None)
    text = json.dumps(doc, separators=(",", ":")) if compact else json.dumps(doc, indent=1)
    return text.encode("utf-8") + b"\n"


def write(name, out_dir, seeds_dir=None):
    description, regions = DESCRIPTIONS[name]()
    placed, height = pack(regions, 256)
    os.makedirs(out_dir, exist_ok=True)
    files = {
        name + ".atlas": atlas_text(name + ".png", 256, height, placed).encode("utf-8"),
        name + ".png": png(256, height, placed),
        name + ".json": write_json(description, True, compact=name == "stress"),
        name + ".skel": write_binary(description, True),
    }
    for file_name, data in files.items():
        with open(os.path.join(out_dir, file_name), "wb") as f:
            f.write(data)
    if seeds_dir:
        for kind, data in (("json", files[name + ".json"]), ("binary", files[name + ".skel"]),
                           ("binary", write_binary(description, False)), ("atlas", files[name + ".atlas"])):
            folder = os.path.join(seeds_dir, "atlas" if kind == "atlas" else "skeleton_" + kind)
            os.makedirs(folder, exist_ok=True)
            index = len(os.listdir(folder))
            with open(os.path.join(folder, "%s-%d" % (name, index)), "wb") as f:
                f.write(data)
    print("wrote %s.{atlas,png,json,skel} to %s" % (name, out_dir))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "tests", "fixtures", "skeleton"))
    parser.add_argument("--seeds", default=None)
    parser.add_argument("names", nargs="*", default=["hero"])
    args = parser.parse_args()
    for name in args.names:
        write(name, args.out, args.seeds)


if __name__ == "__main__":
    main()
