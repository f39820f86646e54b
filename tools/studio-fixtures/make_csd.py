#!/usr/bin/env python3
"""Writes the editor's XML scene documents (".csd") that the scene-file tests convert.

Usage: make_csd.py OUTPUT_FOLDER

scene.csd         a scene with a node of every class the converter knows or skips, its keyframe
                  animation (one timeline per animated property, and one of a property nothing
                  reads) and two named animation ranges.
wrapped.csd       a document whose root is a "GameLayerObjectData" and that names no version.
project_outer.csd a node embedding project_inner.csd, which embeds project_leaf.csd.
sprites.csd       a 64x48 scene of sprites: a frame of sheet.plist, an image file, a frame the
                  sheet does not hold (the images are make_scene_assets.py's).
content.csd       particle systems and tile maps, present, missing and broken.
tree.csd          a root with three children, the second of which has two children.
timeline.csd      a root over a blue 32x32 sprite (box.png scaled 2) tagged 1 whose Position
                  keyframes are 0 (40, 320), 10 (200, 320) and 20 (360, 320), with the frame event
                  "hit" at 10 and the clip "idle" from 0 to 10; csd2csb compiles it for the script
                  tests.
widget_classes.csd      a button, a check box, an image view, a loading bar and a slider, and
widget_classes_ui.json  the same five widgets as JSON options objects under "button", "checkBox",
                        "imageView", "loadingBar" and "slider", with the same values: make-fixtures.sh
                        writes its compact twin, so that one table of expected properties checks
                        every form. Images are make_scene_assets.py's, frames those of sheet.plist.
text_classes.csd        a text, a char-map text, a bitmap-font text and a text field, and
text_classes_ui.json    the same four as JSON options objects under "text", "textAtlas", "textBMFont"
                        and "textField", in the same way (digits.png and glyphs.fnt of
                        make_scene_assets.py).
panels.csd        a 64x48 scene of panels: a red-to-blue gradient along (0, -0.5) over the left
                  half, and a clipping panel whose solid green child overhangs it.
views.csd         a scroll view, a vertical list view of three items 10 high and 5.5 apart, a
                  page view of two panels and a sprite, and a tab control of a red and a blue
                  page, the second tab without a "Container", then an element of another type.
animated_leaf.csd a node "mover" (action tag 31) at (1, 1) whose animation moves it from (10, 20)
                  at frame 0 to (50, 60) at frame 20.
scene_nodes.csd   a project node embedding animated_leaf.csd at speed 2.5; an audio node (beep.wav,
                  looping); armature nodes of the armature fixtures' hero.ExportJson (named as
                  "armature/hero.ExportJson", from the fixtures' root folder) looping, playing once
                  and paused, and one of a missing file; a skeleton with a bone that has a bone.

Every attribute is written in the order the editor writes it; numbers are plain decimals.
"""
import json
import os
import sys


def attrs(**pairs):
    return "".join(' %s="%s"' % (key, value) for key, value in pairs.items())


# The outer "Content" carries an attribute, as the editor writes it: the walk goes into it and
# serializes the inner one.
def document(name, content, version="3.10.0.0"):
    group = '  <PropertyGroup Name="%s" Type="Scene" ID="00000000-0000-0000-0000-000000000000"%s />\n' % (
        name, attrs(Version=version) if version else "")
    return ('<GameFile>\n%s  <Content%s>\n    <Content>\n%s    </Content>\n  </Content>\n</GameFile>\n'
            % (group, ' ctype="GameProjectContent"', content))


def node(ctype, name, body="", children="", **extra):
    head = "<AbstractNodeData" + attrs(Name=name, **extra) + (' ctype="%s"' % ctype if ctype else "")
    inner = body + ("<Children>%s</Children>" % children if children else "")
    return head + (">%s</AbstractNodeData>" % inner if inner else " />")


def placement(x, y, sx=1, sy=1, ax=0.5, ay=0.5, w=0, h=0, color=(255, 255, 255, 255)):
    a, r, g, b = color
    return ('<Size X="%s" Y="%s" /><AnchorPoint ScaleX="%s" ScaleY="%s" /><Position X="%s" Y="%s" />'
            '<Scale ScaleX="%s" ScaleY="%s" /><CColor A="%d" R="%d" G="%d" B="%d" />'
            '<PrePosition X="0" Y="0" /><PreSize X="0" Y="0" />' % (w, h, ax, ay, x, y, sx, sy, a, r, g, b))


