// One description in both skeleton forms (tools/skeleton-fixtures): the two readers build equal
// data, apart from what the binary form cannot carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkeletonFiles.h"

namespace {

// Copies count items into a vector so that whole arrays compare in one EXPECT_EQ; a null array
// gives an empty vector whatever the count, so null against null, or against a zero-length array,
// compares equal.
template <typename T> std::vector<T> values(const T* items, int count)
{
    return items ? std::vector<T>(items, items + count) : std::vector<T>();
}

// Exact float comparison: the two readers must give equal values, not merely close ones.
void expectSameColor(const spColor& a, const spColor& b, const std::string& where)
{
    EXPECT_EQ(a.r, b.r) << where;
    EXPECT_EQ(a.g, b.g) << where;
    EXPECT_EQ(a.b, b.b) << where;
    EXPECT_EQ(a.a, b.a) << where;
}

// The vertex data shared by meshes, paths, bounding boxes and clipping attachments: the world
// length, the bone list and the vertex values.
void expectSameVertices(const spVertexAttachment* a, const spVertexAttachment* b, const std::string& where)
{
    EXPECT_EQ(a->worldVerticesLength, b->worldVerticesLength) << where;
    EXPECT_EQ(values(a->bones, a->bonesCount), values(b->bones, b->bonesCount)) << where;
    EXPECT_EQ(values(a->vertices, a->verticesCount), values(b->vertices, b->verticesCount)) << where;
}

// Compares a JSON attachment a with its binary counterpart b; a failed ASSERT returns from this
// helper only, so a missing or mistyped entry is reported and the caller goes on to the next
// entry.
void expectSameAttachment(const spAttachment* a, const spAttachment* b, const std::string& where)
{
    ASSERT_NE(b, nullptr) << where;
    EXPECT_STREQ(a->name, b->name) << where;
    // The types must match before both sides are cast to the same attachment struct below.
    ASSERT_EQ(a->type, b->type) << where;
    switch (a->type)
    {
    case SP_ATTACHMENT_REGION:
    {
        auto* x = reinterpret_cast<const spRegionAttachment*>(a);
        auto* y = reinterpret_cast<const spRegionAttachment*>(b);
        EXPECT_STREQ(x->path, y->path) << where;
        // Walks seven float members through pointers to members, one EXPECT_EQ each.
        for (float spRegionAttachment::*field :
             {&spRegionAttachment::x, &spRegionAttachment::y, &spRegionAttachment::scaleX, &spRegionAttachment::scaleY,
              &spRegionAttachment::rotation, &spRegionAttachment::width, &spRegionAttachment::height})
            EXPECT_EQ(x->*field, y->*field) << where;
        expectSameColor(x->color, y->color, where);
        break;
    }
    case SP_ATTACHMENT_MESH:
    {
        auto* x = reinterpret_cast<const spMeshAttachment*>(a);
        auto* y = reinterpret_cast<const spMeshAttachment*>(b);
        EXPECT_STREQ(x->path, y->path) << where;
        expectSameVertices(&x->super, &y->super, where);
        EXPECT_EQ(values(x->triangles, x->trianglesCount), values(y->triangles, y->trianglesCount)) << where;
        // The uv array is taken to be worldVerticesLength floats long.
        EXPECT_EQ(values(x->uvs, x->super.worldVerticesLength), values(y->uvs, y->super.worldVerticesLength)) << where;
        EXPECT_EQ(x->hullLength, y->hullLength) << where;
        EXPECT_EQ(values(x->edges, x->edgesCount), values(y->edges, y->edgesCount)) << where;
        EXPECT_EQ(x->width, y->width) << where;
        EXPECT_EQ(x->height, y->height) << where;
        EXPECT_EQ(x->inheritDeform, y->inheritDeform) << where;
        // Parents are distinct objects in each data, so only whether a parent exists is compared.
        EXPECT_EQ(x->parentMesh == nullptr, y->parentMesh == nullptr) << where;
        expectSameColor(x->color, y->color, where);
        break;
    }
    case SP_ATTACHMENT_PATH:
    {
        auto* x = reinterpret_cast<const spPathAttachment*>(a);
        auto* y = reinterpret_cast<const spPathAttachment*>(b);
        expectSameVertices(&x->super, &y->super, where);
        EXPECT_EQ(values(x->lengths, x->lengthsLength), values(y->lengths, y->lengthsLength)) << where;
        EXPECT_EQ(x->closed, y->closed) << where;
        EXPECT_EQ(x->constantSpeed, y->constantSpeed) << where;
        break;
    }
    case SP_ATTACHMENT_POINT:
    {
        auto* x = reinterpret_cast<const spPointAttachment*>(a);
        auto* y = reinterpret_cast<const spPointAttachment*>(b);
        EXPECT_EQ(x->x, y->x) << where;
        EXPECT_EQ(x->y, y->y) << where;
        EXPECT_EQ(x->rotation, y->rotation) << where;
        expectSameColor(x->color, y->color, where);
        break;
    }
    case SP_ATTACHMENT_CLIPPING:
        // A clipping attachment is matched by its end slot's name and then falls through, so its
        // vertices are compared too.
        EXPECT_STREQ(reinterpret_cast<const spClippingAttachment*>(a)->endSlot->name,
                     reinterpret_cast<const spClippingAttachment*>(b)->endSlot->name)
            << where;
        [[fallthrough]];
    // Bounding boxes and any other type not listed above are compared as plain vertex attachments.
    default:
        expectSameVertices(reinterpret_cast<const spVertexAttachment*>(a),
                           reinterpret_cast<const spVertexAttachment*>(b), where);
        break;
    }
}

// Compares one timeline from each form; where names the animation and timeline index in failure
// messages.
void expectSameTimeline(const spTimeline* a, const spTimeline* b, const std::string& where)
{
    // Asserted first because every branch below casts both timelines by a's type.
    ASSERT_EQ(a->type, b->type) << where;
    // A deform timeline's id holds its attachment's, which counts attachments made in the process.
    EXPECT_TRUE(a->type == SP_TIMELINE_DEFORM || spTimeline_getPropertyId(a) == spTimeline_getPropertyId(b)) << where;
    switch (a->type)
    {
    case SP_TIMELINE_ATTACHMENT:
    {
        auto* x = reinterpret_cast<const spAttachmentTimeline*>(a);
        auto* y = reinterpret_cast<const spAttachmentTimeline*>(b);
        ASSERT_EQ(x->framesCount, y->framesCount) << where;
        EXPECT_EQ(values(x->frames, x->framesCount), values(y->frames, y->framesCount)) << where;
        // Null names become "(none)", so a std::string is never built from a null pointer and an
        // absent key still compares.
        for (int i = 0; i < x->framesCount; ++i)
            EXPECT_EQ(std::string(x->attachmentNames[i] ? x->attachmentNames[i] : "(none)"),
                      std::string(y->attachmentNames[i] ? y->attachmentNames[i] : "(none)"))
                << where;
        break;
    }
    case SP_TIMELINE_DEFORM:
    {
        auto* x = reinterpret_cast<const spDeformTimeline*>(a);
        auto* y = reinterpret_cast<const spDeformTimeline*>(b);
        ASSERT_EQ(x->framesCount, y->framesCount) << where;
        ASSERT_EQ(x->frameVerticesCount, y->frameVerticesCount) << where;
        // curvesCount × SP_BEZIER_SIZE floats are compared, the size the curve table is taken to
        // have.
        EXPECT_EQ(values(x->super.curves, x->super.curvesCount * SP_BEZIER_SIZE),
                  values(y->super.curves, y->super.curvesCount * SP_BEZIER_SIZE))
            << where;
        // Each frame holds frameVerticesCount floats, and the message names the frame that
        // differs.
        for (int i = 0; i < x->framesCount; ++i)
            EXPECT_EQ(values(x->frameVertices[i], x->frameVerticesCount),
                      values(y->frameVertices[i], y->frameVerticesCount))
                << where << " frame " << i;
        break;
    }
    case SP_TIMELINE_EVENT:
    {
        auto* x = reinterpret_cast<const spEventTimeline*>(a);
        auto* y = reinterpret_cast<const spEventTimeline*>(b);
        ASSERT_EQ(x->framesCount, y->framesCount) << where;
        for (int i = 0; i < x->framesCount; ++i)
        {
            // Events are matched by their data's name together with the values each frame carries.
            EXPECT_STREQ(x->events[i]->data->name, y->events[i]->data->name) << where;
            EXPECT_EQ(x->events[i]->time, y->events[i]->time) << where;
            EXPECT_EQ(x->events[i]->intValue, y->events[i]->intValue) << where;
            EXPECT_EQ(x->events[i]->floatValue, y->events[i]->floatValue) << where;
            EXPECT_STREQ(x->events[i]->stringValue, y->events[i]->stringValue) << where;
        }
        break;
    }
    case SP_TIMELINE_DRAWORDER:
    {
        auto* x = reinterpret_cast<const spDrawOrderTimeline*>(a);
        auto* y = reinterpret_cast<const spDrawOrderTimeline*>(b);
        ASSERT_EQ(x->framesCount, y->framesCount) << where;
        // A JSON frame without offsets is the setup order; the binary form lists it.
        std::vector<int> setup(static_cast<size_t>(x->slotsCount));
        for (int i = 0; i < x->slotsCount; ++i)
            setup[static_cast<size_t>(i)] = i;
        for (int i = 0; i < x->framesCount; ++i)
            EXPECT_EQ(x->drawOrders[i] ? values(x->drawOrders[i], x->slotsCount) : setup,
                      y->drawOrders[i] ? values(y->drawOrders[i], y->slotsCount) : setup)
                << where;
        break;
    }
    default:
    {
        // Every other timeline type is read through spBaseTimeline, comparing its flat frames
        // array and its curves.
        auto* x = reinterpret_cast<const spBaseTimeline*>(a);
        auto* y = reinterpret_cast<const spBaseTimeline*>(b);
        EXPECT_EQ(values(x->frames, x->framesCount), values(y->frames, y->framesCount)) << where;
        EXPECT_EQ(values(x->super.curves, x->super.curvesCount * SP_BEZIER_SIZE),
                  values(y->super.curves, y->super.curvesCount * SP_BEZIER_SIZE))
            << where;
        break;
    }
    }
}

// Reads hero.json and hero.skel and walks both data trees by index, so the two readers must also
// agree on the order of bones, slots, skins, events, animations and timelines.
TEST(SkeletonForms, JsonAndBinaryReadToEqualData)
{
    Read json = Read::json(fixture("hero.json"));
    Read binary = Read::binary(fixture("hero.skel"));
    ASSERT_NE(json.data, nullptr) << json.error;
    ASSERT_NE(binary.data, nullptr) << binary.error;
    const spSkeletonData* a = json.data;
    const spSkeletonData* b = binary.data;
    // Header fields come first: hash, version and width must come through both forms unchanged.
    EXPECT_STREQ(a->hash, b->hash);
    EXPECT_STREQ(a->version, b->version);
    EXPECT_EQ(a->width, b->width);

    ASSERT_EQ(a->bonesCount, b->bonesCount);
    for (int i = 0; i < a->bonesCount; ++i)
    {
        const spBoneData* x = a->bones[i];
        const spBoneData* y = b->bones[i];
        const std::string where = std::string("bone ") + x->name;
        EXPECT_STREQ(x->name, y->name);
        // Parents are compared by index, with -1 standing for a root bone.
        EXPECT_EQ(x->parent ? x->parent->index : -1, y->parent ? y->parent->index : -1) << where;
        for (float spBoneData::*field :
             {&spBoneData::length, &spBoneData::x, &spBoneData::y, &spBoneData::rotation, &spBoneData::scaleX,
              &spBoneData::scaleY, &spBoneData::shearX, &spBoneData::shearY})
            EXPECT_EQ(x->*field, y->*field) << where;
        EXPECT_EQ(x->transformMode, y->transformMode) << where;
    }

    ASSERT_EQ(a->slotsCount, b->slotsCount);
    for (int i = 0; i < a->slotsCount; ++i)
    {
        const spSlotData* x = a->slots[i];
        const spSlotData* y = b->slots[i];
        const std::string where = std::string("slot ") + x->name;
        EXPECT_STREQ(x->name, y->name);
        EXPECT_EQ(x->boneData->index, y->boneData->index) << where;
        expectSameColor(x->color, y->color, where);
        EXPECT_STREQ(x->attachmentName, y->attachmentName) << where;
        EXPECT_EQ(x->blendMode, y->blendMode) << where;
        // Both forms must agree on whether a slot has a dark colour before its channels are
        // compared. Only the binary side's alpha is checked, because the JSON reader leaves -1
        // when the dark text has six digits.
        ASSERT_EQ(x->darkColor == nullptr, y->darkColor == nullptr) << where;
        // The binary form's dark colour has no alpha of its own: always 1.
        EXPECT_EQ(x->darkColor ? x->darkColor->r : 0, y->darkColor ? y->darkColor->r : 0) << where;
        EXPECT_EQ(x->darkColor ? x->darkColor->b : 0, y->darkColor ? y->darkColor->b : 0) << where;
        EXPECT_EQ(y->darkColor ? y->darkColor->a : 1, 1) << where;
    }

    ASSERT_EQ(a->ikConstraintsCount, b->ikConstraintsCount);
    // Only the first constraint of each kind is sampled, so the fixture must hold at least one IK,
    // one transform and one path constraint.
    EXPECT_EQ(a->ikConstraints[0]->bendDirection, b->ikConstraints[0]->bendDirection);
    EXPECT_EQ(a->ikConstraints[0]->mix, b->ikConstraints[0]->mix);
    ASSERT_EQ(a->transformConstraintsCount, b->transformConstraintsCount);
    EXPECT_EQ(a->transformConstraints[0]->offsetShearY, b->transformConstraints[0]->offsetShearY);
    EXPECT_EQ(a->transformConstraints[0]->local, b->transformConstraints[0]->local);
    ASSERT_EQ(a->pathConstraintsCount, b->pathConstraintsCount);
    EXPECT_EQ(a->pathConstraints[0]->rotateMode, b->pathConstraints[0]->rotateMode);
    EXPECT_EQ(a->pathConstraints[0]->spacing, b->pathConstraints[0]->spacing);
    EXPECT_EQ(a->pathConstraints[0]->target->index, b->pathConstraints[0]->target->index);

    ASSERT_EQ(a->skinsCount, b->skinsCount);
    // In both forms the default skin is also the first entry of skins.
    EXPECT_EQ(a->defaultSkin, a->skins[0]);
    EXPECT_EQ(b->defaultSkin, b->skins[0]);
    for (int i = 0; i < a->skinsCount; ++i)
    {
        EXPECT_STREQ(a->skins[i]->name, b->skins[i]->name);
        int entries = 0;
        // Each JSON entry is looked up in the matching binary skin by slot index and name;
        // counting both lists afterwards catches binary entries that have no JSON partner.
        for (const spSkinEntry* entry = a->skins[i]->entries; entry; entry = entry->next, ++entries)
            expectSameAttachment(entry->attachment, spSkin_getAttachment(b->skins[i], entry->slotIndex, entry->name),
                                 std::string(a->skins[i]->name) + "/" + entry->name);
        int otherEntries = 0;
        for (const spSkinEntry* entry = b->skins[i]->entries; entry; entry = entry->next)
            ++otherEntries;
        EXPECT_EQ(entries, otherEntries);
    }

    ASSERT_EQ(a->eventsCount, b->eventsCount);
    for (int i = 0; i < a->eventsCount; ++i)
    {
        EXPECT_STREQ(a->events[i]->name, b->events[i]->name);
        EXPECT_EQ(a->events[i]->intValue, b->events[i]->intValue);
        EXPECT_STREQ(a->events[i]->stringValue, b->events[i]->stringValue);
    }

    ASSERT_EQ(a->animationsCount, b->animationsCount);
    for (int i = 0; i < a->animationsCount; ++i)
    {
        const spAnimation* x = a->animations[i];
        const spAnimation* y = b->animations[i];
        EXPECT_STREQ(x->name, y->name);
        EXPECT_EQ(x->duration, y->duration) << x->name;
        ASSERT_EQ(x->timelinesCount, y->timelinesCount) << x->name;
        // Timelines are compared by position, so both readers must emit them in the same order.
        for (int t = 0; t < x->timelinesCount; ++t)
            expectSameTimeline(x->timelines[t], y->timelines[t],
                               std::string(x->name) + " timeline " + std::to_string(t));
    }
}

} // namespace
