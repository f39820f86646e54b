// The binary skeleton reader: the encodings, the stream order, and a bounded read of every bad stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "SkeletonFiles.h"

namespace {

// Writes the binary form's encodings.
struct Bytes
{
    // Holds the encoded bytes so far; a Stream member keeps one section as this string, and the
    // sections are joined only in Stream::bytes.
    std::string out;

    // Keeps only the low eight bits, so 255 and 0xFF give the same byte, and every raw table entry
    // goes through this mask.
    Bytes& byte(int v)
    {
        out += static_cast<char>(v & 0xFF);
        return *this;
    }
    Bytes& raw(std::initializer_list<int> values)
    {
        for (int v : values)
            byte(v);
        return *this;
    }
    // Writes seven bits per byte with the low group first, and sets the high bit while more groups
    // follow. For 128, the first pass writes 0x00 | 0x80 and leaves 1, and the second writes 0x01.
    // The do-while still writes one byte for zero.
    Bytes& varint(uint32_t v)
    {
        do
        {
            const int b = v & 0x7F;
            v >>= 7;
            byte(v ? b | 0x80 : b);
        } while (v);
        return *this;
    }
    Bytes& boolean(bool v) { return byte(v ? 1 : 0); }
    // Copies the float's bits with memcpy and writes them most significant byte first, so 1.0f
    // (0x3F800000) becomes 3F 80 00 00.
    Bytes& number(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return raw({static_cast<int>(bits >> 24), static_cast<int>(bits >> 16), static_cast<int>(bits >> 8),
                    static_cast<int>(bits)});
    }
    // Writes the length plus one, so a length of 0 marks null, "" is written as length 1 with no
    // bytes, and "r" as 2 then 'r'. The terminating zero is never written.
    Bytes& string(const char* s)
    {
        if (!s)
            return varint(0);
        varint(static_cast<uint32_t>(std::strlen(s) + 1));
        out += s;
        return *this;
    }
    Bytes& numbers(std::initializer_list<float> values)
    {
        for (float v : values)
            number(v);
        return *this;
    }
};

// The sections of a small skeleton: two bones, two slots, a region in the default skin, one event.
struct Stream
{
    // The reader gets hash "h" and version "v", then two numbers (the second is read as height,
    // 20), then a false flag.
    std::string header = Bytes().string("h").string("v").number(10).number(20).boolean(false).out;
    // The first bone has no parent index, and each later bone carries one right after its name.
    // Each bone then has eight numbers and a transform-mode varint. The assertions read rotation
    // from the first number, x from the second and length from the last, so b1 has rotation 30, x
    // 2 and length 10.
    std::string bones = Bytes()
                            .varint(2)
                            .string("root")
                            .numbers({0, 0, 0, 1, 1, 0, 0, 0})
                            .varint(0)
                            .string("b1")
                            .varint(0)
                            .numbers({30, 2, 3, 1, 1, 0, 0, 10})
                            .varint(0)
                            .out;
    // Each slot has a name, a bone index, four colour bytes, four dark-colour bytes, an attachment
    // name and a blend-mode varint. All-FF dark bytes give no dark colour. For s1, the bytes 00 10
    // 20 30 are expected to read as r 16/255, g 32/255, b 48/255 with alpha 1. Blend 3 is expected
    // to read as screen.
    std::string slots = Bytes()
                            .varint(2)
                            .string("s0")
                            .varint(0)
                            .raw({255, 255, 255, 255, 255, 255, 255, 255})
                            .string("r")
                            .varint(0)
                            .string("s1")
                            .varint(1)
                            .raw({255, 128, 0, 64, 0x00, 0x10, 0x20, 0x30})
                            .string(nullptr)
                            .varint(3)
                            .out;
    std::string ik = Bytes().varint(0).out;
    std::string transform = Bytes().varint(0).out;
    // One path constraint whose three modes are out of range.
    std::string path = Bytes()
                           .varint(1)
                           .string("p")
                           .varint(0)
                           .varint(1)
                           .varint(1)
                           .varint(1)
                           .varint(7)
                           .varint(9)
                           .varint(3)
                           .numbers({0, 4, 5, 1, 1})
                           .out;
    // One slot entry (slot 0) holds one attachment under key "r", with a null name, kind byte 0
    // (region) and a null path. Its seven numbers put x at 1 and width at 40, which read as 2 and
    // 80 at scale 2, and four colour bytes follow.
    std::string defaultSkin = Bytes()
                                  .varint(1)
                                  .varint(0)
                                  .varint(1)
                                  .string("r")
                                  .string(nullptr)
                                  .byte(0)
                                  .string(nullptr)
                                  .numbers({0, 1, 2, 1, 1, 40, 20})
                                  .raw({255, 255, 255, 255})
                                  .out;
    std::string skins = Bytes().varint(0).out;
    // The int is written as varint 3 and is expected to read as -2 by zigzag: (3 >> 1) ^ -(3 & 1)
    // gives 1 ^ -1 = -2.
    std::string events = Bytes().varint(1).string("e").varint(3).number(0.5f).string(nullptr).out;
    std::string animations = Bytes().varint(0).out;