def scene():
    animation = """      <Animation Duration="60" Speed="0.5" ActivedAnimationName="walk">
        <Timeline ActionTag="11" Property="Position">
          <PointFrame FrameIndex="0" X="10" Y="20">
            <EasingData Type="0" />
          </PointFrame>
          <PointFrame FrameIndex="30" Tween="False" X="40.5" Y="-50">
            <EasingData Type="-1">
              <Points>
                <PointF X="0.25" Y="0.1" />
                <PointF X="0.75" Y="0.9" />
              </Points>
            </EasingData>
          </PointFrame>
          <PointFrame FrameIndex="60" Tween="false" X="0" Y="0" />
        </Timeline>
        <Timeline ActionTag="11" Property="Scale">
          <ScaleFrame FrameIndex="0" X="1" Y="2">
            <EasingData Type="3" />
          </ScaleFrame>
        </Timeline>
        <Timeline ActionTag="11" Property="RotationSkew">
          <ScaleFrame FrameIndex="5" X="30" Y="45" />
        </Timeline>
        <Timeline ActionTag="11" Property="AnchorPoint">
          <ScaleFrame FrameIndex="0" X="0.25" Y="0.75" />
        </Timeline>
        <Timeline ActionTag="12" Property="CColor">
          <ColorFrame FrameIndex="0" Alpha="128">
            <Color A="128" R="10" G="20" B="30" />
          </ColorFrame>
          <ColorFrame FrameIndex="10" Alpha="0">
            <Color A="0" R="300" G="7" B="8" />
            <Color B="9" />
          </ColorFrame>
        </Timeline>
        <Timeline ActionTag="12" Property="FileData">
          <TextureFrame FrameIndex="0" Tween="False">
            <TextureFile Type="PlistSubImage" Path="red.png" Plist="sheet.plist" />
          </TextureFrame>
          <TextureFrame FrameIndex="10" Tween="False">
            <TextureFile Type="Normal" Path="images/blue.png" Plist="" />
          </TextureFrame>
          <TextureFrame FrameIndex="20" Tween="False">
            <TextureFile Type="PlistSubImage" Path="green.png" Plist="sheet.plist" />
            <Extra />
          </TextureFrame>
        </Timeline>
        <Timeline ActionTag="12" Property="FrameEvent">
          <EventFrame FrameIndex="15" Tween="False" Value="bang" />
        </Timeline>
        <Timeline ActionTag="12" Property="Alpha">
          <IntFrame FrameIndex="0" Value="200">
            <EasingData Type="1" />
          </IntFrame>
        </Timeline>
        <Timeline ActionTag="13" Property="ZOrder">
          <IntFrame FrameIndex="0" Value="-4" />
        </Timeline>
        <Timeline ActionTag="13" Property="VisibleForFrame">
          <BoolFrame FrameIndex="0" Tween="False" Value="True" />
          <BoolFrame FrameIndex="20" Tween="False" Value="False" />
        </Timeline>
        <Timeline ActionTag="14" Property="ActionValue">
          <InnerActionFrame FrameIndex="0" Tween="False" InnerActionType="NoLoopAction" CurrentAniamtionName="spin" SingleFrameIndex="3" />
          <InnerActionFrame FrameIndex="8" Tween="False" InnerActionType="SingleFrame" CurrentAniamtionName="-- ALL --" SingleFrameIndex="7" />
          <InnerActionFrame FrameIndex="9" Tween="False" InnerActionType="Bounce" CurrentAniamtionName="" />
        </Timeline>
        <Timeline ActionTag="14" Property="BlendFunc">
          <BlendFrame FrameIndex="0" Tween="False" Src="770" Dst="1" />
          <BlendFrame FrameIndex="4" Tween="False">
            <EasingData Type="2" />
          </BlendFrame>
        </Timeline>
        <Timeline ActionTag="14" Property="Rotation">
          <ScaleFrame FrameIndex="0" X="1" Y="1" />
          <ScaleFrame FrameIndex="1" X="2" Y="2" />
        </Timeline>
      </Animation>
      <AnimationList>
        <AnimationInfo Name="walk" StartIndex="0" EndIndex="30">
          <RenderColor A="255" R="160" G="32" B="240" />
        </AnimationInfo>
        <AnimationInfo Name="run" StartIndex="31" EndIndex="60" />
      </AnimationList>
"""
    children = "".join([
        node("SingleNodeObjectData", "plain",
             placement(100, 200, sx=2, sy=0.5, ax=0.25, ay=0.75, w=30, h=40, color=(255, 10, 20, 30)),
             ActionTag="11", Tag="7", UserData="hello &amp; bye", FrameEvent="ping", ZOrder="3",
             RotationSkewX="15", RotationSkewY="-15", Alpha="128", VisibleForFrame="False",
             HorizontalEdge="LeftEdge", VerticalEdge="TopEdge", LeftMargin="4", TopMargin="6",
             PositionPercentXEnabled="True", StretchWidthEnable="True", PercentWidthEnabled="True"),
        node(None, "no-ctype", placement(1, 2)),
        node("PanelObjectData", "panel", placement(0, 0, w=50, h=50),
             node("SingleNodeObjectData", "in-panel", placement(5, 5)), ActionTag="12"),
        node("SingleNodeObjectData", "custom", placement(0, 0), CustomClassName="MyNode"),
        node("ProjectNodeObjectData", "sub", placement(8, 9) + '<FileData Type="Normal" Path="sub/inner.csd" Plist="" />',
             ActionTag="14", InnerActionSpeed="2.5"),
        node("MysteryObjectData", "mystery", placement(0, 0),
             node("SingleNodeObjectData", "under-mystery", placement(3, 4))),
    ])
    root = ('      <ObjectData Name="Scene" Tag="5" ctype="GameNodeObjectData">\n'
            '        <Size X="960" Y="640" />\n'
            '        <Children>%s</Children>\n'
            '      </ObjectData>\n' % children)
    return document("scene", animation + root)


