// Skeleton instances: world transforms per mode, update order, applied transforms, skins, world vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SkeletonBuilder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 2×3 affine matrix in double precision: columns (a, c), (b, d), translation (x, y).
struct Affine
{
    double a, b, c, d, x, y;
};

// Returns p·l: l's linear part is applied first, and l's translation is carried through p's linear
// part, then offset by p's translation. This gives a world matrix from a parent world and a child
// local.
Affine multiply(const Affine& p, const Affine& l)
{
    return {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d,       p.c * l.a + p.d * l.c,
            p.c * l.b + p.d * l.d, p.a * l.x + p.b * l.y + p.x, p.c * l.x + p.d * l.y + p.y};
}

// The local matrix: X axis at rotation + shearX scaled by scaleX, Y axis at rotation + 90 + shearY by scaleY.
Affine local(double x, double y, double rotation, double scaleX, double scaleY, double shearX, double shearY)
{
    // Degrees to radians. With rotation 30, no shear and unit scales, a = cos 30, c = sin 30, b =
    // cos 120 = -sin 30, and d = sin 120 = cos 30.
    const double rx = (rotation + shearX) * kPi / 180, ry = (rotation + 90 + shearY) * kPi / 180;
    return {std::cos(rx) * scaleX, std::cos(ry) * scaleY, std::sin(rx) * scaleX, std::sin(ry) * scaleY, x, y};
}

Affine rotationMatrix(double radians)
{
    // A counter-clockwise rotation in the same a, b, c, d layout, with no translation.
    return {std::cos(radians), -std::sin(radians), std::sin(radians), std::cos(radians), 0, 0};
}

void expectBone(const spBone* bone, const Affine& expected, const char* what)
{
    // Matrix entries get 2e-4. Positions get the looser 1e-3, since they scale with the offsets.
    const double tolerance = 2e-4;
    EXPECT_NEAR(bone->a, expected.a, tolerance) << what;
    EXPECT_NEAR(bone->b, expected.b, tolerance) << what;
    EXPECT_NEAR(bone->c, expected.c, tolerance) << what;
    EXPECT_NEAR(bone->d, expected.d, tolerance) << what;
    EXPECT_NEAR(bone->worldX, expected.x, 1e-3) << what;
    EXPECT_NEAR(bone->worldY, expected.y, 1e-3) << what;
}

TEST(SkeletonPose, RootTakesSkeletonPositionAndFlips)
{
    SkeletonBuilder builder;
    builder.bone("root", nullptr, 10, 5, 30);
    BuiltSkeleton skeleton(builder);
    // With flipX the local x is negated before the skeleton x is added: worldX = 100 − 10 = 90.
    skeleton->x = 100;
    skeleton->flipX = 1;
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    const spBone* root = skeleton->root;
    const Affine plain = local(10, 5, 30, 1, 1, 0, 0);
    EXPECT_FLOAT_EQ(root->worldX, 90);
    EXPECT_FLOAT_EQ(root->worldY, 5);
    // flipX negates the row producing world x (a, b) and leaves c and d. flipY below negates
    // worldY and the c, d row in the same way.
    EXPECT_NEAR(root->a, -plain.a, 1e-6);
    EXPECT_NEAR(root->b, -plain.b, 1e-6);
    EXPECT_NEAR(root->c, plain.c, 1e-6);
    EXPECT_NEAR(root->d, plain.d, 1e-6);

    skeleton->flipY = 1;
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    EXPECT_FLOAT_EQ(root->worldY, -5);
    EXPECT_NEAR(root->c, -plain.c, 1e-6);
    EXPECT_NEAR(root->d, -plain.d, 1e-6);
}

