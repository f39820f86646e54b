#!/usr/bin/env python3
"""Writes the JSON node files of the loader tests, with the sheet and images they name, into a
folder of their own (the loader prefixes sheet and sprite image names with the file's folder).

Usage: make_jsonnode.py OUTPUT_FOLDER      (tests/fixtures/studio/nodes)

parts.png, parts.plist  a 16x8 sheet of two 8x8 frames: "part_blue.png" (left), "part_yellow.png".
dot.png                 a 4x4 solid red image; sub/leafdot.png the same in green.
tree.json               a root "Node" with every common key set (tag 1) and two components, a
                        "ComAudio" and one of an unknown type; its children, in order:
                        a "SubGraph" of sub/leaf.json (tag 7, at 5, 6),
                        a "Sprite" of the sheet's frame "part_blue.png" flipped in x (tag 2),
                        a "Sprite" of the image dot.png (tag 3),
                        a "Sprite" of a missing image (tag 4),
                        a "Particle" of spark.plist without "particleNum" (tag 5),
                        a "TMXTiledMap" of map_ok.tmx placed at (40, 40),
                        a node of the unknown class "Mystery" with a child,
                        a "Node" without "visible" (tag 8) whose child "Node" is visible (tag 9).
                        Sheet, particle and map names sit beside the fixtures of the scene tests.
sub/leaf.json           a "Node" (tag 70) whose child "Sprite" shows leafdot.png (tag 71), and a
                        timeline of 12 frames.
self.json               a "Node" whose "SubGraph" child (tag 11) names self.json again.
plain.json              a "Sprite" of solid.png, an image the scene tests' folder has and this
                        folder has not.
widgets.json            a "Node" holding widgets (their "options" name their class again):
                        a 40x20 "Button" (tag 20) at (100, 100) with a "Label" at (1, 2) (tag 21), an
                        "ImageView" at 50 % of it (tag 22) and a plain "Node" at (4, 5) (tag 23);
                        a "Panel" (tag 30) with a "Text" at (1, 2) (tag 31);
                        a "PageView" (tag 40) with a "Panel" (tag 41) and a "Text" (tag 42);
                        a "ListView" (tag 50) with a "Text" (tag 51) and a "Node" (tag 52);
                        a "Widget" (tag 60); the test class "ProbeWidget" in "Panel" node objects,
                        with the custom property {"speed": 3} (tag 61) and without one (tag 62).
widgets_3x.json         the same tree from an editor of version "3.x".
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_scene_assets import plist, png, sheet_frame, write_files  # noqa: E402

BLUE, YELLOW, RED, GREEN = (0, 0, 255, 255), (255, 255, 0, 255), (255, 0, 0, 255), (0, 255, 0, 255)


def parts_plist():
    return plist('  <key>frames</key>\n  <dict>\n%s%s  </dict>\n'
                 '  <key>metadata</key>\n  <dict>\n'
                 '    <key>format</key><integer>2</integer>\n'
                 '    <key>size</key><string>{16,8}</string>\n'
                 '    <key>textureFileName</key><string>parts.png</string>\n'
                 '  </dict>\n' % (sheet_frame("part_blue.png", 0, 8), sheet_frame("part_yellow.png", 8, 8)))


def node(classname, options, children=()):
    return {"classname": classname, "options": options, "children": list(children)}


def document(tree, textures=(), textures_png=(), version="2.1.0.0", action=None):
    doc = {"tesseraVersion": version, "textures": list(textures), "texturesPng": list(textures_png),
           "nodeTree": tree}
    if action is not None:
        doc["action"] = action
    return doc


def widget(classname, options, children=(), loader=None):
    """A widget's node object: its "options" name the class again; a custom class is loaded by the
    loader of a built-in one."""
    return node(loader or classname, dict(options, classname=classname, visible=True), children)


def widgets(version):
    def text(tag, **extra):
        return widget("Text", dict({"tag": tag, "text": "t"}, **extra))

    root = node("Node", {"visible": True}, [
        widget("Button", {"tag": 20, "name": "button", "ignoreSize": False, "scale9Enable": True, "width": 40,
                          "height": 20, "x": 100, "y": 100, "skewX": 3, "actionTag": 55}, [
            widget("Label", {"tag": 21, "text": "t", "x": 1, "y": 2}),
            widget("ImageView", {"tag": 22, "positionType": 1, "positionPercentX": 0.5, "positionPercentY": 0.5}),
            node("Node", {"visible": True, "tag": 23, "x": 4, "y": 5}),
        ]),
        widget("Panel", {"tag": 30, "width": 40, "height": 20}, [text(31, x=1, y=2)]),
        widget("PageView", {"tag": 40, "width": 40, "height": 20}, [widget("Panel", {"tag": 41}), text(42)]),
        widget("ListView", {"tag": 50, "width": 40, "height": 20}, [text(51), node("Node", {"tag": 52})]),
        widget("Widget", {"tag": 60}),
        widget("ProbeWidget", {"tag": 61, "customProperty": json.dumps({"speed": 3})}, loader="Panel"),
        widget("ProbeWidget", {"tag": 62}, loader="Panel"),
    ])
    return document(root, version=version)


def tree():
    root = node("Node", {
        "x": 10, "y": 20, "scaleX": 2, "scaleY": 3, "rotation": 30, "rotationSkewX": 4, "rotationSkewY": 5,
        "skewX": 6, "skewY": 7, "anchorPointX": 0, "anchorPointY": 1, "width": 100, "height": 50, "ZOrder": 3,
        "visible": True, "opacity": 128, "colorR": 255, "colorG": 0, "colorB": 255, "tag": 1, "actionTag": 101,
        "components": [
            {"componentType": "ComAudio", "componentName": "music", "componentEnabled": True,
             "comAudioFilePath": "loop.wav", "comAudioloop": True},
            {"componentType": "Telemetry", "componentName": "unknown"},
        ]}, [
        node("SubGraph", {"fileName": "nodes/sub/leaf.json", "x": 5, "y": 6, "visible": True, "tag": 7}),
        node("Sprite", {"fileName": "part_blue.png", "flipX": True, "visible": True, "tag": 2}),
        node("Sprite", {"fileName": "dot.png", "visible": True, "tag": 3}),
        node("Sprite", {"fileName": "missing.png", "visible": True, "tag": 4}),
        node("Particle", {"plistFile": "spark.plist", "visible": True, "tag": 5}),
        node("TMXTiledMap", {"tmxFile": "map_ok.tmx", "x": 40, "y": 40, "visible": True, "tag": 6}),
        node("Mystery", {"visible": True, "tag": 12}, [node("Node", {"visible": True, "tag": 13})]),
        node("Node", {"tag": 8}, [node("Node", {"visible": True, "tag": 9})]),
    ])
    return document(root, ["parts.plist"], ["parts.png"])


def leaf():
    root = node("Node", {"visible": True, "tag": 70},
                [node("Sprite", {"fileName": "leafdot.png", "visible": True, "tag": 71})])
    return document(root, version="3.x", action={"duration": 12, "speed": 1, "timelines": []})


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "sub"), exist_ok=True)
    binary = {
        "parts.png": png(16, 8, lambda x, y: BLUE if x < 8 else YELLOW),
        "dot.png": png(4, 4, lambda x, y: RED),
        "sub/leafdot.png": png(4, 4, lambda x, y: GREEN),
    }
    text = {
        "parts.plist": parts_plist(),
        "tree.json": json.dumps(tree(), indent=1) + "\n",
        "sub/leaf.json": json.dumps(leaf(), indent=1) + "\n",
        "self.json": json.dumps(document(node("Node", {"visible": True}, [
            node("SubGraph", {"fileName": "nodes/self.json", "visible": True, "tag": 11})])), indent=1) + "\n",
        "widgets.json": json.dumps(widgets("2.1.0.0"), indent=1) + "\n",
        "widgets_3x.json": json.dumps(widgets("3.x"), indent=1) + "\n",
        "plain.json": json.dumps(document(node("Sprite", {"fileName": "solid.png", "visible": True})),
                                 indent=1) + "\n",
    }
    write_files(out, binary, text)


if __name__ == "__main__":
    main()