def wrapped():
    inner = ('      <ObjectData Name="Layer" ctype="GameLayerObjectData">\n'
             '        <Size X="10" Y="10" />\n'
             '        <Children>%s</Children>\n'
             '      </ObjectData>\n' % node("SingleNodeObjectData", "only", placement(1, 1)))
    return document("wrapped", inner, version=None)


def project(name, child_path):
    child = node("ProjectNodeObjectData", "embedded",
                 placement(16, 24) + '<FileData Type="Normal" Path="%s" Plist="" />' % child_path,
                 ActionTag="21", InnerActionSpeed="1.5") if child_path else ""
    root = ('      <ObjectData Name="%s" ctype="GameNodeObjectData">\n'
            '        <Size X="64" Y="64" />\n'
            '        <Children>%s</Children>\n'
            '      </ObjectData>\n' % (name, child + node("SingleNodeObjectData", name + "-marker", placement(2, 3))))
    return document(name, root)


def root_document(name, children, width=64, height=48):
    root = ('      <ObjectData Name="%s" ctype="GameNodeObjectData">\n'
            '        <Size X="%d" Y="%d" />\n'
            '        <Children>%s</Children>\n'
            '      </ObjectData>\n' % (name, width, height, children))
    return document(name, root)


def file_data(path, kind="Normal", plist=""):
    return '<FileData Type="%s" Path="%s" Plist="%s" />' % (kind, path, plist)


def sprites():
    return root_document("sprites", "".join([
        node("SpriteObjectData", "sheet-sprite",
             placement(20, 24, w=16, h=16) + file_data("green.png", "PlistSubImage", "sheet.plist")
             + '<BlendFunc Src="1" Dst="771" />', Tag="1"),
        node("SpriteObjectData", "file-sprite", placement(50, 24, w=8, h=8) + file_data("solid.png"), Tag="2"),
        node("SpriteObjectData", "missing-frame",
             placement(5, 5, w=3, h=3) + file_data("nope.png", "PlistSubImage", "sheet.plist"), Tag="3"),
    ]))