// Every transform mode under a rotated, scaled, sheared parent, against the geometric meaning of the mode.
TEST(SkeletonPose, TransformModesMatchDoublePrecisionReference)
{
    // Each case pairs a transform mode with whether the parent is mirrored and the skeleton flips,
    // covering each mode at least twice.
    struct Case
    {
        spTransformMode mode;
        bool mirroredParent; // parent scaleY negative
        int flipX, flipY;
    };
    const Case cases[] = {
        {SP_TRANSFORMMODE_NORMAL, false, 0, 0},
        {SP_TRANSFORMMODE_NORMAL, false, 1, 0},
        {SP_TRANSFORMMODE_ONLYTRANSLATION, false, 0, 0},
        {SP_TRANSFORMMODE_ONLYTRANSLATION, false, 1, 1},
        {SP_TRANSFORMMODE_NOROTATIONORREFLECTION, false, 0, 0},
        {SP_TRANSFORMMODE_NOROTATIONORREFLECTION, false, 0, 1},
        {SP_TRANSFORMMODE_NOSCALE, false, 0, 0},
        {SP_TRANSFORMMODE_NOSCALE, true, 0, 0},
        {SP_TRANSFORMMODE_NOSCALEORREFLECTION, false, 0, 0},
        {SP_TRANSFORMMODE_NOSCALEORREFLECTION, true, 1, 0},
    };
    for (const Case& c : cases)
    {
        // Flips are printed as two adjacent digits, e.g. "10" for flipX only.
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mirrored " << c.mirroredParent << " flips " << c.flipX
                                        << c.flipY);
        SkeletonBuilder builder;
        spBoneData* root = builder.bone("root", nullptr, 5, -3, 15);
        spBoneData* parent = builder.bone("parent", root, 20, 10, 30);
        parent->scaleX = 2;
        // A negative Y scale makes the parent's determinant negative. NOSCALE reacts to that sign.
        parent->scaleY = c.mirroredParent ? -1.5f : 1.5f;
        parent->shearX = 10;
        spBoneData* child = builder.bone("child", parent, 3, 4, 20);
        child->scaleX = 1.2f;
        child->scaleY = 0.8f;
        child->shearX = 5;
        child->shearY = 10;
        child->transformMode = c.mode;
        BuiltSkeleton skeleton(builder);
        skeleton->flipX = c.flipX;
        skeleton->flipY = c.flipY;
        spSkeleton_updateWorldTransform(skeleton.skeleton);

        // The reference root follows the rule checked in the previous test: flipX negates a, b and
        // x, and flipY negates c, d and y.
        Affine rootWorld = local(5, -3, 15, 1, 1, 0, 0);
        if (c.flipX)
            rootWorld = {-rootWorld.a, -rootWorld.b, rootWorld.c, rootWorld.d, -rootWorld.x, rootWorld.y};
        if (c.flipY)
            rootWorld = {rootWorld.a, rootWorld.b, -rootWorld.c, -rootWorld.d, rootWorld.x, -rootWorld.y};
        // The parent is in normal mode, so its world is the root's world times its local.
        // `parent->scaleY` carries the mirrored case into the reference.
        const Affine p = multiply(rootWorld, local(20, 10, 30, 2, parent->scaleY, 10, 0));
        expectBone(skeleton->bones[1], p, "parent");

        const Affine childLocal = local(3, 4, 20, 1.2, 0.8, 5, 10);
        Affine expected{};
        const double worldX = p.a * 3 + p.b * 4 + p.x, worldY = p.c * 3 + p.d * 4 + p.y;
        // Modes that drop the parent's linear part still show the skeleton flips as negated rows
        // of the child.
        const double flipA = c.flipX ? -1 : 1, flipC = c.flipY ? -1 : 1;
        switch (c.mode)
        {
        case SP_TRANSFORMMODE_NORMAL:
            expected = multiply(p, childLocal);
            break;
        case SP_TRANSFORMMODE_ONLYTRANSLATION:
            // ONLYTRANSLATION: the linear part is the child's local matrix alone, apart from the
            // flips.
            expected = childLocal;
            expected.a *= flipA;
            expected.b *= flipA;
            expected.c *= flipC;
            expected.d *= flipC;
            break;
        case SP_TRANSFORMMODE_NOROTATIONORREFLECTION:
        {
            // The parent's stretch along its own axes, without its turn: R(θ)·diag(|p|, |det|/|p|)·R(−θ).
            const double theta = std::atan2(p.c, p.a), length = std::hypot(p.a, p.c);
            // The determinant's absolute value removes any reflection. `length` is the parent's
            // stretch along its X axis, and `det / length` is the perpendicular stretch that keeps
            // the same area.
            const double det = std::fabs(p.a * p.d - p.b * p.c);
            // Conjugating the diagonal by R(θ) stretches along the parent's turned axes without
            // turning anything.
            const Affine stretch = multiply(multiply(rotationMatrix(theta), Affine{length, 0, 0, det / length, 0, 0}),
                                            rotationMatrix(-theta));
            expected = multiply(stretch, childLocal);
            expected.a *= flipA;
            expected.b *= flipA;
            expected.c *= flipC;
            expected.d *= flipC;
            break;
        }
        case SP_TRANSFORMMODE_NOSCALE:
        case SP_TRANSFORMMODE_NOSCALEORREFLECTION:
        {
            // The parent turns the bone's X axis; both axes keep unit length; Y is 90° on, mirrored on reflection.
            const double r = 20 * kPi / 180;
            // Applies the parent's linear part to the child's rotation direction (cos 20°, sin
            // 20°). Normalizing keeps only the direction the parent turns the child's X axis into.
            double zx = p.a * std::cos(r) + p.b * std::sin(r), zy = p.c * std::cos(r) + p.d * std::sin(r);
            const double length = std::hypot(zx, zy);
            zx /= length;
            zy /= length;
            const bool reflect =
                c.mode == SP_TRANSFORMMODE_NOSCALE ? p.a * p.d - p.b * p.c < 0 : (c.flipX != 0) != (c.flipY != 0);
            const double s = reflect ? -1 : 1;
            // X column (zx, zy), and Y column 90° on at (−zy, zx), with Y negated when reflecting.
            const Affine frame{zx, -zy * s, zy, zx * s, 0, 0};
            // The child's own scale and shear apply with rotation 0, since the frame already holds
            // the turned direction.
            expected = multiply(frame, local(0, 0, 0, 1.2, 0.8, 5, 10));
            break;
        }
        }
        expected.x = worldX;
        expected.y = worldY;
        expectBone(skeleton->bones[2], expected, "child");
        if (c.mode == SP_TRANSFORMMODE_NOSCALE)
        {
            // Own scale, whatever the parent's.
            EXPECT_NEAR(spBone_getWorldScaleX(skeleton->bones[2]), 1.2, 1e-4);
        }
    }
}

