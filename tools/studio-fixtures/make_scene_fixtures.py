#!/usr/bin/env python3
"""Writes the scene-file and older-UI fixtures of the scene reader's tests.

Usage: make_scene_fixtures.py OUTPUT_DIR

- legacy_ui.json: an older UI file whose "animation" part holds named widget animations, and
  legacy_ui.csb, its compact twin.
- scene.json: a scene of game objects with render, attribute, controller and audio components and
  two triggers; attributes.json: the attribute component's file.
- scene_triggers.csb: a compact scene. Its members are read by position (the root's 11 children,
  13 triggers, 15 components; a game object's 1 class name, 12 children, 13 components; a
  component's 1 class name, 2 name, 3 or 4 file data, 5 loop, 6 selected action), so the
  descriptions below keep their keys in that order.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_cocobin  # noqa: E402


def frame(index, easing=0, **values):
    entry = {"frameid": index, "tweenType": easing}
    entry.update(values)
    return entry


LEGACY_UI = {
    "classname": None,
    "version": "1.6.0.0",
    "designWidth": 480,
    "designHeight": 320,
    "widgetTree": {
        "classname": "Panel",
        "options": {"name": "root", "actiontag": 1},
        "children": [
            {"classname": "ImageView", "options": {"name": "hero", "actiontag": 10}, "children": []},
            {"classname": "ImageView", "options": {"name": "flag", "actiontag": 11}, "children": []},
        ],
    },
    "animation": {
        "classname": None,
        "actionlist": [
            {
                "name": "walk",
                "loop": False,
                "unittime": 0.1,
                "actionnodelist": [
                    {
                        "ActionTag": 10,
                        "actionframelist": [
                            frame(0, positionx=0, positiony=0, rotation=30),
                            frame(10, positionx=100, positiony=50, rotation=90),
                        ],
                    }
                ],
            },
            {
                "name": "paint",
                "loop": False,
                "unittime": 0.1,
                "actionnodelist": [
                    {
                        "ActionTag": 11,
                        # The compact form makes the tint when it meets "colorr": green and blue
                        # are not known yet there.
                        "actionframelist": [
                            frame(0, colorr=10, colorg=20, colorb=30, opacity=300),
                            frame(4, 5, scalex=2, scaley=3, tweenParameter=[0.25, 0.5]),
                        ],
                    }
                ],
            },
            {
                "name": "walk",
                "loop": True,
                "unittime": 0.2,
                "actionnodelist": [{"ActionTag": 11, "actionframelist": [frame(0, positionx=5, positiony=5)]}],
            },
            {
                "name": "blink",
                "loop": True,
                "unittime": 0.1,
                "actionnodelist": [
                    {"ActionTag": 10, "actionframelist": [frame(0, opacity=255), frame(2, opacity=0)]},
                    {"ActionTag": 404, "actionframelist": [frame(0, opacity=0)]},
                ],
            },
        ],
    },
}

ATTRIBUTES = {"hp": 12, "speed": 2.5, "alive": True, "title": "knight", "nothing": None}

SCENE = {
    "classname": "CCNode",
    "name": "stage",
    "objecttag": 1,
    "CanvasSize": {"_width": 480, "_height": 320},
    "components": [],
    "gameobjects": [
        {
            "classname": "CCNode",
            "name": "hero",
            "objecttag": 10,
            "x": 40,
            "y": 30,
            "zorder": 2,
            "scalex": 2,
            "scaley": 0.5,
            "rotation": 45,
            "visible": 1,
            "components": [
                {"classname": "CCSprite", "name": "look", "fileData": {"path": "solid.png", "resourceType": 0}},
                {"classname": "CCComAttribute", "fileData": {"path": "attributes.json", "resourceType": 0}},
                {"classname": "CCComController"},
            ],
            "gameobjects": [{"classname": "CCNode", "name": "hat", "objecttag": 7}],
        },
        {
            "classname": "CCNode",
            "name": "music",
            "objecttag": 7,
            "visible": 0,
            "components": [
                {"classname": "CCBackgroundAudio", "fileData": {"path": "tone.wav", "resourceType": 0}, "loop": 1}
            ],
        },
        {"classname": "CCLayer", "name": "skipped", "objecttag": 99},
        {"name": "without class", "objecttag": 98},
    ],
    "Triggers": [
        {
            "id": 1,
            "conditions": [{"classname": "TestCondition", "pass": True}],
            "actions": [{"classname": "TestAction"}],
            "events": [{"id": 12}],
        },
        {"id": 2, "conditions": [], "actions": [], "events": [{"id": -3}, {"id": 13}]},
    ],
}


def render(classname, name, path, resource_type=0, selected=""):
    return {
        "__type": "ComponentEntry",
        "classname": classname,
        "name": name,
        "file": None,
        "fileData": {"path": path, "plistFile": "", "resourceType": resource_type},
        "loop": 0,
        "selectedactionname": selected,
    }


def game_object(name, tag, children=(), components=(), **more):
    entry = {
        "id": name,
        "classname": "CCNode",
        "name": name,
        "objecttag": tag,
        "x": more.get("x", 0),
        "y": more.get("y", 0),
        "visible": more.get("visible", 1),
        "zorder": more.get("zorder", 0),
        "scalex": more.get("scalex", 1),
        "scaley": more.get("scaley", 1),
        "rotation": more.get("rotation", 0),
        "CanvasSize": None,
        "gameobjects": list(children),
        "components": list(components),
    }
    return entry


def data_item(key, value):
    return {"key": key, "value": value}


COMPACT_SCENE = {
    "classname": "CCNode",
    "name": "compact stage",
    "objecttag": 3,
    "x": 1.5,
    "y": 2.5,
    "visible": 1,
    "zorder": 0,
    "scalex": 1,
    "scaley": 1,
    "rotation": 0,
    "CanvasSize": None,
    "gameobjects": [
        game_object(
            "knight",
            20,
            x=12,
            y=-4,
            zorder=3,
            scalex=0.5,
            rotation=90,
            components=[
                render("CCSprite", "body", "solid.png"),
                {
                    "__type": "ComponentEntry",
                    "classname": "CCComAttribute",
                    "name": "stats",
                    "fileData": {"path": "attributes.json", "plistFile": "", "resourceType": 0},
                },
                {
                    "__type": "ComponentEntry",
                    "classname": "CCComAudio",
                    "name": "step",
                    "file": None,
                    "fileData": {"path": "beep.wav", "plistFile": "", "resourceType": 0},
                    "loop": 0,
                },
                {"__type": "ComponentEntry", "label": "no class name at position 1"},
            ],
            children=[game_object("shield", 21, visible=0)],
        ),
        {"id": "not a node", "classname": "CCLayer", "name": "skipped"},
    ],
    "version": "1.0.0.0",
    "Triggers": [
        {
            "id": 5,
            "conditions": [
                {
                    "classname": "TestCondition",
                    "dataitems": [
                        data_item("count", 3),
                        data_item("ratio", 2.5),
                        data_item("label", "abc"),
                        data_item("step", 0.1),
                    ],
                }
            ],
            "actions": [{"classname": "TestAction", "dataitems": []}],
            "events": [{"id": 5}, {"id": 7}],
        }
    ],
    "designWidth": 480,
    "components": [],
}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)

    def write_json(name, document):
        with open(os.path.join(out, name), "w") as f:
            json.dump(document, f, indent=1)
            f.write("\n")

    def write_compact(name, document):
        with open(os.path.join(out, name), "wb") as f:
            f.write(make_cocobin.encode(document))

    write_json("legacy_ui.json", LEGACY_UI)
    write_compact("legacy_ui.csb", LEGACY_UI)
    write_json("attributes.json", ATTRIBUTES)
    write_json("scene.json", SCENE)
    keys = list(COMPACT_SCENE)
    assert keys[11] == "gameobjects" and keys[13] == "Triggers" and keys[15] == "components", keys
    write_compact("scene_triggers.csb", COMPACT_SCENE)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