def content():
    return root_document("content", "".join([
        node("ParticleObjectData", "spark", placement(10, 20, sx=2) + file_data("spark.plist")
             + '<BlendFunc Src="1" Dst="1" />'),
        node("ParticleObjectData", "no-spark", placement(11, 21, sx=3) + file_data("missing.plist")),
        node("ParticleObjectData", "spark-broken", placement(0, 0) + file_data("spark_bad.plist")),
        node("GameMapObjectData", "map-ok", placement(0, 0, w=999, h=999) + file_data("map_ok.tmx")),
        node("GameMapObjectData", "map-empty", placement(1, 1, sx=4) + file_data("map_empty.tmx")),
        node("GameMapObjectData", "map-hidden", placement(0, 0) + file_data("map_hidden.tmx")),
        node("GameMapObjectData", "map-nolayer", placement(0, 0) + file_data("map_nolayer.tmx")),
        node("GameMapObjectData", "map-broken", placement(0, 0) + file_data("map_broken.tmx"),
             node("SingleNodeObjectData", "under-broken", placement(0, 0))),
        node("GameMapObjectData", "map-missing", placement(7, 8) + file_data("missing.tmx")),
    ]))


def tree():
    leaf = lambda name: node("SingleNodeObjectData", name, placement(0, 0))
    return root_document("tree", leaf("first") + node("SingleNodeObjectData", "second", placement(0, 0),
                                                      leaf("grandchild-1") + leaf("grandchild-2")) + leaf("third"))


def timeline():
    animation = """      <Animation Duration="20" Speed="1">
        <Timeline ActionTag="1" Property="Position">
          <PointFrame FrameIndex="0" X="40" Y="320" />
          <PointFrame FrameIndex="10" X="200" Y="320" />
          <PointFrame FrameIndex="20" X="360" Y="320" />
        </Timeline>
        <Timeline ActionTag="1" Property="FrameEvent">
          <EventFrame FrameIndex="10" Tween="False" Value="hit" />
        </Timeline>
      </Animation>
      <AnimationList>
        <AnimationInfo Name="idle" StartIndex="0" EndIndex="10" />
      </AnimationList>
"""
    mover = node("SpriteObjectData", "mover", placement(40, 320, sx=2, sy=2, w=16, h=16) + file_data("box.png"),
                 ActionTag="1", Tag="1")
    root = ('      <ObjectData Name="timeline" ctype="GameNodeObjectData">\n'
            '        <Size X="960" Y="640" />\n'
            '        <Children>%s</Children>\n'
            '      </ObjectData>\n' % mover)
    return document("timeline", animation + root)


def resource(path, kind="Normal", plist=""):
    """An image as XML attributes and as the JSON object (path, plist, type in that order: the
    compact form reads the path from the first entry and the type from the third)."""
    xml_type = {"Normal": 0, "PlistSubImage": 1}[kind]
    return (' Type="%s" Path="%s" Plist="%s"' % (kind, path, plist),
            {"path": path, "plistFile": plist, "resourceType": xml_type})


def widget_element(ctype, name, tag, x, y, w, h, attributes="", body=""):
    return ('<AbstractNodeData Name="%s" Tag="%d"%s ctype="%s"><Size X="%s" Y="%s" /><Position X="%s" Y="%s" />'
            '<AnchorPoint ScaleX="0" ScaleY="0" /><CColor A="255" R="255" G="255" B="255" />%s</AbstractNodeData>'
            % (name, tag, attributes, ctype, w, h, x, y, body))


def widget_json(name, tag, x, y, w, h, **extra):
    options = {"name": name, "tag": tag, "x": x, "y": y, "width": w, "height": h, "ignoreSize": False,
               "anchorPointX": 0, "anchorPointY": 0}
    options.update(extra)
    return options