// After a world update each bone's applied values are copies of its local pose. Recomputing them
// from the world matrices must recover the same pose.
TEST(SkeletonPose, AppliedTransformFollowsLocalPoseAndRecoversFromMatrix)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root", nullptr, 1, 2, 10);
    spBoneData* bone = builder.bone("bone", root, 7, -2, 35);
    bone->scaleX = 1.5f;
    bone->scaleY = 0.5f;
    spBoneData* flat = builder.bone("flat", root, 3, 3, 20);
    // A zero X scale collapses the bone's X column to nothing, so no rotation can be read from it.
    flat->scaleX = 0;
    BuiltSkeleton skeleton(builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    for (int i = 0; i < skeleton->bonesCount; ++i)
    {
        const spBone* b = skeleton->bones[i];
        EXPECT_EQ(b->appliedValid, 1);
        EXPECT_EQ(b->ax, b->x);
        EXPECT_EQ(b->arotation, b->rotation);
        EXPECT_EQ(b->ascaleX, b->scaleX);
        EXPECT_EQ(b->ashearY, b->shearY);
    }

    spBone* moved = skeleton->bones[1];
    // Clearing the flag makes the next call rebuild the values from the matrices instead of
    // keeping the copies.
    moved->appliedValid = 0;
    spBone_updateAppliedTransform(moved);
    EXPECT_EQ(moved->appliedValid, 1);
    EXPECT_NEAR(moved->ax, 7, 1e-4);
    EXPECT_NEAR(moved->ay, -2, 1e-4);
    EXPECT_NEAR(moved->arotation, 35, 1e-3);
    EXPECT_NEAR(moved->ascaleX, 1.5, 1e-5);
    EXPECT_NEAR(moved->ascaleY, 0.5, 1e-5);
    EXPECT_NEAR(moved->ashearY, 0, 1e-3);

    // No X axis to read a rotation from: 90 − the Y axis's angle in the parent (110°).
    spBone* degenerate = skeleton->bones[2];
    spBone_updateAppliedTransform(degenerate);
    EXPECT_EQ(degenerate->ascaleX, 0);
    EXPECT_NEAR(degenerate->ascaleY, 1, 1e-5);
    EXPECT_EQ(degenerate->ashearY, 0);
    // The recovered −20° differs from the bone's own 20°. Once an axis vanishes, applied values
    // need not equal the local pose.
    EXPECT_NEAR(degenerate->arotation, -20, 1e-3);
}

