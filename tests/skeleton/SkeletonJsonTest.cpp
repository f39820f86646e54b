// The JSON skeleton reader: what it builds, its lenient and strict points, every failure message.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "SkeletonFiles.h"

namespace {

// A small document; members given replace the base ones (an empty text drops the member).
std::string document(const std::map<std::string, std::string>& replace = {}, const std::string& tail = "")
{
    // Kept in a std::map, so members are written in key order (animations, bones, events,
    // skeleton, skins, slots), not the order listed here; the tests thus rely on the reader
    // finding members by name.
    std::map<std::string, std::string> members = {
        {"skeleton", R"({"hash": "h", "version": "v", "width": 12.5, "height": 40})"},
        {"bones", R"([{"name": "root"}, {"name": "b1", "parent": "root", "length": 10, "x": 2, "y": 3},
                      {"name": "b2", "parent": "b1"}])"},
        {"slots", R"([{"name": "s0", "bone": "root", "attachment": "r"}, {"name": "s1", "bone": "b1"},
                      {"name": "s2", "bone": "b2"}])"},
        {"skins", R"({"default": {"s0": {"r": {"x": 1}},
                                   "s1": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                                                "vertices": [0, 0, 10, 0, 10, 10], "hull": 3}}}})"},
        {"events", R"({"e": {"int": 1, "float": 2, "string": "three"}})"},
        {"animations", R"({"a": {}})"},
    };
    // A replacement overwrites a base member or adds a new one, such as "ik".
    for (const auto& [key, value] : replace)
        members[key] = value;
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : members)
    {
        // An empty value drops the member: {"bones", ""} yields a document without bones, which
        // fails with "Missing skeleton member: bones".
        if (value.empty())
            continue;
        // first keeps a comma from coming before the first member written.
        text += (first ? "\"" : ", \"") + key + "\": " + value;
        first = false;
    }
    // tail follows the closing brace, for testing text after the document.
    return text + "}" + tail;
}

spAnimation* animation(const Read& read, const char* name) { return spSkeletonData_findAnimation(read.data, name); }

TEST(SkeletonJsonReader, ReadsTheBaseDocument)
{
    // Scale 2: lengths and positions double (b1's length 10 → 20, x 2 → 4), while the skeleton's
    // width stays 12.5.
    Read read = Read::json(document(), 2);
    ASSERT_NE(read.data, nullptr) << read.error;
    spSkeletonData* data = read.data;
    EXPECT_STREQ(data->hash, "h");
    EXPECT_STREQ(data->version, "v");
    EXPECT_FLOAT_EQ(data->width, 12.5f); // not scaled
    ASSERT_EQ(data->bonesCount, 3);
    EXPECT_EQ(data->bones[1]->parent, data->bones[0]);
    EXPECT_FLOAT_EQ(data->bones[1]->length, 20);
    EXPECT_FLOAT_EQ(data->bones[1]->x, 4);
    ASSERT_EQ(data->slotsCount, 3);
    EXPECT_STREQ(data->slots[0]->attachmentName, "r");
    EXPECT_EQ(data->slots[1]->attachmentName, nullptr);
    ASSERT_NE(data->defaultSkin, nullptr);
    // Slot 0 is s0; its region "r" sets only x, which becomes 1 × 2 = 2.
    spRegionAttachment* region = reinterpret_cast<spRegionAttachment*>(spSkin_getAttachment(data->defaultSkin, 0, "r"));
    ASSERT_NE(region, nullptr);
    EXPECT_FLOAT_EQ(region->width, 64); // 32 × the scale
    EXPECT_FLOAT_EQ(region->height, 64);
    EXPECT_FLOAT_EQ(region->x, 2);
    spMeshAttachment* mesh = reinterpret_cast<spMeshAttachment*>(spSkin_getAttachment(data->defaultSkin, 1, "m"));
    ASSERT_NE(mesh, nullptr);
    // Six vertex values for three uv pairs mean an unweighted mesh: there is no bone list, and
    // vertices[2] is 10 × 2.
    EXPECT_EQ(mesh->super.bones, nullptr);
    EXPECT_FLOAT_EQ(mesh->super.vertices[2], 20);
    EXPECT_EQ(mesh->trianglesCount, 3);
    EXPECT_NE(mesh->uvs, nullptr);
    // The plain loader was asked to configure two attachments, the region and the mesh.
    EXPECT_EQ(read.loader->configured, 2);
    ASSERT_EQ(data->eventsCount, 1);
    EXPECT_STREQ(data->events[0]->stringValue, "three");
    EXPECT_EQ(data->animationsCount, 1);
    // An empty animation object still makes an animation, with no timelines.
    EXPECT_EQ(data->animations[0]->timelinesCount, 0);
}