def widgets():
    red = resource("red.png", "PlistSubImage", "sheet.plist")
    green = resource("green.png", "PlistSubImage", "sheet.plist")
    box, cross = resource("box.png"), resource("cross.png")
    solid, bar = resource("solid.png"), resource("bar.png")
    elements, objects = [], {}

    elements.append(widget_element(
        "ButtonObjectData", "button", 3, 10, 12, 40, 30,
        ' Scale9Enable="True" Scale9OriginX="1" Scale9OriginY="2" Scale9Width="3" Scale9Height="4"'
        ' ButtonText="Go" FontSize="18"',
        '<TextColor A="255" R="10" G="20" B="30" /><NormalFileData%s /><PressedFileData%s />'
        '<DisabledFileData%s />' % (red[0], green[0], solid[0])))
    objects["button"] = widget_json(
        "button", 3, 10, 12, 40, 30, scale9Enable=True, capInsetsX=1, capInsetsY=2, capInsetsWidth=3,
        capInsetsHeight=4, scale9Width=40, scale9Height=30, text="Go", fontSize=18, textColorR=10, textColorG=20,
        textColorB=30, normalData=red[1], pressedData=green[1], disabledData=solid[1])

    elements.append(widget_element(
        "CheckBoxObjectData", "checkBox", 4, 2, 3, 16, 16, ' CheckedState="True"',
        '<NormalBackFileData%s /><PressedBackFileData%s /><NodeNormalFileData%s /><DisableBackFileData%s />'
        '<NodeDisableFileData%s />' % (box[0], solid[0], cross[0], solid[0], cross[0])))
    objects["checkBox"] = widget_json(
        "checkBox", 4, 2, 3, 16, 16, backGroundBoxData=box[1], backGroundBoxSelectedData=solid[1],
        frontCrossData=cross[1], backGroundBoxDisabledData=solid[1], frontCrossDisabledData=cross[1])

    elements.append(widget_element(
        "ImageViewObjectData", "imageView", 5, 20, 4, 20, 10,
        ' Scale9Enable="True" Scale9OriginX="1" Scale9OriginY="1" Scale9Width="2" Scale9Height="2"',
        '<FileData%s />' % solid[0]))
    objects["imageView"] = widget_json(
        "imageView", 5, 20, 4, 20, 10, fileNameData=solid[1], scale9Enable=True, scale9Width=20, scale9Height=10,
        capInsetsX=1, capInsetsY=1, capInsetsWidth=2, capInsetsHeight=2)

    elements.append(widget_element(
        "LoadingBarObjectData", "loadingBar", 6, 4, 30, 40, 8, ' ProgressType="Right_To_Left" ProgressInfo="40"',
        '<ImageFileData%s />' % bar[0]))
    objects["loadingBar"] = widget_json("loadingBar", 6, 4, 30, 40, 8, textureData=bar[1], direction=1, percent=40)

    elements.append(widget_element(
        "SliderObjectData", "slider", 7, 6, 40, 40, 8, ' PercentInfo="30"',
        '<BackGroundData%s /><BallNormalData%s /><BallPressedData%s /><BallDisabledData%s /><ProgressBarData%s />'
        % (bar[0], box[0], solid[0], cross[0], green[0])))
    objects["slider"] = widget_json(
        "slider", 7, 6, 40, 40, 8, percent=30, barFileNameData=bar[1], ballNormalData=box[1],
        ballPressedData=solid[1], ballDisabledData=cross[1], progressBarData=green[1])

    return root_document("widget_classes", "".join(elements)), json.dumps(objects, indent=1) + "\n"
def panels():
    gradient = node("PanelObjectData", "gradient",
                    placement(0, 0, ax=0, ay=0, w=32, h=48) +
                    '<FirstColor R="255" G="0" B="0" /><EndColor R="0" G="0" B="255" />'
                    '<ColorVector ScaleX="0" ScaleY="-0.5" />', ComboBoxIndex="2", BackColorAlpha="255")
    overhang = node("PanelObjectData", "overhang",
                    placement(8, 8, ax=0, ay=0, w=20, h=20) + '<SingleColor R="0" G="255" B="0" />',
                    ComboBoxIndex="1")
    clip = node("PanelObjectData", "clip", placement(40, 10, ax=0, ay=0, w=16, h=16), overhang, ClipAble="True")
    return root_document("panels", gradient + clip)