    // The reader takes the sections in exactly this order. A test replaces one member to change
    // one section and keeps the rest valid.
    std::string bytes() const
    {
        return header + bones + slots + ik + transform + path + defaultSkin + skins + events + animations;
    }
};

// An animation body of only draw order and events; the other sections empty.
std::string
animationOf(const std::string& slotTimelines, const std::string& boneTimelines,
            const std::string& rest = Bytes().varint(0).varint(0).varint(0).varint(0).varint(0).varint(0).out)
{
    // One animation named "a". The default rest is six zero counts, in order IK, transform, path,
    // deform, draw order and events, so a caller that passes its own rest must supply all six.
    return Bytes().varint(1).string("a").out + slotTimelines + boneTimelines + rest;
}

// A lone zero count, used for a slot or bone timeline list that is empty.
const std::string kNone = Bytes().varint(0).out;

TEST(SkeletonBinaryReader, ReadsTheBaseStream)
{
    // The second argument is the scale, 2. It doubles positions and lengths but leaves rotations,
    // colours and counts alone.
    Read read = Read::binary(Stream().bytes(), 2);
    ASSERT_NE(read.data, nullptr) << read.error;
    spSkeletonData* data = read.data;
    EXPECT_STREQ(data->hash, "h");
    EXPECT_FLOAT_EQ(data->height, 20);
    ASSERT_EQ(data->bonesCount, 2);
    EXPECT_FLOAT_EQ(data->bones[1]->rotation, 30);
    EXPECT_FLOAT_EQ(data->bones[1]->x, 4); // × the scale
    EXPECT_FLOAT_EQ(data->bones[1]->length, 20);
    EXPECT_EQ(data->bones[1]->parent, data->bones[0]);
    ASSERT_EQ(data->slotsCount, 2);
    EXPECT_EQ(data->slots[0]->darkColor, nullptr); // FF FF FF FF: none
    ASSERT_NE(data->slots[1]->darkColor, nullptr);
    EXPECT_FLOAT_EQ(data->slots[1]->darkColor->r, 16 / 255.0f);
    EXPECT_FLOAT_EQ(data->slots[1]->darkColor->g, 32 / 255.0f);
    EXPECT_FLOAT_EQ(data->slots[1]->darkColor->b, 48 / 255.0f);
    EXPECT_FLOAT_EQ(data->slots[1]->darkColor->a, 1);
    EXPECT_FLOAT_EQ(data->slots[1]->color.g, 128 / 255.0f);
    EXPECT_EQ(data->slots[1]->blendMode, SP_BLEND_MODE_SCREEN);
    ASSERT_NE(data->defaultSkin, nullptr);
    EXPECT_EQ(data->skins[0], data->defaultSkin);
    // Slot index 0 with key "r" finds the region written in the default skin's one entry.
    auto* region = reinterpret_cast<spRegionAttachment*>(spSkin_getAttachment(data->defaultSkin, 0, "r"));
    ASSERT_NE(region, nullptr);
    EXPECT_STREQ(region->super.name, "r"); // a null name is the key
    EXPECT_STREQ(region->path, "r");       // a null path is the name
    EXPECT_FLOAT_EQ(region->x, 2);
    EXPECT_FLOAT_EQ(region->width, 80);
    // The stream holds one region, and the test expects exactly one configuration by the loader.
    EXPECT_EQ(read.loader->configured, 1);
    ASSERT_EQ(data->pathConstraintsCount, 1);
    const spPathConstraintData* path = data->pathConstraints[0];
    EXPECT_EQ(path->positionMode, SP_POSITION_MODE_FIXED);
    EXPECT_EQ(path->spacingMode, SP_SPACING_MODE_LENGTH);
    EXPECT_EQ(path->rotateMode, SP_ROTATE_MODE_TANGENT);
    EXPECT_FLOAT_EQ(path->position, 8); // fixed: scaled
    EXPECT_FLOAT_EQ(path->spacing, 10);
    ASSERT_EQ(data->eventsCount, 1);
    EXPECT_EQ(data->events[0]->intValue, -2); // signed varint 3
    EXPECT_EQ(data->events[0]->stringValue, nullptr);
}

TEST(SkeletonBinaryReader, VarintsAndStrings)
{
    Stream stream;
    // An empty hash and a null version both read as none; a 127-byte name takes the two-byte length 0x80 0x01.
    stream.header = Bytes().varint(1).varint(0).number(0).number(0).boolean(false).out;
    // The 127-byte name is written with length 128, the smallest two-byte varint (0x80 0x01). The
    // 126-byte name has length 127 (0x7F), the largest that fits one byte.
    const std::string longName(127, 'n'), name126(126, 'm');
    // The first transform mode, 7, has no mode and is expected to fall back to normal. The second,
    // 3, is expected to read as no-scale.
    stream.bones = Bytes()
                       .varint(2)
                       .string(longName.c_str())
                       .numbers({0, 0, 0, 1, 1, 0, 0, 0})
                       .varint(7) // no such transform mode: normal
                       .string(name126.c_str())
                       .varint(0)
                       .numbers({0, 0, 0, 1, 1, 0, 0, 0})
                       .varint(3)
                       .out;
    // Event "e" writes its int as 4, which zigzags to 2, and its string as "" (length 1), which is
    // expected to stay an empty string. Event "f" writes its int as the five-byte varint
    // 0xFFFFFFFF, which zigzags to -2147483648.
    stream.events = Bytes()
                        .varint(2)
                        .string("e")
                        .varint(4)
                        .number(0)
                        .string("")
                        .string("f")
                        .raw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})
                        .number(0)
                        .string(nullptr)
                        .out;
    const std::string bytes = stream.bytes();
    // This checks the writer itself: right after the header come the bone count 2 and the two-byte
    // length.
    EXPECT_EQ(bytes.substr(stream.header.size(), 3), std::string("\x02\x80\x01", 3));
    // No scale is given here, so values are compared as written.
    Read read = Read::binary(bytes);
    ASSERT_NE(read.data, nullptr) << read.error;
    EXPECT_EQ(read.data->hash, nullptr);
    EXPECT_EQ(read.data->version, nullptr);
    EXPECT_EQ(std::string(read.data->bones[0]->name), longName);
    EXPECT_EQ(read.data->bones[0]->transformMode, SP_TRANSFORMMODE_NORMAL);
    EXPECT_EQ(std::string(read.data->bones[1]->name), name126);
    EXPECT_EQ(read.data->bones[1]->transformMode, SP_TRANSFORMMODE_NOSCALE);
    EXPECT_EQ(read.data->events[0]->intValue, 2);
    EXPECT_STREQ(read.data->events[0]->stringValue, "");
    EXPECT_EQ(read.data->events[1]->intValue, -2147483648); // zigzag of FF FF FF FF 0F
}