TEST(SkeletonJsonReader, KeysIgnoreCaseButWordsDoNot)
{
    // Keys match in any case (NAME, Parent and SCALEX are read), but value words do not: "NoScale"
    // and "Additive" fall back to normal, while "noScale" and "screen" are recognised. A null
    // parent or attachment means none.
    Read read = Read::json(document({
        {"bones", R"([{"NAME": "root"}, {"name": "b1", "Parent": "root", "transform": "NoScale", "SCALEX": 3},
                     {"name": "b2", "parent": null, "transform": "noScale"}])"},
        {"slots", R"([{"name": "s0", "bone": "root", "blend": "Additive", "attachment": null},
                      {"name": "s1", "bone": "b1", "blend": "screen"}, {"name": "s2", "bone": "b1"}])"},
        {"skins", ""},
    }));
    ASSERT_NE(read.data, nullptr) << read.error;
    EXPECT_STREQ(read.data->bones[0]->name, "root");
    EXPECT_EQ(read.data->bones[1]->transformMode, SP_TRANSFORMMODE_NORMAL);
    EXPECT_FLOAT_EQ(read.data->bones[1]->scaleX, 3);
    EXPECT_EQ(read.data->bones[2]->parent, nullptr);
    EXPECT_EQ(read.data->bones[2]->transformMode, SP_TRANSFORMMODE_NOSCALE);
    EXPECT_EQ(read.data->slots[0]->blendMode, SP_BLEND_MODE_NORMAL);
    EXPECT_EQ(read.data->slots[0]->attachmentName, nullptr);
    EXPECT_EQ(read.data->slots[1]->blendMode, SP_BLEND_MODE_SCREEN);
}

TEST(SkeletonJsonReader, ColoursAndDarkColours)
{
    // Colours are hex pairs in r, g, b, a order divided by 255: "ff800040" gives g 128/255 and a
    // 64/255. A pair that is missing or not hexadecimal becomes -1, as with the four-digit "ff80"
    // (b and a) and "zz112233" (r only; g is still 0x11 = 17).
    Read read = Read::json(document({
        {"slots", R"([{"name": "s0", "bone": "root", "color": "ff800040", "dark": "102030"},
                      {"name": "s1", "bone": "root", "color": "ff80", "dark": "ffeeddcc"},
                      {"name": "s2", "bone": "root", "color": "zz112233"}])"},
        {"skins", ""},
    }));
    ASSERT_NE(read.data, nullptr) << read.error;
    const spSlotData* const* slots = read.data->slots;
    EXPECT_FLOAT_EQ(slots[0]->color.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(slots[0]->color.a, 64 / 255.0f);
    ASSERT_NE(slots[0]->darkColor, nullptr);
    EXPECT_FLOAT_EQ(slots[0]->darkColor->b, 48 / 255.0f);
    EXPECT_EQ(slots[0]->darkColor->a, -1); // six digits: no alpha pair
    EXPECT_EQ(slots[1]->color.b, -1);      // pairs past the text
    EXPECT_FLOAT_EQ(slots[1]->darkColor->a, 204 / 255.0f);
    EXPECT_EQ(slots[2]->color.r, -1); // not hexadecimal
    EXPECT_FLOAT_EQ(slots[2]->color.g, 17 / 255.0f);
    // A slot with no "dark" member has no dark colour at all.
    EXPECT_EQ(slots[2]->darkColor, nullptr);
}