def views():
    item = lambda name: node("PanelObjectData", name, placement(0, 0, ax=0, ay=0, w=20, h=10))
    scroll = node("ScrollViewObjectData", "scroll",
                  placement(0, 0, ax=0, ay=0, w=30, h=30) + '<InnerNodeSize Width="30" Height="90" />',
                  ScrollDirectionType="Vertical", IsBounceEnabled="True", BarEnabled="False",
                  BarAutoHideTime="3", ClipAble="True")
    listView = node("ListViewObjectData", "list",
                    placement(0, 0, ax=0, ay=0, w=30, h=40) + '<InnerNodeSize Width="30" Height="40" />',
                    item("item-0") + item("item-1") + item("item-2") +
                    node("SingleNodeObjectData", "not-a-widget", placement(0, 0)),
                    DirectionType="Vertical", HorizontalType="Align_HorizontalCenter", ItemMargin="5.5")
    pages = node("PageViewObjectData", "pages", placement(0, 0, ax=0, ay=0, w=20, h=20),
                 item("page-0") + node("SpriteObjectData", "not-a-page", placement(0, 0) + file_data("solid.png"))
                 + item("page-1"))

    def page(name, colour):
        return ('<Container Name="%s" ComboBoxIndex="1" ctype="PanelObjectData">%s'
                '<SingleColor R="%d" G="%d" B="%d" /></Container>' % ((name, placement(0, 0, ax=0, ay=0, w=64, h=38))
                                                                      + colour))

    def header(name):
        return ('<Header Name="%s" FontSize="8" TitleText="" ctype="TabHeaderObjectData">%s'
                '<TextColor A="7" R="10" G="20" B="30" /></Header>' % (name, placement(0, 0, w=30, h=10)))

    content = lambda name: "<Children>%s</Children>" % node("SingleNodeObjectData", name, placement(1, 1))
    tab_red = ('<AbstractNodeData Name="tab-red" ctype="TabItemObjectData">%s%s%s</AbstractNodeData>'
               % (header("header-red"), page("page-red", (255, 0, 0)), content("red-content")))
    tab_bare = ('<AbstractNodeData Name="tab-bare" ctype="TabItemObjectData">%s%s</AbstractNodeData>'
                % (header("header-bare"), content("bare-content")))
    tab_blue = ('<AbstractNodeData Name="tab-blue" ctype="TabItemObjectData">%s%s</AbstractNodeData>'
                % (header("header-blue"), page("page-blue", (0, 0, 255))))
    after = node("SingleNodeObjectData", "after-tabs", placement(0, 0))
    late = ('<AbstractNodeData Name="tab-late" ctype="TabItemObjectData">%s%s</AbstractNodeData>'
            % (header("header-late"), page("page-late", (0, 255, 0))))
    tabs = ('<AbstractNodeData Name="tabs" HeaderPlace="TOP" HeaderWidth="30" HeaderHeight="10" '
            'SelectedTabIndex="0" ctype="TabControlObjectData">%s<Children>%s</Children></AbstractNodeData>'
            % (placement(0, 0, ax=0, ay=0, w=64, h=48), tab_red + tab_bare + tab_blue + after + late))
    return root_document("views", scroll + listView + pages + tabs)