// Three constraints share order 0. Only the IK "winner" gets an entry, even though the transform
// constraint "loser" was added before it.
TEST(SkeletonPose, SharedOrderPlacesOnlyTheWinningConstraint)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root");
    spBoneData* arm = builder.bone("arm", root, 0, 0, 0, 10);
    spBoneData* target = builder.bone("target", root, 5, 5);
    builder.transform("loser", 0, {arm}, target);
    builder.ik("winner", 0, {arm}, target);
    builder.ik("late", 0, {arm}, target);
    builder.ik("beyond", 5, {arm}, target); // order not below the constraint count: never placed
    BuiltSkeleton skeleton(builder);
    std::vector<std::string> order;
    for (int i = 0; i < skeleton->updateCacheCount; ++i)
    {
        // Each entry is tagged by type, and `object` is cast according to that tag.
        const _spUpdate& entry = skeleton->updateCache[i];
        switch (entry.type)
        {
        case SP_UPDATE_BONE:
            order.push_back(static_cast<spBone*>(entry.object)->data->name);
            break;
        case SP_UPDATE_IK_CONSTRAINT:
            order.push_back(std::string("ik ") + static_cast<spIkConstraint*>(entry.object)->data->name);
            break;
        default:
            // Any entry that is neither a bone nor an IK constraint would show up here. The
            // expected list has none, so neither the transform constraint nor "beyond" is placed.
            order.push_back("other");
            break;
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"root", "target", "arm", "ik winner"}));
}

// The IK chain's child "lower" gets no entry of its own. "hand", which hangs below it, comes after
// the constraint, and "lower" is the one bone in the reset list.
TEST(SkeletonPose, ConstrainedChildIsPlacedAgainAfterItsConstraint)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root");
    spBoneData* upper = builder.bone("upper", root, 0, 0, 0, 10);
    spBoneData* lower = builder.bone("lower", upper, 10, 0, 0, 10);
    builder.bone("hand", lower, 10, 0);
    spBoneData* target = builder.bone("target", root, 12, 8);
    builder.ik("reach", 0, {upper, lower}, target);
    BuiltSkeleton skeleton(builder);
    std::vector<std::string> order;
    for (int i = 0; i < skeleton->updateCacheCount; ++i)
    {
        const _spUpdate& entry = skeleton->updateCache[i];
        // Every non-bone entry is labelled "ik"; the only constraint here is an IK one.
        order.push_back(entry.type == SP_UPDATE_BONE ? static_cast<spBone*>(entry.object)->data->name : "ik");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"root", "target", "upper", "ik", "hand"}));
    ASSERT_EQ(skeleton->updateCacheResetCount, 1);
    EXPECT_STREQ(skeleton->updateCacheReset[0]->data->name, "lower");
}

