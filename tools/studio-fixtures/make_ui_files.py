#!/usr/bin/env python3
"""Writes the older editor's JSON UI files of the UI-file reader's tests (make-fixtures.sh then
writes their compact twins beside them).

Usage: make_ui_files.py OUTPUT_FOLDER

ui_v1600.json  version 1.6.0.0: widgets by class name through the widget readers. A "Panel" root
               of 200x100 anchored at its centre holding a button from the sheet, a label, an
               image placed by percent, a page view of two pages, a list view of one item, a
               "Widget" (no widget class) with a child, and a "ProbeWidget" of a custom class
               with its "customProperty"; an animation "slide" of the button (action tag 2).
ui_v0240.json  version 0.2.4.0: the early class names and keys ("Panel", "DragPanel",
               "TextArea", "Label", "LabelAtlas", "LabelBMFont", "TextButton", merged textures),
               an unnamed image, and a class of no widget holding children.
custom_ui.json version 1.6.0.0: a "MyClass" widget of a class scripts define, with a size, a
               place and a "customProperty" written with blanks, holding a label; and a label
               after it.

Images named here are those of make_scene_assets.py (box.png, bar.png, digits.png,
glyphs.fnt, sheet.plist with its frames red.png and green.png).
"""
import json
import os
import sys


def widget(classname, options, children=()):
    return {"classname": classname, "options": options, "children": list(children)}


def frame(index, **values):
    entry = {"frameid": index, "tweenType": 0}
    entry.update(values)
    return entry


UI_V1600 = {
    "classname": None,
    "version": "1.6.0.0",
    "designWidth": 480,
    "designHeight": 320,
    "textures": ["sheet.plist"],
    "widgetTree": widget("Panel", {"name": "root", "width": 200, "height": 100, "anchorPointX": 0.5,
                                   "anchorPointY": 0.5, "actiontag": 1}, [
        widget("Button", {"name": "ok", "x": 10, "y": 20, "actiontag": 2, "text": "OK",
                          "normalData": {"path": "red.png", "plistFile": "sheet.plist", "resourceType": 1}}),
        widget("Label", {"name": "title", "text": "Hello", "fontSize": 20}),
        widget("ImageView", {"name": "centre", "positionType": 1, "positionPercentX": 0.5,
                             "positionPercentY": 0.5, "fileNameData": {"path": "box.png", "resourceType": 0}}),
        widget("PageView", {"name": "pages", "width": 100, "height": 50}, [
            widget("Panel", {"name": "page1", "x": 5, "y": 5}),
            widget("Panel", {"name": "page2"}),
        ]),
        widget("ListView", {"name": "list", "direction": 1, "width": 60, "height": 80}, [
            widget("Button", {"name": "item"}),
        ]),
        widget("Widget", {"name": "plain"}, [widget("Label", {"name": "orphan", "text": "lost"})]),
        widget("ProbeWidget", {"name": "custom", "x": 3, "y": 4,
                               "customProperty": "{\"speed\": 3, \"mode\": \"fast\"}"}),
    ]),
    "animation": {
        "classname": None,
        "actionlist": [{
            "name": "slide",
            "loop": False,
            "unittime": 0.1,
            "actionnodelist": [{
                "ActionTag": 2,
                "actionframelist": [frame(0, positionx=10, positiony=20), frame(10, positionx=50, positiony=20)],
            }],
        }],
    },
}

UI_V0240 = {
    "classname": None,
    "version": "0.2.4.0",
    "designWidth": 320,
    "designHeight": 240,
    "textures": ["sheet.plist"],
    "widgetTree": widget("Panel", {"name": "root", "width": 320, "height": 240, "anchorPointX": 0.5,
                                   "anchorPointY": 0.5, "colorType": 1, "bgColorR": 10, "bgColorG": 20,
                                   "bgColorB": 30, "bgColorOpacity": 200}, [
        widget("DragPanel", {"name": "scroller", "width": 100, "height": 80, "innerWidth": 100, "innerHeight": 300,
                             "direction": 1.9, "bounceEnable": True}),
        widget("TextArea", {"name": "area", "text": "Some words", "areaWidth": 90, "areaHeight": 40,
                            "hAlignment": 1}),
        widget("Label", {"name": "caption", "text": "Caption", "fontSize": 14, "x": 40, "y": 30}),
        widget("TextButton", {"name": "go", "useMergedTexture": True, "normal": "red.png", "pressed": "green.png",
                              "text": "Go", "textColorR": 1, "textColorG": 2, "textColorB": 3}),
        widget("LabelAtlas", {"name": "score", "stringValue": "12", "charMapFile": "digits.png", "itemWidth": 8,
                              "itemHeight": 10, "startCharMap": "1"}),
        widget("LabelBMFont", {"name": "glyphs", "fileName": "glyphs.fnt", "text": "AB"}),
        widget("ImageView", {"fileName": "box.png", "x": 7, "y": 8}),
        widget("LoadingBar", {"name": "bar", "texture": "bar.png", "percent": 40}),
        widget("Unknown", {"name": "nothing"}, [widget("Label", {"name": "orphan", "text": "lost"})]),
    ]),
    "animation": {"classname": None, "actionlist": []},
}

CUSTOM_UI = {
    "classname": None,
    "version": "1.6.0.0",
    "designWidth": 480,
    "designHeight": 320,
    "widgetTree": widget("Panel", {"name": "root", "width": 200, "height": 100}, [
        widget("MyClass", {"name": "mine", "x": 12, "y": 34, "width": 40, "height": 30,
                           "customProperty": "{\"a\": 1, \"b\": \"x\"}"},
               [widget("Label", {"name": "inside", "text": "in"})]),
        widget("Label", {"name": "after", "text": "after"}),
    ]),
    "animation": {"classname": None, "actionlist": []},
}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    for name, document in (("ui_v1600.json", UI_V1600), ("ui_v0240.json", UI_V0240),
                           ("custom_ui.json", CUSTOM_UI)):
        with open(os.path.join(argv[1], name), "w") as f:
            json.dump(document, f, indent=1)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