def texts():
    elements, objects = [], {}
    elements.append(widget_element(
        "TextObjectData", "text", 8, 3, 4, 30, 12,
        ' LabelText="Hi" FontSize="16" AreaWidth="30" AreaHeight="12" HorizontalAlignmentType="HT_Center"'
        ' VerticalAlignmentType="VT_Bottom" TouchScaleChangeAble="True" IsCustomSize="True"'))
    objects["text"] = widget_json("text", 8, 3, 4, 30, 12, text="Hi", fontSize=16, areaWidth=30, areaHeight=12,
                                  hAlignment=1, vAlignment=2, touchScaleEnable=True)
    elements.append(widget_element(
        "TextAtlasObjectData", "textAtlas", 9, 5, 6, 16, 10, ' LabelText="21" CharWidth="8" CharHeight="10" StartChar="1"',
        '<LabelAtlasFileImage_CNB Type="Normal" Path="digits.png" Plist="" />'))
    objects["textAtlas"] = widget_json("textAtlas", 9, 5, 6, 16, 10, stringValue="21", itemWidth=8, itemHeight=10,
                                       startCharMap="1", charMapFileData=resource("digits.png")[1],
                                       ignoreSize=True)
    elements.append(widget_element(
        "TextBMFontObjectData", "textBMFont", 10, 7, 8, 17, 10, ' LabelText="AB"',
        '<LabelBMFontFile_CNB Type="Normal" Path="glyphs.fnt" Plist="" />'))
    objects["textBMFont"] = widget_json("textBMFont", 10, 7, 8, 17, 10, text="AB",
                                        fileNameData=resource("glyphs.fnt")[1], ignoreSize=True)
    elements.append(widget_element(
        "TextFieldObjectData", "textField", 11, 9, 10, 40, 20,
        ' PlaceHolderText="name?" LabelText="Bob" FontSize="14" MaxLengthEnable="True" MaxLengthText="6"'
        ' PasswordEnable="True" PasswordStyleText="#"'))
    objects["textField"] = widget_json("textField", 11, 9, 10, 40, 20, placeHolder="name?", text="Bob", fontSize=14,
                                       maxLengthEnable=True, maxLength=6, passwordEnable=True,
                                       passwordStyleText="#")
    return root_document("text_classes", "".join(elements)), json.dumps(objects, indent=1) + "\n"


def animated_leaf():
    animation = """      <Animation Duration="20" Speed="1">
        <Timeline ActionTag="31" Property="Position">
          <PointFrame FrameIndex="0" X="10" Y="20" />
          <PointFrame FrameIndex="20" X="50" Y="60" />
        </Timeline>
      </Animation>
"""
    root = ('      <ObjectData Name="animated_leaf" ctype="GameNodeObjectData">\n'
            '        <Size X="64" Y="64" />\n'
            '        <Children>%s</Children>\n'
            '      </ObjectData>\n' % node("SingleNodeObjectData", "mover", placement(1, 1), ActionTag="31"))
    return document("animated_leaf", animation + root)


def scene_nodes():
    hero = file_data("armature/hero.ExportJson")
    bone = lambda name, length, body="", children="": node(
        "BoneNodeObjectData", name, placement(0, 0) + body, children, Length=length)
    return root_document("scene_nodes", "".join([
        node("ProjectNodeObjectData", "player", placement(4, 5) + file_data("animated_leaf.csd"),
             ActionTag="32", InnerActionSpeed="2.5"),
        node("SimpleAudioObjectData", "sound", placement(0, 0) + file_data("beep.wav"),
             Loop="True", Volume="75.9"),
        node("ArmatureNodeObjectData", "hero-loop", placement(10, 10) + hero,
             IsLoop="True", IsAutoPlay="True", CurrentAnimationName="walk"),
        node("ArmatureNodeObjectData", "hero-once", placement(20, 10) + hero,
             IsAutoPlay="True", CurrentAnimationName="walk"),
        node("ArmatureNodeObjectData", "hero-paused", placement(30, 10) + hero, CurrentAnimationName="walk"),
        node("ArmatureNodeObjectData", "hero-missing", placement(40, 10) + file_data("armature/none.ExportJson"),
             IsAutoPlay="True", CurrentAnimationName="walk"),
        node("SkeletonNodeObjectData", "skeleton", placement(32, 24), Length="30",
             children=bone("arm", "40", '<BlendFunc Src="770" Dst="1" />', bone("hand", "12.75"))),
    ]))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    files = {
        "scene.csd": scene(),
        "wrapped.csd": wrapped(),
        "project_outer.csd": project("project_outer", "project_inner.csd"),
        "project_inner.csd": project("project_inner", "project_leaf.csd"),
        "project_leaf.csd": project("project_leaf", None),
        "sprites.csd": sprites(),
        "content.csd": content(),
        "tree.csd": tree(),
        "timeline.csd": timeline(),
        "panels.csd": panels(),
        "views.csd": views(),
        "animated_leaf.csd": animated_leaf(),
        "scene_nodes.csd": scene_nodes(),
    }
    files["widget_classes.csd"], files["widget_classes_ui.json"] = widgets()
    files["text_classes.csd"], files["text_classes_ui.json"] = texts()
    os.makedirs(out, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