TEST(SkeletonBinaryReader, TimelinesDrawOrderAndEvents)
{
    Stream stream;
    // Slot timelines: a one-frame colour (no curve follows) and a two-frame attachment timeline.
    const std::string slotTimelines = Bytes()
                                          .varint(1)
                                          .varint(1)
                                          .varint(2)
                                          .byte(1)
                                          .varint(1)
                                          .number(0.5f)
                                          .raw({255, 0, 0, 255})
                                          .byte(0)
                                          .varint(2)
                                          .number(0)
                                          .string("r")
                                          .number(1)
                                          .string(nullptr)
                                          .out;
    // Bone timelines: rotate with a Bezier curve after its first frame, translate stepped.
    const std::string boneTimelines = Bytes()
                                          .varint(1)
                                          .varint(1)
                                          .varint(2)
                                          .byte(0)
                                          .varint(2)
                                          .number(0)
                                          .number(10)
                                          .byte(2)
                                          .numbers({0.25f, 0, 0.75f, 1})
                                          .number(2)
                                          .number(20)
                                          .byte(1)
                                          .varint(2)
                                          .numbers({0, 1, 2})
                                          .byte(1)
                                          .numbers({1, 3, 4})
                                          .out;
    // No IK, transform, path or deform timelines; a draw order moving slot 0 by +1 (a varint of -1 for slot 1 in
    // the second frame); an event without its own string.
    const std::string rest = Bytes()
                                 .varint(0)
                                 .varint(0)
                                 .varint(0)
                                 .varint(0)
                                 .varint(2)
                                 .number(0)
                                 .varint(1)
                                 .varint(0)
                                 .varint(1)
                                 .number(0.5f)
                                 .varint(1)
                                 .varint(1)
                                 .raw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})
                                 .varint(1)
                                 .number(0.25f)
                                 .varint(0)
                                 .varint(0)
                                 .number(0)
                                 .boolean(false)
                                 .out;
    stream.animations = animationOf(slotTimelines, boneTimelines, rest);
    Read read = Read::binary(stream.bytes(), 2);
    ASSERT_NE(read.data, nullptr) << read.error;
    spAnimation* a = read.data->animations[0];
    // There are six timelines, in read order: colour, attachment, rotate, translate, draw order
    // and event. The duration, 2, is the last rotate frame time, the latest of all frames.
    ASSERT_EQ(a->timelinesCount, 6);
    EXPECT_FLOAT_EQ(a->duration, 2);
    EXPECT_EQ(a->timelines[0]->type, SP_TIMELINE_COLOR);
    // A one-frame colour timeline is expected to have no curves array at all.
    EXPECT_EQ(reinterpret_cast<spColorTimeline*>(a->timelines[0])->super.curves, nullptr);
    const auto* attachment = reinterpret_cast<spAttachmentTimeline*>(a->timelines[1]);
    EXPECT_STREQ(attachment->attachmentNames[0], "r");
    EXPECT_EQ(attachment->attachmentNames[1], nullptr);
    const auto* rotate = reinterpret_cast<spRotateTimeline*>(a->timelines[2]);
    EXPECT_EQ(rotate->super.curves[0], SP_CURVE_BEZIER);
    const auto* translate = reinterpret_cast<spTranslateTimeline*>(a->timelines[3]);
    EXPECT_EQ(translate->super.curves[0], SP_CURVE_STEPPED);
    // Frames are laid out as t0, x0, y0, t1, x1, y1, so index 4 is the second frame's x. That x is
    // 3 in the stream, and 6 at scale 2.
    EXPECT_FLOAT_EQ(translate->frames[4], 6); // scaled
    const auto* order = reinterpret_cast<spDrawOrderTimeline*>(a->timelines[4]);
    // Slot 0 moved forward by one gives order [1, 0].
    EXPECT_EQ(order->drawOrders[0][0], 1);
    EXPECT_EQ(order->drawOrders[0][1], 0);
    EXPECT_EQ(order->drawOrders[1][0], 1); // slot 1 moved back by one
    EXPECT_EQ(order->drawOrders[1][1], 0);
    const auto* events = reinterpret_cast<spEventTimeline*>(a->timelines[5]);
    EXPECT_EQ(events->events[0]->stringValue, nullptr); // neither the frame nor the definition has one
}