// A skin change touches only slots still showing the old skin's attachment under a name the new
// skin also has. An unknown skin name returns 0 and leaves the skin null.
TEST(SkeletonPose, SkinsSwapOnlyWhatTheOldSkinShowed)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root");
    builder.slot("head", root, "face");
    builder.slot("hand", root, "glove");
    builder.slot("belt", root, "buckle");
    spSkin* red = builder.skin("red");
    spSkin* blue = builder.skin("blue");
    // The point attachment embeds a vertex attachment, which embeds the base attachment.
    // `super.super` is the base's address.
    spAttachment* redFace = &spPointAttachment_create("red face")->super.super;
    spAttachment* redGlove = &spPointAttachment_create("red glove")->super.super;
    spAttachment* blueFace = &spPointAttachment_create("blue face")->super.super;
    spAttachment* blueGlove = &spPointAttachment_create("blue glove")->super.super;
    // Slot indices follow creation order: 0 head, 1 hand, 2 belt. The belt gets no entry in either
    // skin.
    spSkin_addAttachment(red, 0, "face", redFace);
    spSkin_addAttachment(red, 1, "glove", redGlove);
    spSkin_addAttachment(blue, 0, "face", blueFace);
    spSkin_addAttachment(blue, 1, "glove", blueGlove);
    BuiltSkeleton skeleton(builder);
    spSlot** slots = skeleton->slots;

    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.skeleton, "green"), 0);
    EXPECT_EQ(skeleton->skin, nullptr);
    EXPECT_EQ(slots[0]->attachment, nullptr);

    // The first skin fills the slots whose setup attachment it has; the belt stays empty.
    ASSERT_EQ(spSkeleton_setSkinByName(skeleton.skeleton, "red"), 1);
    EXPECT_EQ(slots[0]->attachment, redFace);
    EXPECT_EQ(slots[1]->attachment, redGlove);
    EXPECT_EQ(slots[2]->attachment, nullptr);

    // A slot that shows something else by now keeps it.
    spSlot_setAttachment(slots[1], blueFace);
    ASSERT_EQ(spSkeleton_setSkinByName(skeleton.skeleton, "blue"), 1);
    EXPECT_EQ(slots[0]->attachment, blueFace);
    // The hand keeps the blue face even though the blue skin has a glove for slot 1, because it no
    // longer showed the red glove.
    EXPECT_EQ(slots[1]->attachment, blueFace);

    // Clearing the skin returns 1 and leaves every attachment as it was.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.skeleton, nullptr), 1);
    EXPECT_EQ(skeleton->skin, nullptr);
    EXPECT_EQ(slots[0]->attachment, blueFace);

    // Attachments by name: the current skin first, then the default skin; -1 is no slot.
    EXPECT_EQ(spSkeleton_getAttachmentForSlotIndex(skeleton.skeleton, 0, "face"), nullptr);
    spSkeleton_setSkin(skeleton.skeleton, red);
    EXPECT_EQ(spSkeleton_getAttachmentForSlotIndex(skeleton.skeleton, 0, "face"), redFace);
    EXPECT_EQ(spSkeleton_getAttachmentForSlotIndex(skeleton.skeleton, -1, "face"), nullptr);
}

// `attachmentTime` records the skeleton time at which the attachment last changed. Re-setting the
// same pointer counts as no change.
TEST(SkeletonPose, SettingTheSameAttachmentKeepsTimeAndDeform)
{
    SkeletonBuilder builder;
    builder.slot("slot", builder.bone("root"));
    BuiltSkeleton skeleton(builder);
    spSlot* slot = skeleton->slots[0];
    spBoundingBoxAttachment* box = spBoundingBoxAttachment_create("box");
    // Advances the skeleton time to 2. The second update below brings it to 3.
    spSkeleton_update(skeleton.skeleton, 2);
    spSlot_setAttachment(slot, &box->super.super);
    EXPECT_EQ(slot->attachmentTime, 2);
    // Stands in for deform data, so the next steps can show whether it is cleared.
    slot->attachmentVerticesCount = 4;
    spSkeleton_update(skeleton.skeleton, 1);
    spSlot_setAttachment(slot, &box->super.super);
    EXPECT_EQ(slot->attachmentTime, 2);
    EXPECT_EQ(slot->attachmentVerticesCount, 4);
    spSlot_setAttachment(slot, nullptr);
    EXPECT_EQ(slot->attachmentTime, 3);
    EXPECT_EQ(slot->attachmentVerticesCount, 0);
    // The box was never added to a skin, so this test disposes it itself.
    spAttachment_dispose(&box->super.super);
}