TEST(SkeletonJsonReader, ConstraintsAndTheirDefaults)
{
    // Scale 2 again, to show which constraint values are scaled.
    Read read = Read::json(
        document({
            {"ik", R"([{"name": "k1", "bones": ["b1"], "target": "b2", "bendPositive": false, "order": 2},
                       {"name": "k2", "bones": ["b1", "b2"], "target": "root"}])"},
            {"transform", R"([{"name": "t", "bones": ["b2"], "target": "b1", "x": 3, "scaleX": 0.5, "local": true}])"},
            {"path", R"([{"name": "p", "bones": ["b1"], "target": "s1", "positionMode": "fixed", "position": 4,
                          "spacing": 5, "rotateMode": "chainScale"},
                         {"name": "q", "bones": ["b2"], "target": "s2", "spacingMode": "percent", "position": 0.5,
                          "spacing": 0.25, "rotateMode": "sideways"}])"},
        }),
        2);
    ASSERT_NE(read.data, nullptr) << read.error;
    spSkeletonData* data = read.data;
    ASSERT_EQ(data->ikConstraintsCount, 2);
    // bendPositive false gives -1; k2 sets neither bend nor mix, so both get 1.
    EXPECT_EQ(data->ikConstraints[0]->bendDirection, -1);
    EXPECT_EQ(data->ikConstraints[0]->order, 2);
    EXPECT_EQ(data->ikConstraints[1]->bendDirection, 1);
    EXPECT_FLOAT_EQ(data->ikConstraints[1]->mix, 1);
    EXPECT_EQ(data->ikConstraints[1]->bonesCount, 2);
    const spTransformConstraintData* t = data->transformConstraints[0];
    // The x offset 3 is scaled to 6; the scale offset and the unset rotate mix, which defaults to
    // 1, are not scaled.
    EXPECT_FLOAT_EQ(t->offsetX, 6);
    EXPECT_FLOAT_EQ(t->offsetScaleX, 0.5f);
    EXPECT_FLOAT_EQ(t->rotateMix, 1);
    EXPECT_EQ(t->local, 1);
    const spPathConstraintData* p = data->pathConstraints[0];
    EXPECT_EQ(p->positionMode, SP_POSITION_MODE_FIXED);
    EXPECT_FLOAT_EQ(p->position, 8); // fixed: scaled
    EXPECT_FLOAT_EQ(p->spacing, 10); // length spacing: scaled
    EXPECT_EQ(p->rotateMode, SP_ROTATE_MODE_CHAIN_SCALE);
    // q sets no position mode, and the percent default together with percent spacing leaves 0.5
    // and 0.25 unscaled; "sideways" is not a rotate-mode word, so tangent is used.
    const spPathConstraintData* q = data->pathConstraints[1];
    EXPECT_EQ(q->positionMode, SP_POSITION_MODE_PERCENT);
    EXPECT_FLOAT_EQ(q->position, 0.5f); // percent: not scaled
    EXPECT_FLOAT_EQ(q->spacing, 0.25f);
    EXPECT_EQ(q->rotateMode, SP_ROTATE_MODE_TANGENT); // an unknown word
}

