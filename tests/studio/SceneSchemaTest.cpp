/*
 * Checks that the generated flatbuffer schema code matches the layout of files written by the
 * editor. A table pairs each field's generated VT_ constant with its slot number and asserts the
 * vtable offset is 4 + 2 × slot, so a reordered, inserted or removed field in the schema fails
 * with that field's name. A second test checks the size and alignment of the fixed structs stored
 * inline in tables and vectors, and reads raw bytes as a Color to confirm the order of its
 * channels.
 */
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "editor-support/studio/CSParseBinary_generated.h"

namespace {

// One row of the slot table; field is "Table.FIELD" text used only to name a failing row.
struct Slot
{
    const char* field;
    int vtableOffset; // the generated VT_ constant
    // Counted from 0 in the order the fields are written.
    int slot;         // the field's number in the file layout
};

// Stringizes table and field into one literal and pastes VT_ onto field to name the generated
// constant; SLOT(NodeTree, OPTIONS, 2) expands to {"NodeTree.OPTIONS",
// flatbuffers::NodeTree::VT_OPTIONS, 2}.
#define SLOT(table, field, slot)                                                                                       \
    {                                                                                                                  \
#table "." #field, flatbuffers::table::VT_##field, slot                                                        \
    }

// Files written by the editor address fields by slot: offset 4 + 2 x slot in the vtable.
const Slot kSlots[] = {
    SLOT(CSParseBinary, VERSION, 0),
    SLOT(CSParseBinary, TEXTURES, 1),
    SLOT(CSParseBinary, TEXTURESPNG, 2),
    SLOT(CSParseBinary, NODETREE, 3),
    SLOT(CSParseBinary, ACTION, 4),
    SLOT(CSParseBinary, ANIMATIONLIST, 5),
    SLOT(NodeTree, CLASSNAME, 0),
    SLOT(NodeTree, CHILDREN, 1),
    SLOT(NodeTree, OPTIONS, 2),
    SLOT(NodeTree, CUSTOMCLASSNAME, 3),
    SLOT(Options, DATA, 0),
    SLOT(WidgetOptions, NAME, 0),
    SLOT(WidgetOptions, ACTIONTAG, 1),
    SLOT(WidgetOptions, ROTATIONSKEW, 2),
    SLOT(WidgetOptions, ZORDER, 3),
    SLOT(WidgetOptions, VISIBLEFORFRAME, 4),
    SLOT(WidgetOptions, ALPHA, 5),
    SLOT(WidgetOptions, TAG, 6),
    SLOT(WidgetOptions, POSITION, 7),
    SLOT(WidgetOptions, SCALE, 8),
    SLOT(WidgetOptions, ANCHORPOINT, 9),
    SLOT(WidgetOptions, CCOLOR, 10),
    SLOT(WidgetOptions, SIZE, 11),
    SLOT(WidgetOptions, FLIPX, 12),
    SLOT(WidgetOptions, FLIPY, 13),
    SLOT(WidgetOptions, IGNORESIZE, 14),
    SLOT(WidgetOptions, TOUCHENABLE, 15),
    SLOT(WidgetOptions, FRAMEEVENT, 16),
    SLOT(WidgetOptions, USERDATA, 17),
    SLOT(WidgetOptions, CALLBACKTYPE, 18),
    SLOT(WidgetOptions, CALLBACKNAME, 19),
    SLOT(WidgetOptions, LAYOUTCOMPONENT, 20),
    SLOT(LayoutComponentTable, POSITIONPERCENTXENABLED, 0),
    SLOT(LayoutComponentTable, POSITIONPERCENTYENABLED, 1),
    SLOT(LayoutComponentTable, PREPOSITIONX, 2),
    SLOT(LayoutComponentTable, PREPOSITIONY, 3),
    SLOT(LayoutComponentTable, PERCENTWIDTHENABLED, 4),
    SLOT(LayoutComponentTable, PERCENTHEIGHTENABLED, 5),
    SLOT(LayoutComponentTable, PRESIZEX, 6),
    SLOT(LayoutComponentTable, PRESIZEY, 7),
    SLOT(LayoutComponentTable, STRETCHWIDTHENABLE, 8),
    SLOT(LayoutComponentTable, STRETCHHEIGHTENABLE, 9),
    SLOT(LayoutComponentTable, HORIZONTALEDGE, 10),
    SLOT(LayoutComponentTable, VERTICALEDGE, 11),
    SLOT(LayoutComponentTable, LEFTMARGIN, 12),
    SLOT(LayoutComponentTable, RIGHTMARGIN, 13),
    SLOT(LayoutComponentTable, TOPMARGIN, 14),
    SLOT(LayoutComponentTable, BOTTOMMARGIN, 15),
    SLOT(ResourceData, PATH, 0),
    SLOT(ResourceData, PLIST, 1),
    SLOT(ResourceData, TYPE, 2),
    SLOT(ResourceItemData, TYPE, 0),
    SLOT(ResourceItemData, PATH, 1),
    SLOT(SingleNodeOptions, NODEOPTIONS, 0),
    SLOT(ProjectNodeOptions, NODEOPTIONS, 0),
    SLOT(ProjectNodeOptions, FILENAME, 1),
    SLOT(ProjectNodeOptions, INNERACTIONSPEED, 2),
    SLOT(ComAudioOptions, NODEOPTIONS, 0),
    SLOT(ComAudioOptions, NAME, 1),
    SLOT(ComAudioOptions, ENABLED, 2),
    SLOT(ComAudioOptions, LOOP, 3),
    SLOT(ComAudioOptions, VOLUME, 4),
    SLOT(ComAudioOptions, FILENAMEDATA, 5),
    SLOT(GameMapOptions, NODEOPTIONS, 0),
    SLOT(GameMapOptions, FILENAMEDATA, 1),
    SLOT(ParticleOptions, NODEOPTIONS, 0),
    SLOT(ParticleOptions, FILENAMEDATA, 1),
    SLOT(ParticleOptions, BLENDFUNC, 2),
    SLOT(ArmatureNodeOptions, NODEOPTIONS, 0),
    SLOT(ArmatureNodeOptions, FILEDATA, 1),
    SLOT(ArmatureNodeOptions, ISLOOP, 2),
    SLOT(ArmatureNodeOptions, ISAUTOPLAY, 3),
    SLOT(ArmatureNodeOptions, CURRENTANIMATIONNAME, 4),
    SLOT(BoneNodeOptions, NODEOPTIONS, 0),
    SLOT(BoneNodeOptions, LENGTH, 1),
    SLOT(BoneNodeOptions, BLENDFUNC, 2),
    SLOT(SpriteOptions, NODEOPTIONS, 0),
    SLOT(SpriteOptions, FILEDATA, 1),
    SLOT(SpriteOptions, BLENDFUNC, 2),
    SLOT(NodeAction, DURATION, 0),
    SLOT(NodeAction, SPEED, 1),
    SLOT(NodeAction, TIMELINES, 2),
    SLOT(NodeAction, ACTIVEDANIMATIONNAME, 3),
    SLOT(AnimationInfo, NAME, 0),
    SLOT(AnimationInfo, STARTINDEX, 1),
    SLOT(AnimationInfo, ENDINDEX, 2),
    SLOT(TimeLine, PROPERTY, 0),
    SLOT(TimeLine, ACTIONTAG, 1),
    SLOT(TimeLine, FRAMES, 2),
    SLOT(Frame, POINTFRAME, 0),
    SLOT(Frame, SCALEFRAME, 1),
    SLOT(Frame, COLORFRAME, 2),
    SLOT(Frame, TEXTUREFRAME, 3),
    SLOT(Frame, EVENTFRAME, 4),
    SLOT(Frame, INTFRAME, 5),
    SLOT(Frame, BOOLFRAME, 6),
    SLOT(Frame, INNERACTIONFRAME, 7),
    SLOT(Frame, BLENDFRAME, 8),
    SLOT(PointFrame, FRAMEINDEX, 0),
    SLOT(PointFrame, TWEEN, 1),
    SLOT(PointFrame, POSITION, 2),
    SLOT(PointFrame, EASINGDATA, 3),
    SLOT(ScaleFrame, FRAMEINDEX, 0),
    SLOT(ScaleFrame, TWEEN, 1),
    SLOT(ScaleFrame, SCALE, 2),
    SLOT(ScaleFrame, EASINGDATA, 3),
    SLOT(ColorFrame, FRAMEINDEX, 0),
    SLOT(ColorFrame, TWEEN, 1),
    SLOT(ColorFrame, COLOR, 2),
    SLOT(ColorFrame, EASINGDATA, 3),
    SLOT(TextureFrame, FRAMEINDEX, 0),
    SLOT(TextureFrame, TWEEN, 1),
    SLOT(TextureFrame, TEXTUREFILE, 2),
    SLOT(TextureFrame, EASINGDATA, 3),
    SLOT(EventFrame, FRAMEINDEX, 0),
    SLOT(EventFrame, TWEEN, 1),
    SLOT(EventFrame, VALUE, 2),
    SLOT(EventFrame, EASINGDATA, 3),
    SLOT(IntFrame, FRAMEINDEX, 0),
    SLOT(IntFrame, TWEEN, 1),
    SLOT(IntFrame, VALUE, 2),
    SLOT(IntFrame, EASINGDATA, 3),
    SLOT(BoolFrame, FRAMEINDEX, 0),
    SLOT(BoolFrame, TWEEN, 1),
    SLOT(BoolFrame, VALUE, 2),
    SLOT(BoolFrame, EASINGDATA, 3),
    SLOT(InnerActionFrame, FRAMEINDEX, 0),
    SLOT(InnerActionFrame, TWEEN, 1),
    SLOT(InnerActionFrame, INNERACTIONTYPE, 2),
    SLOT(InnerActionFrame, CURRENTANIAMTIONNAME, 3),
    SLOT(InnerActionFrame, SINGLEFRAMEINDEX, 4),
    SLOT(InnerActionFrame, EASINGDATA, 5),
    SLOT(BlendFrame, FRAMEINDEX, 0),
    SLOT(BlendFrame, TWEEN, 1),
    SLOT(BlendFrame, BLENDFUNC, 2),
    SLOT(BlendFrame, EASINGDATA, 3),
    SLOT(EasingData, TYPE, 0),
    SLOT(EasingData, POINTS, 1),
};

#undef SLOT

// The vtable's first two uint16 entries hold the vtable size and the table size, so slot 0 sits at
// byte 4 and each slot adds 2; WidgetOptions.LAYOUTCOMPONENT at slot 20 must be at 4 + 40 = 44,
// and InnerActionFrame.EASINGDATA at slot 5 at 14.
TEST(SceneSchema, EveryFieldSitsAtItsSlot)
{
    // EXPECT rather than ASSERT, so every mismatching row is reported in one run, each tagged with
    // its field name.
    for (const Slot& s : kSlots)
        EXPECT_EQ(s.vtableOffset, 4 + 2 * s.slot) << s.field;
}

// Measured size and alignment come from sizeof and alignof on the generated struct; the expected
// pair comes from the table in the test.
struct StructLayout
{
    const char* name;
    size_t size;
    size_t alignment;
    size_t expectedSize;
    size_t expectedAlignment;
};

// Stringizes the type for messages and takes sizeof and alignof of flatbuffers::type, next to the
// expected numbers.
#define LAYOUT(type, size, alignment)                                                                                  \
    {                                                                                                                  \
#type, sizeof(flatbuffers::type), alignof(flatbuffers::type), size, alignment                                  \
    }

// Structs are stored by value inside tables and vectors, so their size and alignment fix how many
// bytes are read and where the next value starts.
TEST(SceneSchema, StructsAreStoredInline)
{
    // Each two-float-sized struct is 8 bytes aligned to 4, CapInsets 16 bytes aligned to 4, and
    // Color 4 bytes aligned to 1.
    const StructLayout layouts[] = {
        LAYOUT(Position, 8, 4),     LAYOUT(Scale, 8, 4),      LAYOUT(AnchorPoint, 8, 4),
        LAYOUT(RotationSkew, 8, 4), LAYOUT(FlatSize, 8, 4),   LAYOUT(ColorVector, 8, 4),
        LAYOUT(BlendFunc, 8, 4),    LAYOUT(CapInsets, 16, 4), LAYOUT(Color, 4, 1),
    };
    for (const StructLayout& layout : layouts)
    {
        // Checked separately from alignment so a failure says which of the two changed, tagged
        // with the type name.
        EXPECT_EQ(layout.size, layout.expectedSize) << layout.name;
        EXPECT_EQ(layout.alignment, layout.expectedAlignment) << layout.name;
    }

    // Alpha comes first in the stored colour.
    const uint8_t bytes[4] = {10, 20, 30, 40};
    // Reading a plain byte array as Color is allowed here only because its alignment is 1; with
    // bytes {10, 20, 30, 40} the accessors must give a 10, r 20, g 30 and b 40.
    auto color = reinterpret_cast<const flatbuffers::Color*>(bytes);
    EXPECT_EQ(color->a(), 10);
    EXPECT_EQ(color->r(), 20);
    EXPECT_EQ(color->g(), 30);
    EXPECT_EQ(color->b(), 40);
}

} // namespace