TEST(SkeletonPose, WorldVerticesOfWeightedAndDeformedAttachments)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root", nullptr, 0, 0, 0);
    builder.bone("left", root, -10, 0, 90);
    builder.bone("right", root, 10, 0, 0);
    builder.slot("slot", root);
    BuiltSkeleton skeleton(builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    spSlot* slot = skeleton->slots[0];

    spBoundingBoxAttachment* box = spBoundingBoxAttachment_create("weighted");
    spVertexAttachment* v = &box->super;
    // Vertex 0: left only; vertex 1: half left, half right.
    const int bones[] = {1, 1, 2, 1, 2};
    // One (x, y, weight) triple per vertex-and-bone pair, in the same order as the table.
    const float vertices[] = {1, 0, 1, /**/ 0, 2, 0.5f, 0, 2, 0.5f};
    v->bonesCount = 5;
    v->bones = static_cast<int*>(_spMalloc(sizeof bones, __FILE__, __LINE__));
    std::memcpy(v->bones, bones, sizeof bones);
    v->verticesCount = 9;
    v->vertices = static_cast<float*>(_spMalloc(sizeof vertices, __FILE__, __LINE__));
    std::memcpy(v->vertices, vertices, sizeof vertices);
    // Two vertices × two floats.
    v->worldVerticesLength = 4;

    float out[8] = {};
    // Arguments: start 0, count 4 floats, into `out` from offset 0, at stride 2.
    spVertexAttachment_computeWorldVertices(v, slot, 0, 4, out, 0, 2);
    // Left turns 90°: its (1, 0) is (-10, 1), its (0, 2) is (-12, 0); right's (0, 2) is (10, 2).
    EXPECT_NEAR(out[0], -10, 1e-5);
    EXPECT_NEAR(out[1], 1, 1e-5);
    EXPECT_NEAR(out[2], -1, 1e-5);
    // Vertex 1 is half of (−12, 0) plus half of (10, 2): (−1, 1).
    EXPECT_NEAR(out[3], 1, 1e-5);

    // The second vertex alone, at a stride of 3: the table is skipped past the first.
    float strided[6] = {7, 7, 7, 7, 7, 7};
    // Start 2 skips the first vertex's entries, and offset 3 writes `strided[3]` and `strided[4]`.
    // The 7 at index 5 shows nothing was written beyond the requested count.
    spVertexAttachment_computeWorldVertices(v, slot, 2, 2, strided, 3, 3);
    EXPECT_NEAR(strided[3], -1, 1e-5);
    EXPECT_NEAR(strided[4], 1, 1e-5);
    EXPECT_EQ(strided[5], 7);

    // Deform offsets are added per (vertex, bone) pair.
    slot->attachmentVertices = static_cast<float*>(_spCalloc(6, sizeof(float), __FILE__, __LINE__));
    slot->attachmentVerticesCapacity = 6;
    slot->attachmentVerticesCount = 6;
    slot->attachmentVertices[4] = 4; // second vertex, right bone: x + 4
    spVertexAttachment_computeWorldVertices(v, slot, 0, 4, out, 0, 2);
    // Right's local (4, 2) lands at (14, 2), and averaging with (−12, 0) gives x = 1.
    EXPECT_NEAR(out[2], 1, 1e-5);
    spAttachment_dispose(&box->super.super);
}

} // namespace