TEST(SkeletonJsonReader, AttachmentKindsAndLinkedMeshes)
{
    // Skin "extra" comes before "default" in the text, and its linked mesh names a parent in the
    // later skin, so parent links must be resolved after every skin is read.
    Read read = Read::json(document({
        {"skins", R"({
            "extra": {"s2": {"linked": {"type": "mesh", "parent": "m", "skin": "default", "deform": false},
                             "full": {"type": "linkedmesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                                      "vertices": [1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 2, 1, 0, 1, 0.5, 2, 0, 1, 0.5]},
                             "tip": {"type": "point", "x": 2, "y": 3, "rotation": 45},
                             "box": {"type": "boundingbox", "vertexCount": 2, "vertices": [0, 0, 1, 1]},
                             "clip": {"type": "clipping", "end": "s1", "vertexCount": 3, "vertices": [0, 0, 1, 0, 0, 1]},
                             "road": {"type": "path", "vertexCount": 6, "closed": true,
                                      "vertices": [0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0], "lengths": [1, 2, 99]}}},
            "default": {"s2": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                                     "vertices": [0, 0, 10, 0, 10, 10]}}}})"},
    }));
    ASSERT_NE(read.data, nullptr) << read.error;
    spSkeletonData* data = read.data;
    ASSERT_EQ(data->skinsCount, 2);
    EXPECT_STREQ(data->skins[0]->name, "extra"); // file order kept
    EXPECT_EQ(data->defaultSkin, data->skins[1]);
    spSkin* extra = data->skins[0];
    // "linked" has type mesh but names a parent, so it becomes a linked mesh that shares the
    // parent's vertex array; deform false clears inheritDeform.
    auto* linked = reinterpret_cast<spMeshAttachment*>(spSkin_getAttachment(extra, 2, "linked"));
    auto* parent = reinterpret_cast<spMeshAttachment*>(spSkin_getAttachment(data->defaultSkin, 2, "m"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->parentMesh, parent);
    EXPECT_EQ(linked->super.vertices, parent->super.vertices);
    EXPECT_EQ(linked->inheritDeform, 0);
    EXPECT_NE(linked->uvs, nullptr);
    // "full" is typed linkedmesh but names no parent, so it is read as a whole mesh. Its 19 vertex
    // values exceed the 6 of three unweighted vertices, so they are read as weighted: counts 1, 1
    // and 2 with bones 0, 0, 1 and 2 give bones {1, 0, 1, 0, 2, 1, 2} (7 values) and four x, y,
    // weight triples (12 values).
    auto* full = reinterpret_cast<spMeshAttachment*>(spSkin_getAttachment(extra, 2, "full"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->parentMesh, nullptr);
    ASSERT_NE(full->super.bones, nullptr); // 22 values for 3 vertices: weighted
    EXPECT_EQ(full->super.bonesCount, 7);
    EXPECT_EQ(full->super.verticesCount, 12);
    EXPECT_EQ(spSkin_getAttachment(extra, 2, "tip")->type, SP_ATTACHMENT_POINT);
    EXPECT_FLOAT_EQ(reinterpret_cast<spPointAttachment*>(spSkin_getAttachment(extra, 2, "tip"))->rotation, 45);
    // "end": "s1" resolves to slot index 1.
    auto* clip = reinterpret_cast<spClippingAttachment*>(spSkin_getAttachment(extra, 2, "clip"));
    EXPECT_EQ(clip->endSlot, data->slots[1]);
    // vertexCount 6 gives 12 world vertex values and 6 / 3 = 2 lengths; closed is set, and
    // constantSpeed, left unset, defaults to on.
    auto* road = reinterpret_cast<spPathAttachment*>(spSkin_getAttachment(extra, 2, "road"));
    EXPECT_EQ(road->lengthsLength, 2); // the extra length is ignored
    EXPECT_EQ(road->closed, 1);
    EXPECT_EQ(road->constantSpeed, 1);
    EXPECT_EQ(road->super.worldVerticesLength, 12);
}

TEST(SkeletonJsonReader, TimelinesOfEveryKind)
{
    // Scale 2 with every timeline key the reader knows, including the lowercase "draworder". The
    // "paths" entry also holds an unknown "wobble", which is skipped, unlike the unknown bone and
    // slot timeline keys that fail in the failure test.
    Read read = Read::json(document({
                               {"ik", R"([{"name": "k", "bones": ["b1"], "target": "b2"}])"},
                               {"transform", R"([{"name": "t", "bones": ["b2"], "target": "b1"}])"},
                               {"path", R"([{"name": "p", "bones": ["b1"], "target": "s1", "positionMode": "fixed"}])"},
                               {"animations", R"({"a": {
                "bones": {"b1": {"rotate": [{"time": 0, "angle": 10, "curve": "stepped"}, {"time": 0.5, "angle": 20,
                                             "curve": "linear"}, {"time": 2, "angle": 0, "curve": [0.1, 0.2, 0.3, 0.4]}],
                                 "translate": [{"time": 1, "x": 2, "y": 3}], "scale": [], "shear": [{"time": 0.25}]}},
                "slots": {"s0": {"attachment": [{"time": 0.5, "name": null}], "color": [{"time": 0, "color": "ff000080"}],
                                 "twoColor": [{"time": 0, "light": "ffffffff", "dark": "804020"}]}},
                "ik": {"k": [{"time": 0, "mix": 0.5, "bendPositive": false}]},
                "transform": {"t": [{"time": 3}]},
                "paths": {"p": {"position": [{"time": 0, "position": 2}], "wobble": [{"time": 9}],
                                "mix": [{"time": 0}]}},
                "deform": {"default": {"s1": {"m": [{"time": 0, "offset": 2, "vertices": [5, 6]}, {"time": 1}]}}},
                "draworder": [{"time": 0, "offsets": [{"slot": "s1", "offset": 1}]}, {"time": 1}],
                "events": [{"time": 0.5, "name": "e"}, {"time": 0.5, "name": "e", "int": 9, "string": "own"}]}})"},
                           }),
                           2);
    ASSERT_NE(read.data, nullptr) << read.error;
    spAnimation* a = animation(read, "a");
    ASSERT_NE(a, nullptr);
    // 4 bone members (scale has no frames: no timeline), 3 slot, 1 IK, 1 transform, 2 path (wobble skipped),
    // 1 deform, draw order, events.
    EXPECT_EQ(a->timelinesCount, 13);
    // The duration is the latest frame time, which is the transform frame at 3.
    EXPECT_FLOAT_EQ(a->duration, 3);
    // Timelines are stored slots first (0–2: attachment, colour, two-colour), then bones (3–5), IK
    // 6, transform 7, paths 8–9, deform 10, draw order 11 and events 12.
    const spRotateTimeline* rotate = reinterpret_cast<const spRotateTimeline*>(a->timelines[3]);
    ASSERT_EQ(rotate->super.super.type, SP_TIMELINE_ROTATE);
    // Each frame owns SP_BEZIER_SIZE curve floats: frame 0's curve type sits at 0 and frame 1's at
    // SP_BEZIER_SIZE.
    EXPECT_EQ(rotate->super.curves[0], SP_CURVE_STEPPED);
    EXPECT_EQ(rotate->super.curves[SP_BEZIER_SIZE], SP_CURVE_LINEAR);
    const spTranslateTimeline* translate = reinterpret_cast<const spTranslateTimeline*>(a->timelines[4]);
    // frames holds time, x and y for each frame, so index 1 is the first x: 2 × 2 = 4.
    EXPECT_FLOAT_EQ(translate->frames[1], 4); // × the scale
    const spAttachmentTimeline* attachment = reinterpret_cast<const spAttachmentTimeline*>(a->timelines[0]);
    EXPECT_EQ(attachment->attachmentNames[0], nullptr);
    const spIkConstraintTimeline* ik = reinterpret_cast<const spIkConstraintTimeline*>(a->timelines[6]);
    EXPECT_EQ(ik->super.super.type, SP_TIMELINE_IKCONSTRAINT);
    // The IK frame stores time, mix and bend, so bendPositive false shows as -1 at index 2.
    EXPECT_EQ(ik->frames[2], -1);
    const spPathConstraintPositionTimeline* position =
        reinterpret_cast<const spPathConstraintPositionTimeline*>(a->timelines[8]);
    EXPECT_FLOAT_EQ(position->frames[1], 4); // fixed position: scaled
    const spDeformTimeline* deform = reinterpret_cast<const spDeformTimeline*>(a->timelines[10]);
    ASSERT_EQ(deform->super.super.type, SP_TIMELINE_DEFORM);
    // Setup vertices 0, 0, 20, 0, 20, 20 (scaled); offset 2 adds 10 and 12 (scaled); a frame without values is the
    // setup.
    const float expected[] = {0, 0, 30, 12, 20, 20};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(deform->frameVertices[0][i], expected[i]) << i;
        // Frame 1 lists no vertices, so each value equals the scaled setup: 0, 0, 20, 0, 20, 20.
        EXPECT_FLOAT_EQ(deform->frameVertices[1][i], i < 2 ? 0 : (i == 3 ? 0 : 20)) << i;
    }
    const spDrawOrderTimeline* order = reinterpret_cast<const spDrawOrderTimeline*>(a->timelines[11]);
    ASSERT_EQ(order->super.type, SP_TIMELINE_DRAWORDER);
    // Offsetting s1 by 1 moves it from index 1 to 2 and puts s2 at 1: {0, 2, 1}. A frame with no
    // offsets stays null.
    EXPECT_EQ(order->drawOrders[0][0], 0);
    EXPECT_EQ(order->drawOrders[0][1], 2);
    EXPECT_EQ(order->drawOrders[0][2], 1);
    EXPECT_EQ(order->drawOrders[1], nullptr);
    const spEventTimeline* events = reinterpret_cast<const spEventTimeline*>(a->timelines[12]);
    // An event frame without its own values takes the event data's int 1 and string "three"; the
    // second frame overrides int and string but keeps float 2.
    EXPECT_EQ(events->events[0]->intValue, 1);
    EXPECT_STREQ(events->events[0]->stringValue, "three");
    EXPECT_EQ(events->events[1]->intValue, 9);
    EXPECT_FLOAT_EQ(events->events[1]->floatValue, 2);
    EXPECT_STREQ(events->events[1]->stringValue, "own");
}