TEST(SkeletonBinaryReader, SkinsWithoutSlotsAndNonessentialData)
{
    Stream stream;
    // A further skin without slots stays, empty and named; a mesh and a point without nonessential data.
    stream.skins = Bytes()
                       .varint(2)
                       .string("empty")
                       .varint(0)
                       .string("shapes")
                       .varint(1)
                       .varint(1)
                       .varint(2)
                       .string("m")
                       .string("mesh-name")
                       .byte(2)
                       .string("mesh-path")
                       .raw({255, 255, 255, 255})
                       .varint(3)
                       .numbers({0, 0, 1, 0, 1, 1})
                       .varint(3)
                       .raw({0, 0, 0, 1, 0, 2})
                       .boolean(false)
                       .numbers({0, 0, 10, 0, 10, 10})
                       .varint(3)
                       .string("p")
                       .string(nullptr)
                       .byte(5)
                       .numbers({45, 1, 2})
                       .out;
    Read read = Read::binary(stream.bytes());
    ASSERT_NE(read.data, nullptr) << read.error;
    // The default skin comes first, then the two skins written here.
    ASSERT_EQ(read.data->skinsCount, 3);
    EXPECT_STREQ(read.data->skins[1]->name, "empty");
    EXPECT_EQ(read.data->skins[1]->entries, nullptr);
    EXPECT_EQ(spSkeletonData_findSkin(read.data, "shapes"), read.data->skins[2]);
    auto* mesh = reinterpret_cast<spMeshAttachment*>(spSkin_getAttachment(read.data->skins[2], 1, "m"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->super.super.name, "mesh-name");
    EXPECT_STREQ(mesh->path, "mesh-path");
    // The header's flag is false, so no edges or width are read and those fields keep their
    // created values.
    EXPECT_EQ(mesh->edges, nullptr);
    EXPECT_EQ(mesh->width, 0);
    EXPECT_EQ(mesh->hullLength, 6);
    EXPECT_EQ(mesh->trianglesCount, 3);
    auto* point = reinterpret_cast<spPointAttachment*>(spSkin_getAttachment(read.data->skins[2], 1, "p"));
    ASSERT_NE(point, nullptr);
    // For a point, rotation is the first of its three numbers.
    EXPECT_FLOAT_EQ(point->rotation, 45);
    EXPECT_EQ(point->color.a, 0); // as created
}

TEST(SkeletonBinaryReader, BadStreamsFailWithTheirMessages)
{
    // Each case names the section it replaces and the bytes that replace it. Those bytes are valid
    // only up to the value under test, and the expected message is matched as a prefix, so
    // trailing byte positions do not matter.
    struct Case
    {
        const char* what;
        // A pointer to one Stream member, so that one table can aim at any section.
        std::string Stream::*section;
        std::string bytes;
        std::string message; // a prefix of the message
    };
    // Counts and indices are chosen just past their limits. Examples are a parent index equal to
    // the bone's own index, slot bone 9 of 2, IK target 5 of 2 and event 3 of 1. There is also a
    // triangle index of 1 with only one vertex, and draw-order slot 1 with offset 1, which lands
    // outside two slots.
    const Case cases[] = {
        {"bone parent not earlier", &Stream::bones,
         Bytes().varint(2).string("root").numbers({0, 0, 0, 1, 1, 0, 0, 0}).varint(0).string("b1").varint(1).out,
         "Invalid skeleton binary: bone parent at byte"},
        {"bone count past the bytes", &Stream::bones, Bytes().varint(1000000).out,
         "Invalid skeleton binary: bone count at byte"},
        {"slot bone out of range", &Stream::slots, Bytes().varint(1).string("s").varint(9).out,
         "Invalid skeleton binary: slot bone at byte"},
        {"IK target out of range", &Stream::ik,
         Bytes().varint(1).string("k").varint(0).varint(1).varint(1).varint(5).out,
         "Invalid skeleton binary: IK target at byte"},
        {"attachment kind 9", &Stream::defaultSkin,
         Bytes().varint(1).varint(0).varint(1).string("r").string(nullptr).byte(9).out,
         "Invalid skeleton binary: attachment kind at byte"},
        {"region the loader lacks", &Stream::defaultSkin,
         Bytes()
             .varint(1)
             .varint(0)
             .varint(1)
             .string("r")
             .string(nullptr)
             .byte(0)
             .string("missing-face")
             .numbers({0, 0, 0, 1, 1, 1, 1})
             .raw({255, 255, 255, 255})
             .out,
         "Region not found: missing-face"},
        {"mesh triangle past its vertices", &Stream::defaultSkin,
         Bytes()
             .varint(1)
             .varint(0)
             .varint(1)
             .string("m")
             .string(nullptr)
             .byte(2)
             .string(nullptr)
             .raw({255, 255, 255, 255})
             .varint(1)
             .numbers({0, 0})
             .varint(3)
             .raw({0, 0, 0, 0, 0, 1})
             .out,
         "Invalid skeleton binary: mesh at byte"},
        {"weighted vertex bone out of range", &Stream::defaultSkin,
         Bytes()
             .varint(1)
             .varint(0)
             .varint(1)
             .string("b")
             .string(nullptr)
             .byte(1)
             .varint(1)
             .boolean(true)
             .varint(1)
             .varint(7)
             .numbers({0, 0, 1})
             .out,
         "Invalid skeleton binary: vertex bone at byte"},
        {"linked mesh without its skin", &Stream::defaultSkin,
         Bytes()
             .varint(1)
             .varint(1)
             .varint(1)
             .string("l")
             .string(nullptr)
             .byte(3)
             .string(nullptr)
             .raw({255, 255, 255, 255})
             .string("nope")
             .string("m")
             .boolean(true)
             .out,
         "Skin not found: nope"},
        {"linked mesh without its parent", &Stream::defaultSkin,
         Bytes()
             .varint(1)
             .varint(1)
             .varint(1)
             .string("l")
             .string(nullptr)
             .byte(3)
             .string(nullptr)
             .raw({255, 255, 255, 255})
             .string(nullptr)
             .string("nope")
             .boolean(true)
             .out,
         "Parent mesh not found: nope"},
        {"slot timeline type 7", &Stream::animations,
         animationOf(Bytes().varint(1).varint(1).varint(1).byte(7).varint(1).out, kNone),
         "Invalid timeline type for a slot: s1"},
        {"bone timeline type 4", &Stream::animations,
         animationOf(kNone, Bytes().varint(1).varint(1).varint(1).byte(4).varint(1).out),
         "Invalid timeline type for a bone: b1"},
        {"path timeline type 3", &Stream::animations,
         animationOf(kNone, kNone, Bytes().varint(0).varint(0).varint(1).varint(0).varint(1).byte(3).varint(1).out),
         "Invalid skeleton binary: path timeline type at byte"},
        {"path timeline constraint out of range", &Stream::animations,
         animationOf(kNone, kNone, Bytes().varint(0).varint(0).varint(1).varint(4).out),
         "Invalid skeleton binary: path timeline constraint at byte"},
        {"deform attachment missing", &Stream::animations,
         animationOf(
             kNone, kNone,
             Bytes().varint(0).varint(0).varint(0).varint(1).varint(0).varint(1).varint(0).varint(1).string("zz").out),
         "Attachment not found: zz"},
        {"deform of a region", &Stream::animations,
         animationOf(
             kNone, kNone,
             Bytes().varint(0).varint(0).varint(0).varint(1).varint(0).varint(1).varint(0).varint(1).string("r").out),
         "Invalid deform: r"},
        {"draw order slot out of range", &Stream::animations,
         animationOf(
             kNone, kNone,
             Bytes().varint(0).varint(0).varint(0).varint(0).varint(1).number(0).varint(1).varint(5).varint(0).out),
         "Invalid skeleton binary: draw order slot at byte"},
        {"draw order offset out of range", &Stream::animations,
         animationOf(
             kNone, kNone,
             Bytes().varint(0).varint(0).varint(0).varint(0).varint(1).number(0).varint(1).varint(1).varint(1).out),
         "Invalid skeleton binary: draw order offset at byte"},
        {"event reference out of range", &Stream::animations,
         animationOf(kNone, kNone,
                     Bytes().varint(0).varint(0).varint(0).varint(0).varint(0).varint(1).number(0).varint(3).out),
         "Invalid skeleton binary: event timeline event at byte"},
    };
    for (const Case& c : cases)
    {
        Stream stream;
        // Assigns through the member pointer, so only that section differs from the base stream.
        stream.*c.section = c.bytes;
        // Room after the stream, so that counts checked against the bytes left do not fail first.
        Read read = Read::binary(stream.bytes() + std::string(64, '\0'));
        EXPECT_EQ(read.data, nullptr) << c.what;
        // rfind with position 0 only matches at the start, so this tests that the error begins
        // with the expected message.
        EXPECT_EQ(read.error.rfind(c.message, 0), 0u) << c.what << ": " << read.error;
    }
}

TEST(SkeletonBinaryReader, EveryCutOfAFixtureFailsCleanly)
{
    // A complete skeleton file, which must read in full before any cut of it is tried.
    const std::string bytes = fixture("hero.skel");
    // The size check keeps the cut loop long enough to end inside many different sections.
    ASSERT_GT(bytes.size(), 500u);
    Read whole = Read::binary(bytes);
    ASSERT_NE(whole.data, nullptr) << whole.error;
    // Every proper prefix, from empty up to one byte short, must return no data and a non-empty
    // error.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        // Exactly the cut's size, so that a read past it is caught by the address sanitizer.
        char* block = new char[n > 0 ? n : 1];
        std::memcpy(block, bytes.data(), n);
        Read read = Read::binary(block, n);
        delete[] block;
        EXPECT_EQ(read.data, nullptr) << n;
        EXPECT_FALSE(read.error.empty()) << n;
    }
    // Flipped bytes never crash either; they fail or read something.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        std::string changed = bytes;
        changed[n] = static_cast<char>(changed[n] ^ 0x5A);
        Read read = Read::binary(changed);
        EXPECT_TRUE(read.data != nullptr || !read.error.empty()) << n;
    }
}

} // namespace
