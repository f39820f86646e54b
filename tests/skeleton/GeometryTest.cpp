// Region and mesh geometry, triangulation, convex decomposition and triangle clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "SkeletonBuilder.h"

namespace {

TEST(SkeletonRegion, CornersAndWorldVertices)
{
    struct Case
    {
        const char* what;
        int offsetX, offsetY, width, height; // stripped region inside 100 × 50
        float rotation;
        float corners[8];
    };
    // Corners are listed as (x, y) pairs in the order bottom-left, top-left, top-right,
    // bottom-right, around the centre of the 100 × 50 original. Stripped: left = −50 + 10 = −40,
    // bottom = −25 + 5 = −20, right = −40 + 60 = 20, top = −20 + 30 = 10. Turning 90° maps (x, y)
    // to (−y, x), so (−50, −25) becomes (25, −50).
    const Case cases[] = {
        {"unstripped", 0, 0, 100, 50, 0, {-50, -25, -50, 25, 50, 25, 50, -25}},
        {"stripped", 10, 5, 60, 30, 0, {-40, -20, -40, 10, 20, 10, 20, -20}},
        {"turned 90°", 0, 0, 100, 50, 90, {25, -50, -25, -50, -25, 50, 25, 50}},
    };
    for (const Case& c : cases)
    {
        spRegionAttachment* region = spRegionAttachment_create("r");
        region->width = 100;
        region->height = 50;
        region->rotation = c.rotation;
        region->regionOriginalWidth = 100;
        region->regionOriginalHeight = 50;
        region->regionOffsetX = c.offsetX;
        region->regionOffsetY = c.offsetY;
        region->regionWidth = c.width;
        region->regionHeight = c.height;
        // The offset corners are only computed here, so any change to size, rotation or region
        // fields has to be followed by this call.
        spRegionAttachment_updateOffset(region);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(region->offset[i], c.corners[i], 1e-4) << c.what << " float " << i;
        spAttachment_dispose(&region->super);
    }

    SkeletonBuilder builder;
    // The root is at (3, 4) with no rotation or scale, so world vertices are the offsets moved by
    // (3, 4). For example, (50, −25) becomes (53, −21).
    builder.bone("root", nullptr, 3, 4);
    BuiltSkeleton skeleton(builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    spRegionAttachment* region = spRegionAttachment_create("r");
    region->width = region->regionOriginalWidth = region->regionWidth = 100;
    region->height = region->regionOriginalHeight = region->regionHeight = 50;
    spRegionAttachment_updateOffset(region);
    // Two floats of padding before the output check that the offset argument of 2 is honoured. The
    // stride of 2 packs the pairs with no gaps.
    float out[10] = {};
    spRegionAttachment_computeWorldVertices(region, skeleton->root, out, 2, 2);
    // Bottom-right, bottom-left, top-left, top-right, moved by the bone.
    const float expected[8] = {53, -21, -47, -21, -47, 29, 53, 29};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(out[2 + i], expected[i]) << "float " << i;
    spAttachment_dispose(&region->super);
}

TEST(SkeletonRegion, TextureCoordinatesFollowRotation)
{
    spRegionAttachment* region = spRegionAttachment_create("r");
    spRegionAttachment_setUVs(region, 0.1f, 0.2f, 0.3f, 0.4f, 0);
    // The corners (u2, v2), (u, v2), (u, v), (u2, v) follow the same corner order as the vertex
    // offsets. With rotate set, the same four values shift one corner along.
    const float plain[8] = {0.3f, 0.4f, 0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(region->uvs[i], plain[i]) << "unrotated " << i;
    spRegionAttachment_setUVs(region, 0.1f, 0.2f, 0.3f, 0.4f, 1);
    const float rotated[8] = {0.3f, 0.2f, 0.3f, 0.4f, 0.1f, 0.4f, 0.1f, 0.2f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(region->uvs[i], rotated[i]) << "rotated " << i;
    spAttachment_dispose(&region->super);

    spMeshAttachment* mesh = spMeshAttachment_create("m");
    const float regionUVs[] = {0, 0, 1, 0, 0.5f, 0.25f};
    mesh->regionUVs = static_cast<float*>(_spMalloc(sizeof regionUVs, __FILE__, __LINE__));
    std::memcpy(mesh->regionUVs, regionUVs, sizeof regionUVs);
    // This length sets how many UV floats are produced: 6 floats, for three vertices.
    mesh->super.worldVerticesLength = 6;
    mesh->regionU = 0.5f;
    mesh->regionV = 0.25f;
    mesh->regionU2 = 0.75f;
    mesh->regionV2 = 0.75f;
    struct Case
    {
        int rotate;
        float uvs[6];
    };
    // The region spans 0.25 in u and 0.5 in v. Unrotated, a vertex maps to (U + x·0.25, V +
    // y·0.5), so (0.5, 0.25) becomes (0.625, 0.375). Rotated, it maps to (U + y·0.25, V2 − x·0.5),
    // so the same vertex becomes (0.5625, 0.5).
    const Case cases[] = {{0, {0.5f, 0.25f, 0.75f, 0.25f, 0.625f, 0.375f}},
                          {1, {0.5f, 0.75f, 0.5f, 0.25f, 0.5625f, 0.5f}}};
    for (const Case& c : cases)
    {
        mesh->regionRotate = c.rotate;
        ASSERT_TRUE(spMeshAttachment_updateUVs(mesh));
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(mesh->uvs[i], c.uvs[i]) << "rotate " << c.rotate << " float " << i;
    }
    spAttachment_dispose(&mesh->super.super);
}

TEST(SkeletonTriangulator, EarsInOrderAndAlwaysEnds)
{
    struct Case
    {
        const char* what;
        std::vector<float> points;
        int triangleCount;
    };
    // A polygon of n points is expected to give n − 2 triangles whatever its shape: 6 for... no, 4
    // for the six-point L, 2 for the bow tie and 3 for five coincident points. Fewer than three
    // points gives none.
    const Case cases[] = {
        {"triangle", {0, 0, 10, 0, 0, 10}, 1},
        {"convex quad", {0, 0, 10, 0, 10, 10, 0, 10}, 2},
        {"L shape", {0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20}, 4},
        {"self-intersecting bow tie", {0, 0, 10, 10, 10, 0, 0, 10}, 2},
        {"all points equal", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 3},
        {"two points", {0, 0, 10, 0}, 0},
    };
    // One triangulator serves every case, which checks that no state from one polygon spoils the
    // next.
    spTriangulator* triangulator = spTriangulator_create();
    for (const Case& c : cases)
    {
        // 16 is only an initial capacity; adding more values grows the array.
        spFloatArray* vertices = spFloatArray_create(16);
        for (float value : c.points)
            spFloatArray_add(vertices, value);
        spShortArray* triangles = spTriangulator_triangulate(triangulator, vertices);
        ASSERT_NE(triangles, nullptr) << c.what;
        EXPECT_EQ(triangles->size, c.triangleCount * 3) << c.what;
        // Every index must name one of the input points, which count points.size() / 2.
        for (int i = 0; i < triangles->size; ++i)
            EXPECT_LT(triangles->items[i], static_cast<short>(c.points.size() / 2)) << c.what;
        spFloatArray_dispose(vertices);
    }
    // The last three vertices are emitted starting from the third.
    spFloatArray* triangle = spFloatArray_create(6);
    for (float value : {0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f})
        spFloatArray_add(triangle, value);
    spShortArray* indices = spTriangulator_triangulate(triangulator, triangle);
    // The single triangle comes out as 2, 0, 1, not 0, 1, 2.
    EXPECT_EQ(std::vector<short>(indices->items, indices->items + indices->size), (std::vector<short>{2, 0, 1}));
    spFloatArray_dispose(triangle);
    spTriangulator_dispose(triangulator);
}

// A skeleton with one slot on an unmoved root, and a clipping polygon attachment in bone space.
struct ClipRig
{
    SkeletonBuilder builder;
    // The skeleton is allocated in the constructor because it can only be built after the builder
    // has its bones and slots. It is deleted last in the destructor, after the attachments that
    // point at its slot data.
    BuiltSkeleton* skeleton = nullptr;
    std::vector<spClippingAttachment*> clips;
    spSkeletonClipping* clipping = spSkeletonClipping_create();

    ClipRig()
    {
        spBoneData* root = builder.bone("root");
        // Slot 0, "clip", starts clipping, and slot 1, "drawn", is set as every clip's end slot.
        builder.slot("clip", root);
        builder.slot("drawn", root);
        skeleton = new BuiltSkeleton(builder);
        spSkeleton_updateWorldTransform(skeleton->skeleton);
    }
    ~ClipRig()
    {
        spSkeletonClipping_dispose(clipping);
        for (spClippingAttachment* clip : clips)
            spAttachment_dispose(&clip->super.super);
        delete skeleton;
    }
    spClippingAttachment* clip(std::initializer_list<float> points)
    {
        spClippingAttachment* attachment = spClippingAttachment_create("clip");
        // The count of floats (points.size()), not the count of points, is stored as the vertex
        // count.
        attachment->super.verticesCount = static_cast<int>(points.size());
        attachment->super.worldVerticesLength = static_cast<int>(points.size());
        attachment->super.vertices =
            static_cast<float*>(_spCalloc(points.size() + 1, sizeof(float), __FILE__, __LINE__));
        int i = 0;
        for (float value : points)
            attachment->super.vertices[i++] = value;
        // Every attachment made here ends at slot 1. clips keeps each one so the destructor can
        // dispose of it.
        attachment->endSlot = (*skeleton)->slots[1]->data;
        clips.push_back(attachment);
        return attachment;
    }
    int start(spClippingAttachment* attachment)
    {
        // The tests expect the number of convex clip polygons in return, and 0 when a clip is
        // already active or the polygon has fewer than three points.
        return spSkeletonClipping_clipStart(clipping, (*skeleton)->slots[0], attachment);
    }
    // Clips triangle lists given as x, y, u, v per vertex (stride 4: UVs at float 2).
    void clipTriangles(const std::vector<float>& vertices, const std::vector<unsigned short>& triangles)
    {
        spSkeletonClipping_clipTriangles(clipping, vertices.data(), static_cast<int>(vertices.size()), triangles.data(),
                                         static_cast<int>(triangles.size()), vertices.data() + 2, 4);
    }
    // The area is summed over the output triangles as half the absolute cross product of two
    // edges. Clipped vertices are x, y pairs, so an index is doubled to reach its x.
    double clippedArea() const
    {
        const float* v = clipping->clippedVertices->items;
        const unsigned short* t = clipping->clippedTriangles->items;
        double area = 0;
        for (int i = 0; i < clipping->clippedTriangles->size; i += 3)
        {
            const int a = t[i] * 2, b = t[i + 1] * 2, c = t[i + 2] * 2;
            area += std::fabs((v[b] - v[a]) * (v[c + 1] - v[a + 1]) - (v[c] - v[a]) * (v[b + 1] - v[a + 1])) / 2;
        }
        return area;
    }
    // This is a linear scan of the (u, v) pairs with a 1e-4 tolerance, for UVs produced by
    // interpolation at cut edges.
    bool hasUV(float u, float v) const
    {
        for (int i = 0; i < clipping->clippedUVs->size; i += 2)
            if (std::fabs(clipping->clippedUVs->items[i] - u) < 1e-4f &&
                std::fabs(clipping->clippedUVs->items[i + 1] - v) < 1e-4f)
                return true;
        return false;
    }
};

TEST(SkeletonClipping, InsideTrianglesPassAndCutOnesBecomeFans)
{
    ClipRig rig;
    // Counter-clockwise square: made clockwise before use.
    spClippingAttachment* square = rig.clip({0, 0, 10, 0, 10, 10, 0, 10});
    EXPECT_EQ(rig.start(square), 1);
    ASSERT_TRUE(spSkeletonClipping_isClipping(rig.clipping));
    const float* piece = rig.clipping->clippingPolygons->items[0]->items;
    // Four corners plus the first one repeated make 5 points, or 10 floats.
    EXPECT_EQ(rig.clipping->clippingPolygons->items[0]->size, 10); // closed: first point again
    const float clockwiseArea =
        (piece[2] - piece[0]) * (piece[5] - piece[1]) - (piece[4] - piece[0]) * (piece[3] - piece[1]);
    EXPECT_LT(clockwiseArea, 0);

    rig.clipTriangles({2, 2, 0.1f, 0.2f, 8, 2, 0.3f, 0.4f, 2, 8, 0.5f, 0.6f}, {0, 1, 2});
    ASSERT_EQ(rig.clipping->clippedTriangles->size, 3);
    const std::vector<float> inside(rig.clipping->clippedVertices->items, rig.clipping->clippedVertices->items + 6);
    // A triangle wholly inside the clip is expected to be copied unchanged, in order, with its
    // UVs.
    EXPECT_EQ(inside, (std::vector<float>{2, 2, 8, 2, 2, 8}));
    const std::vector<float> insideUVs(rig.clipping->clippedUVs->items, rig.clipping->clippedUVs->items + 6);
    EXPECT_EQ(insideUVs, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));

    // One corner beyond x = 10: a quadrilateral, two fan triangles, UVs interpolated at the cuts.
    rig.clipTriangles({2, 2, 0, 0, 12, 2, 1, 0, 2, 8, 0, 1}, {0, 1, 2});
    // The corner (12, 2) is cut by x = 10. The edge from (12, 2) to (2, 8) crosses it at y = 3.2,
    // which removes the triangle (10, 2), (12, 2), (10, 3.2) of area 1.2 from the area of 30. UVs
    // at the cuts: (10, 2) is 0.8 of the way from u 0 to u 1, giving (0.8, 0), and (10, 3.2) is
    // 0.2 along an edge from (1, 0) to (0, 1), giving (0.8, 0.2).
    EXPECT_EQ(rig.clipping->clippedVertices->size, 8);
    EXPECT_EQ(rig.clipping->clippedTriangles->size, 6);
    EXPECT_NEAR(rig.clippedArea(), 28.8, 1e-3);
    EXPECT_TRUE(rig.hasUV(0.8f, 0));
    EXPECT_TRUE(rig.hasUV(0.8f, 0.2f));

    // Wholly outside: nothing.
    rig.clipTriangles({20, 20, 0, 0, 30, 20, 1, 0, 20, 30, 0, 1}, {0, 1, 2});
    EXPECT_EQ(rig.clipping->clippedTriangles->size, 0);

    // Clips do not nest; the end slot ends the clip, another slot does not.
    EXPECT_EQ(rig.start(rig.clip({0, 0, 5, 0, 5, 5})), 0);
    EXPECT_EQ(rig.clipping->clipAttachment, square);
    // Slot 0 is not the end slot, so clipping continues.
    spSkeletonClipping_clipEnd(rig.clipping, (*rig.skeleton)->slots[0]);
    EXPECT_TRUE(spSkeletonClipping_isClipping(rig.clipping));
    spSkeletonClipping_clipEnd(rig.clipping, (*rig.skeleton)->slots[1]);
    EXPECT_FALSE(spSkeletonClipping_isClipping(rig.clipping));
    // Ending the clip also releases its polygons.
    EXPECT_EQ(rig.clipping->clippingPolygons, nullptr);
}

TEST(SkeletonClipping, ConcaveClipKeepsEveryPieceOfACrossingTriangle)
{
    ClipRig rig;
    // The L-shaped clip is concave, so it is split into more than one convex polygon.
    const int pieces = rig.start(rig.clip({0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20}));
    EXPECT_GT(pieces, 1);
    // The triangle's corner in the notch (x > 10, y > 10) is cut away: 84.5 − 4.5.
    rig.clipTriangles({5, 5, 0, 0, 18, 5, 1, 0, 5, 18, 0, 1}, {0, 1, 2});
    // The triangle (5, 5), (18, 5), (5, 18) has area 13·13 / 2 = 84.5. Its part inside the notch
    // is the triangle (10, 10), (13, 10), (10, 13), of area 4.5.
    EXPECT_NEAR(rig.clippedArea(), 80, 1e-2);
}

TEST(SkeletonClipping, DegenerateInputsGiveNoNaNAndNothingPastTheIndexRange)
{
    {
        ClipRig rig;
        rig.start(rig.clip({0, 0, 10, 0, 10, 10, 0, 10}));
        // A zero-area triangle across the edge: its corner UVs, never NaN.
        rig.clipTriangles({2, 2, 0.1f, 0.1f, 5, 5, 0.5f, 0.5f, 14, 14, 0.9f, 0.9f}, {0, 1, 2});
        for (int i = 0; i < rig.clipping->clippedUVs->size; ++i)
            EXPECT_TRUE(std::isfinite(rig.clipping->clippedUVs->items[i])) << "uv float " << i;
        for (int i = 0; i < rig.clipping->clippedUVs->size; i += 2)
        {
            const float u = rig.clipping->clippedUVs->items[i];
            EXPECT_TRUE(u == 0.1f || u == 0.5f || u == 0.9f) << u;
        }
    }
    {
        // Fewer than three points: clipping is on and removes every triangle of its range.
        ClipRig rig;
        // With only two points no polygon is made, yet clipping is reported as active, so
        // everything drawn before the end slot vanishes.
        EXPECT_EQ(rig.start(rig.clip({0, 0, 10, 0})), 0);
        EXPECT_TRUE(spSkeletonClipping_isClipping(rig.clipping));
        rig.clipTriangles({2, 2, 0, 0, 8, 2, 1, 0, 2, 8, 0, 1}, {0, 1, 2});
        EXPECT_EQ(rig.clipping->clippedTriangles->size, 0);
        EXPECT_EQ(rig.clipping->clippedVertices->size, 0);
    }
    {
        // A bow-tie clip decomposes and clips without hanging.
        ClipRig rig;
        // Only that the calls return and clipping stays active is checked; no particular output is
        // expected.
        rig.start(rig.clip({0, 0, 10, 10, 10, 0, 0, 10}));
        rig.clipTriangles({2, 2, 0, 0, 8, 2, 1, 0, 2, 8, 0, 1}, {0, 1, 2});
        EXPECT_TRUE(spSkeletonClipping_isClipping(rig.clipping));
    }
    {
        // Output indices are 16-bit: 21,845 triangles fit (65,535 vertices), one more drops the slot's output.
        ClipRig rig;
        rig.start(rig.clip({0, 0, 10, 0, 10, 10, 0, 10}));
        const std::vector<float> vertices = {2, 2, 0, 0, 8, 2, 1, 0, 2, 8, 0, 1};
        std::vector<unsigned short> triangles;
        // Each inside triangle copies its own three vertices to the output, so 21,845 triangles
        // make 65,535 vertices with indices up to 65,534.
        for (int i = 0; i < 21845; ++i)
            triangles.insert(triangles.end(), {0, 1, 2});
        rig.clipTriangles(vertices, triangles);
        EXPECT_EQ(rig.clipping->clippedVertices->size, 65535 * 2);
        EXPECT_EQ(rig.clipping->clippedTriangles->items[rig.clipping->clippedTriangles->size - 1], 65534);
        // A 21,846th triangle would need indices up to 65,537, past the range of unsigned short,
        // and the whole output is expected to be emptied.
        triangles.insert(triangles.end(), {0, 1, 2});
        rig.clipTriangles(vertices, triangles);
        EXPECT_EQ(rig.clipping->clippedVertices->size, 0);
        EXPECT_EQ(rig.clipping->clippedTriangles->size, 0);
        // Triangle indices past the vertices are skipped, not read.
        rig.clipTriangles(vertices, {0, 1, 7});
        EXPECT_EQ(rig.clipping->clippedTriangles->size, 0);
    }
}

} // namespace