// A failed read must leave data null and set error to a fixed message for each cause.
TEST(SkeletonJsonReader, EveryFailureHasItsMessage)
{
    // The start of a skins value: default holds mesh m on s1, and skin x holds mesh l on s2, whose
    // parent text each case completes with either an unknown skin or an unknown parent "nope".
    const std::string linkedTo = R"({"default": {"s1": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1],
        "triangles": [0, 1, 2], "vertices": [0, 0, 1, 0, 1, 1]}}}, "x": {"s2": {"l": {"type": "mesh", "parent": )";
    struct Case
    {
        std::map<std::string, std::string> members;
        // The exact error text. The last case shows it capped at 255 characters: 23 for "Parent
        // bone not found: " plus 232 of the 300 z's.
        std::string message;
    };
    // Each case swaps members of the base document so that a lookup or check fails. Type words are
    // case-sensitive, so "Mesh" is unknown. Mesh checks catch triangle index 3 with three
    // vertices, weighted bone index 7 with three bones, a leftover value, a uv count that
    // disagrees with the vertices, and counts or indices beyond float range. A deform offset must
    // keep its values inside the vertices. Draw-order offsets must stay within the slots, come in
    // slot order and not land on a taken place (s0 + 2 and s2 + 0 both want place 2).
    const Case cases[] = {
        {{{"bones", ""}}, "Missing skeleton member: bones"},
        {{{"skeleton", R"({"version": "v"})"}}, "Missing skeleton member: hash"},
        {{{"bones", R"([{"name": "root"}, {"name": "b1", "parent": "nope"}])"}, {"slots", ""}, {"skins", ""}},
         "Parent bone not found: nope"},
        {{{"slots", R"([{"name": "s0", "bone": "nope"}])"}, {"skins", ""}}, "Slot bone not found: nope"},
        {{{"ik", R"([{"name": "k", "bones": ["nope"], "target": "b1"}])"}}, "IK bone not found: nope"},
        {{{"ik", R"([{"name": "k", "bones": ["b1"], "target": "nope"}])"}}, "Target bone not found: nope"},
        {{{"transform", R"([{"name": "t", "bones": ["nope"], "target": "b1"}])"}}, "Transform bone not found: nope"},
        {{{"transform", R"([{"name": "t", "bones": ["b1"], "target": "nope"}])"}}, "Target bone not found: nope"},
        {{{"path", R"([{"name": "p", "bones": ["nope"], "target": "s1"}])"}}, "Path bone not found: nope"},
        {{{"path", R"([{"name": "p", "bones": ["b1"], "target": "nope"}])"}}, "Target slot not found: nope"},
        {{{"skins", R"({"default": {"s0": {"a": {"type": "Mesh"}}}})"}}, "Unknown attachment type: Mesh"},
        {{{"skins", R"({"default": {"s0": {"a": {"path": "missing-face"}}}})"}}, "Region not found: missing-face"},
        {{{"skins", R"({"default": {"nope": {"a": {}}}})"}}, "Slot not found: nope"},
        {{{"skins", linkedTo + R"("m", "skin": "nope"}}}})"}}, "Skin not found: nope"},
        {{{"skins", linkedTo + R"("nope"}}}})"}}, "Parent mesh not found: nope"},
        {{{"skins", R"({"default": {"s1": {"b": {"type": "boundingbox", "vertexCount": 2}}}})"}},
         "Missing skeleton member: vertices"},
        {{{"skins", R"({"default": {"s1": {"m": {"type": "mesh", "uvs": [0, 0], "vertices": [0, 0]}}}})"}},
         "Missing skeleton member: triangles"},
        {{{"skins", R"({"default": {"s1": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1],
                                                 "triangles": [0, 1, 3], "vertices": [0, 0, 1, 0, 1, 1]}}}})"}},
         "Invalid mesh: m"},
        {{{"skins", R"({"default": {"s1": {"m": {"type": "mesh", "uvs": [0, 0], "triangles": [],
                                                 "vertices": [1, 7, 0, 0, 1]}}}})"}},
         "Invalid mesh: m"},
        {{{"skins", R"({"default": {"s1": {"m": {"type": "mesh", "uvs": [0, 0], "triangles": [],
                                                 "vertices": [1, 0, 0, 0, 1, 5]}}}})"}},
         "Invalid mesh: m"},
        {{{"skins", R"({"default": {"s1": {"m": {"type": "mesh", "uvs": [0, 0, 1, 1], "triangles": [],
                                                 "vertices": [1, 0, 0, 0, 1]}}}})"}},
         "Invalid mesh: m"},
        // A bone count or bone index beyond any float: refused, not converted.
        {{{"skins", R"({"default": {"s1": {"m": {"type": "mesh", "uvs": [0, 0], "triangles": [],
                                                 "vertices": [1e39, 0, 0, 0, 1]}}}})"}},
         "Invalid mesh: m"},
        {{{"skins", R"({"default": {"s1": {"m": {"type": "mesh", "uvs": [0, 0], "triangles": [],
                                                 "vertices": [1, -1e39, 0, 0, 1]}}}})"}},
         "Invalid mesh: m"},
        {{{"skins", R"({"default": {"s1": {"p": {"type": "path", "vertexCount": 6,
                                                 "vertices": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}}})"}},
         "Missing skeleton member: lengths"},
        {{{"animations", R"({"a": {"slots": {"nope": {}}}})"}}, "Slot not found: nope"},
        {{{"animations", R"({"a": {"slots": {"s0": {"wobble": []}}}})"}}, "Invalid timeline type for a slot: wobble"},
        {{{"animations", R"({"a": {"slots": {"s0": {"attachment": [{"time": 0}]}}}})"}},
         "Missing skeleton member: name"},
        {{{"animations", R"({"a": {"slots": {"s0": {"color": [{"time": 0}]}}}})"}}, "Missing skeleton member: color"},
        {{{"animations", R"({"a": {"slots": {"s0": {"twoColor": [{"time": 0, "light": "ffffffff"}]}}}})"}},
         "Missing skeleton member: dark"},
        {{{"animations", R"({"a": {"bones": {"nope": {}}}})"}}, "Bone not found: nope"},
        {{{"animations", R"({"a": {"bones": {"b1": {"wobble": []}}}})"}}, "Invalid timeline type for a bone: wobble"},
        {{{"animations", R"({"a": {"bones": {"b1": {"rotate": [{"time": 0, "curve": [0, 0, 1]}, {"time": 1}]}}}})"}},
         "Missing skeleton member: curve"},
        {{{"animations", R"({"a": {"ik": {"nope": [{"time": 0}]}}})"}}, "IK constraint not found: nope"},
        {{{"animations", R"({"a": {"transform": {"nope": [{"time": 0}]}}})"}}, "Transform constraint not found: nope"},
        {{{"animations", R"({"a": {"paths": {"nope": {}}}})"}}, "Path constraint not found: nope"},
        {{{"animations", R"({"a": {"deform": {"nope": {}}}})"}}, "Skin not found: nope"},
        {{{"animations", R"({"a": {"deform": {"default": {"nope": {}}}}})"}}, "Slot not found: nope"},
        {{{"animations", R"({"a": {"deform": {"default": {"s1": {"nope": []}}}}})"}}, "Attachment not found: nope"},
        {{{"animations", R"({"a": {"deform": {"default": {"s0": {"r": [{"time": 0}]}}}}})"}}, "Invalid deform: r"},
        {{{"animations", R"({"a": {"deform": {"default": {"s1": {"m": [{"offset": 5, "vertices": [1, 2]}]}}}}})"}},
         "Invalid deform: m"},
        {{{"animations", R"({"a": {"deform": {"default": {"s1": {"m": [{"offset": -1, "vertices": [1]}]}}}}})"}},
         "Invalid deform: m"},
        {{{"animations", R"({"a": {"drawOrder": [{"offsets": [{"slot": "nope"}]}]}})"}}, "Slot not found: nope"},
        {{{"animations", R"({"a": {"drawOrder": [{"offsets": [{"slot": "s2", "offset": 1}]}]}})"}},
         "Invalid draw order: s2"},
        {{{"animations", R"({"a": {"drawOrder": [{"offsets": [{"slot": "s2"}, {"slot": "s0"}]}]}})"}},
         "Invalid draw order: s0"},
        {{{"animations",
           R"({"a": {"drawOrder": [{"offsets": [{"slot": "s0", "offset": 2}, {"slot": "s2", "offset": 0}]}]}})"}},
         "Invalid draw order: s2"},
        {{{"animations", R"({"a": {"events": [{"time": 0, "name": "nope"}]}})"}}, "Event not found: nope"},
        {{{"animations", R"({"a": {"events": [{"time": 0}]}})"}}, "Missing skeleton member: name"},
        {{{"bones", "[{\"name\": \"root\"}, {\"name\": \"b1\", \"parent\": \"" + std::string(300, 'z') + "\"}]"},
          {"slots", ""},
          {"skins", ""}},
         "Parent bone not found: " + std::string(255 - 23, 'z')},
    };
    // Each case builds a fresh document and reader; EXPECT rather than ASSERT lets every case
    // report.
    for (const Case& c : cases)
    {
        Read read = Read::json(document(c.members));
        EXPECT_EQ(read.data, nullptr) << c.message;
        EXPECT_EQ(read.error, c.message);
    }

    // Text that does not parse: the message shows it from where the parse stopped.
    EXPECT_EQ(Read::json("{\"bones\": [1,]}").error, "Invalid skeleton JSON: ]}");
    EXPECT_EQ(Read::json("{\"bones\": ").error, "Invalid skeleton JSON: ");
    EXPECT_EQ(Read::json("").error, "Invalid skeleton JSON: ");
    // Trailing text after the document is not looked at.
    EXPECT_NE(Read::json(document({}, " } trailing ][")).data, nullptr);
}

// Every proper prefix of the fixture must give null data and a non-empty error; lengths 0 through
// 64 are tried one by one, then every seventh length.
TEST(SkeletonJsonReader, EveryPrefixOfAFixtureFailsCleanly)
{
    const std::string text = fixture("hero.json");
    ASSERT_GT(text.size(), 1000u);
    // The whole text must read successfully, so each failure below comes from the cut and not from
    // the content.
    Read whole = Read::json(text);
    ASSERT_NE(whole.data, nullptr) << whole.error;
    // Blocks of exactly the prefix's size, so that a read past the end is caught by the address sanitizer.
    for (size_t n = 0; n < text.size(); n += (n < 64 ? 1 : 7))
    {
        // The block has no terminator, so the reader must stop at length n; a length of 0 still
        // allocates one byte.
        char* block = new char[n > 0 ? n : 1];
        std::memcpy(block, text.data(), n);
        Read read = Read::json(block, n);
        delete[] block;
        EXPECT_EQ(read.data, nullptr) << n;
        EXPECT_FALSE(read.error.empty()) << n;
    }
}

} // namespace
