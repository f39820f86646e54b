// IK, transform and path constraints, applied through the skeleton's world update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "SkeletonBuilder.h"

namespace {

// Used only to turn atan2's radians into degrees in worldAngle.
constexpr double kPi = 3.14159265358979323846;

struct Point
{
    double x, y;
};

// The bone's end point in world space: its world origin plus its world X axis column (a, c) times
// the data length, so scale on that axis lengthens the reach. For example, a bone at (10, 0) with
// a = 0, c = 1 and length 10 ends at (10, 10).
Point tip(const spBone* bone)
{
    const double length = bone->data->length;
    return {bone->worldX + bone->a * length, bone->worldY + bone->c * length};
}

// The direction of the world X axis in degrees, in (-180, 180]; scale is ignored except for its
// sign, which can flip the axis.
double worldAngle(const spBone* bone) { return std::atan2(bone->c, bone->a) * 180 / kPi; }

TEST(SkeletonIk, OneBoneAimsAtTheTarget)
{
    struct Case
    {
        float mix;
        float scaleX;
        // The expected values blend 0° (the rest pose) and 90° (towards the target) linearly by
        // mix, so mix 0.5 expects 45°.
        double expectedAngle; // of the bone's X axis, degrees
    };
    // Target straight up from the bone.
    const Case cases[] = {{1, 1, 90}, {0, 1, 0}, {0.5f, 1, 45}, {1, -1, 90}};
    // Each case builds a fresh skeleton, so a mix or scale left over from one case can never leak
    // into the next.
    for (const Case& c : cases)
    {
        SkeletonBuilder builder;
        spBoneData* root = builder.bone("root");
        // The arguments after the parent are x, y, rotation and length, as the later checks
        // confirm: a root built with rotation 30 reads back 30°.
        spBoneData* arm = builder.bone("arm", root, 0, 0, 0, 10);
        arm->scaleX = c.scaleX;
        spBoneData* target = builder.bone("target", root, 0, 10);
        builder.ik("aim", 0, {arm}, target)->mix = c.mix;
        BuiltSkeleton skeleton(builder);
        spSkeleton_updateWorldTransform(skeleton.skeleton);
        // The world X axis carries the scale: a mirrored bone pointing up has turned to -90°.
        EXPECT_NEAR(worldAngle(skeleton->bones[1]), c.expectedAngle, 1e-3) << "mix " << c.mix << " scaleX " << c.scaleX;
    }
}

// Both constraints below name the root as their first bone, and the checks expect the root to keep
// its setup rotation of 30°.
TEST(SkeletonIk, RootBoneIsLeftAlone)
{
    SkeletonBuilder builder;
    spBoneData* root = builder.bone("root", nullptr, 0, 0, 30, 10);
    spBoneData* child = builder.bone("child", root, 10, 0, 0, 10);
    spBoneData* target = builder.bone("target", root, 0, 10);
    builder.ik("one", 0, {root}, target);
    builder.ik("two", 1, {root, child}, target);
    BuiltSkeleton skeleton(builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    EXPECT_NEAR(worldAngle(skeleton->root), 30, 1e-4);
    // The child is still posed, from its local pose.
    EXPECT_NEAR(skeleton->bones[1]->worldX, 10 * std::cos(kPi / 6), 1e-4);
    EXPECT_NEAR(skeleton->bones[1]->worldY, 5, 1e-4);
    EXPECT_NEAR(worldAngle(skeleton->bones[1]), 30, 1e-4);
}

// A two-bone arm of world lengths 10 + 10 from the origin, with the lower bone starting bent 30°
// and an IK constraint aimed at a target on the root.
struct Chain
{
    SkeletonBuilder builder;
    spBoneData* upper;
    spBoneData* lower;
    spIkConstraintData* ik;

    Chain(float targetX, float targetY, float upperScaleX = 1, float upperScaleY = 1)
    {
        spBoneData* root = builder.bone("root");
        upper = builder.bone("upper", root, 0, 0, 0, 10);
        upper->scaleX = upperScaleX;
        upper->scaleY = upperScaleY;
        // Dividing by the upper scale puts the elbow at world x 10 whatever scaleX is. With scaleX
        // 2, the local 5 becomes world 10.
        lower = builder.bone("lower", upper, 10 / upperScaleX, 0, 30, 10);
        spBoneData* target = builder.bone("target", root, targetX, targetY);
        ik = builder.ik("reach", 0, {upper, lower}, target);
    }
};

TEST(SkeletonIk, TwoBonesReachStraightenOrStay)
{
    struct Case
    {
        const char* what;
        float targetX, targetY;
        float mix;
        int bendDirection;
        Point expectedTip;
        // The chain can be straight, which is why a 0 value is needed alongside the two sides.
        int elbowSide; // of the line to the target: 1 left, -1 right, 0 on it
    };
    // For the target (10, 10), at distance √200 ≈ 14.14 from a 10 + 10 arm, the elbow lands at
    // (10, 0) or (0, 10) depending on bendDirection. Targets beyond 20 leave the arm fully
    // straight towards them, so the tip stops at distance 20.
    const Case cases[] = {
        {"reachable", 10, 10, 1, 1, {10, 10}, -1},
        {"reachable, bent the other way", 10, 10, 1, -1, {10, 10}, 1},
        {"beyond reach: straight at it", 30, 0, 1, 1, {20, 0}, 0},
        {"beyond reach, up", 0, 40, 1, 1, {0, 20}, 0},
    };
    for (const Case& c : cases)
    {
        Chain chain(c.targetX, c.targetY);
        chain.ik->mix = c.mix;
        chain.ik->bendDirection = c.bendDirection;
        BuiltSkeleton skeleton(chain.builder);
        spSkeleton_updateWorldTransform(skeleton.skeleton);
        const Point end = tip(skeleton->bones[2]);
        EXPECT_NEAR(end.x, c.expectedTip.x, 1e-3) << c.what;
        EXPECT_NEAR(end.y, c.expectedTip.y, 1e-3) << c.what;
        const spBone* lower = skeleton->bones[2];
        // This is the 2D cross product of the target direction with the elbow position, divided by
        // the target distance, so it is the elbow's signed perpendicular distance from the line
        // through the origin and the target. For the elbow (10, 0) and the target (10, 10): (10·0
        // − 10·10) / 14.14 ≈ −7.07, which is right of the line.
        const double cross = (c.targetX * lower->worldY - c.targetY * lower->worldX) / std::hypot(c.targetX, c.targetY);
        // The ±1e-3 dead band treats a straight chain, whose elbow lies on the line up to
        // rounding, as 0.
        EXPECT_EQ(cross > 1e-3 ? 1 : cross < -1e-3 ? -1 : 0, c.elbowSide) << c.what;
    }

    // Mix 0: the child is posed from its local pose alone, the parent as it was.
    Chain still(10, 10);
    still.ik->mix = 0;
    BuiltSkeleton skeleton(still.builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    // The expected values equal the setup pose: the upper bone at 0°, the lower bone at its local
    // 30°, starting at the upper bone's tip (10, 0).
    EXPECT_NEAR(worldAngle(skeleton->bones[1]), 0, 1e-4);
    EXPECT_NEAR(worldAngle(skeleton->bones[2]), 30, 1e-4);
    EXPECT_NEAR(skeleton->bones[2]->worldX, 10, 1e-4);
}

TEST(SkeletonIk, NonUniformParentScaleSolvesTheEllipse)
{
    struct Case
    {
        const char* what;
        float targetX, targetY;
        Point expectedTip;
    };
    // Parent scale (2, 1): the child reaches 20 along the parent's X axis, 10 across it.
    const Case cases[] = {
        {"reachable", 15, 12, {15, 12}},
        {"beyond: the far extreme, straight", 100, 0, {30, 0}},
    };
    for (const Case& c : cases)
    {
        Chain chain(c.targetX, c.targetY, 2, 1);
        BuiltSkeleton skeleton(chain.builder);
        spSkeleton_updateWorldTransform(skeleton.skeleton);
        const Point end = tip(skeleton->bones[2]);
        // The tolerance is looser than in the uniform tests because the expected values are only
        // met to about 1e-2 here.
        EXPECT_NEAR(end.x, c.expectedTip.x, 2e-2) << c.what;
        EXPECT_NEAR(end.y, c.expectedTip.y, 2e-2) << c.what;
    }
    // Too near for any bend: the nearer extreme, folded back (tip closest to the parent).
    Chain near(1, 0, 2, 1);
    BuiltSkeleton skeleton(near.builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    const Point end = tip(skeleton->bones[2]);
    // Folded back along X, the tip sits near 10 − 20 = −10 from the origin, at distance about 10,
    // which is under the 12 bound.
    EXPECT_LT(std::hypot(end.x, end.y), 12);
}

// One bone at (5, 0) and a target at (0, 20), both children of the root, with a single-bone
// transform constraint from the bone to the target. The rotations are chosen per test.
struct TransformRig
{
    SkeletonBuilder builder;
    spBoneData* bone;
    spBoneData* target;
    spTransformConstraintData* constraint;

    TransformRig(float boneRotation, float targetRotation)
    {
        spBoneData* root = builder.bone("root");
        bone = builder.bone("bone", root, 5, 0, boneRotation);
        target = builder.bone("target", root, 0, 20, targetRotation);
        constraint = builder.transform("follow", 0, {bone}, target);
    }
};

// No mix is set here, and the bone is expected to keep its own 10° and to stay marked
// applied-valid.
TEST(SkeletonTransformConstraint, WorldMixesOfZeroTouchNothing)
{
    TransformRig rig(10, 80);
    BuiltSkeleton skeleton(rig.builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    const spBone* bone = skeleton->bones[1];
    EXPECT_NEAR(worldAngle(bone), 10, 1e-4);
    EXPECT_EQ(bone->appliedValid, 1);
}

TEST(SkeletonTransformConstraint, ModesPullTowardsTheTarget)
{
    struct Case
    {
        const char* what;
        bool local, relative;
        float rotateMix, translateMix;
        double expectedAngle, expectedX, expectedY;
        int appliedValid;
    };
    // Bone at (5, 0) turned 10°, target at (0, 20) turned 80°.
    const Case cases[] = {
        {"absolute world", false, false, 0.5f, 0.5f, 45, 2.5, 10, 0},
        {"relative world", false, true, 0.5f, 1, 50, 5, 20, 0},
        {"absolute local", true, false, 1, 0.25f, 80, 3.75, 5, 1},
        {"relative local", true, true, 0.5f, 0, 50, 5, 0, 1},
    };
    for (const Case& c : cases)
    {
        TransformRig rig(10, 80);
        rig.constraint->local = c.local;
        rig.constraint->relative = c.relative;
        rig.constraint->rotateMix = c.rotateMix;
        rig.constraint->translateMix = c.translateMix;
        BuiltSkeleton skeleton(rig.builder);
        spSkeleton_updateWorldTransform(skeleton.skeleton);
        const spBone* bone = skeleton->bones[1];
        EXPECT_NEAR(worldAngle(bone), c.expectedAngle, 1e-3) << c.what;
        EXPECT_NEAR(bone->worldX, c.expectedX, 1e-4) << c.what;
        EXPECT_NEAR(bone->worldY, c.expectedY, 1e-4) << c.what;
        EXPECT_EQ(bone->appliedValid, c.appliedValid) << c.what;
    }
}

TEST(SkeletonTransformConstraint, AbsoluteLocalTurnsTheShortWay)
{
    for (float mix : {1.0f, 0.5f, 0.25f})
    {
        // From −170° to 170° the short way is −20°, through −180°, rather than +340°.
        TransformRig rig(-170, 170);
        rig.constraint->local = 1;
        rig.constraint->rotateMix = mix;
        BuiltSkeleton skeleton(rig.builder);
        spSkeleton_updateWorldTransform(skeleton.skeleton);
        // -20° × mix, not +340° × mix.
        EXPECT_NEAR(skeleton->bones[1]->arotation, -170 - 20 * mix, 1e-3) << "mix " << mix;
    }
}

// A straight open path from (0, 0) to (100, 0), handles at thirds: the curve parameter is the distance.
spPathAttachment* straightPath(float toX = 100)
{
    spPathAttachment* path = spPathAttachment_create("path");
    // Six points: the start's in-handle, the start point and its out-handle, then the end's
    // in-handle, the end point and its out-handle. Handles evenly spaced on one line keep the
    // cubic's parameter proportional to the distance travelled.
    const float vertices[] = {-toX / 3, 0, 0, 0, toX / 3, 0, toX * 2 / 3, 0, toX, 0, toX * 4 / 3, 0};
    path->super.verticesCount = 12;
    path->super.vertices = static_cast<float*>(_spMalloc(sizeof vertices, __FILE__, __LINE__));
    std::memcpy(path->super.vertices, vertices, sizeof vertices);
    path->super.worldVerticesLength = 12;
    // An open path with two points has one curve, whose length is the whole span.
    path->lengthsLength = 1;
    path->lengths = static_cast<float*>(_spMalloc(sizeof(float), __FILE__, __LINE__));
    path->lengths[0] = toX;
    return path;
}

// Three bones of the given length, all starting at the origin on the root, driven by a path
// constraint read from a "path" slot. The constraint uses fixed spacing, tangent rotation and full
// mixes.
struct PathRig
{
    SkeletonBuilder builder;
    spPathConstraintData* constraint;
    spSkin* skin;

    explicit PathRig(spPathAttachment* path, float length = 10)
    {
        spBoneData* root = builder.bone("root");
        spBoneData* a = builder.bone("a", root, 0, 0, 0, length);
        spBoneData* b = builder.bone("b", root, 0, 0, 0, length);
        spBoneData* c = builder.bone("c", root, 0, 0, 0, length);
        spSlotData* slot = builder.slot("path", root, "path");
        skin = builder.skin("default");
        // Slot index 0 is the "path" slot, the only slot this rig creates.
        spSkin_addAttachment(skin, 0, "path", &path->super.super);
        constraint = builder.path("follow", 0, {a, b, c}, slot);
        constraint->spacingMode = SP_SPACING_MODE_FIXED;
        constraint->rotateMode = SP_ROTATE_MODE_TANGENT;
        constraint->rotateMix = 1;
        constraint->translateMix = 1;
    }
};

TEST(SkeletonPathConstraint, BonesLieAlongTheStraightPath)
{
    struct Case
    {
        const char* what;
        float position, spacing;
        spPositionMode positionMode;
        double expected[3];
    };
    // Fixed spacing places bone i at position + i·spacing. In percent mode 0.5 of the 100-long
    // path is 50, then 70 and 90. Positions outside 0..100 continue along the end segments'
    // straight direction.
    const Case cases[] = {
        {"inside", 5, 10, SP_POSITION_MODE_FIXED, {5, 15, 25}},
        {"before the start: along the first segment", -30, 10, SP_POSITION_MODE_FIXED, {-30, -20, -10}},
        {"past the end: along the last segment", 95, 10, SP_POSITION_MODE_FIXED, {95, 105, 115}},
        {"percent position", 0.5f, 20, SP_POSITION_MODE_PERCENT, {50, 70, 90}},
    };
    // On this evenly parameterised line, constant speed and plain curve parameter must give the
    // same positions.
    for (const int constantSpeed : {0, 1})
        for (const Case& c : cases)
        {
            spPathAttachment* path = straightPath();
            path->constantSpeed = constantSpeed;
            PathRig rig(path);
            rig.constraint->position = c.position;
            rig.constraint->spacing = c.spacing;
            rig.constraint->positionMode = c.positionMode;
            BuiltSkeleton skeleton(rig.builder);
            spSkeleton_updateWorldTransform(skeleton.skeleton);
            for (int i = 0; i < 3; ++i)
            {
                const spBone* bone = skeleton->bones[1 + i];
                const std::string what = std::string(c.what) + (constantSpeed ? ", constant speed" : "");
                EXPECT_NEAR(bone->worldX, c.expected[i], 1e-3) << what << " bone " << i;
                EXPECT_NEAR(bone->worldY, 0, 1e-4) << what << " bone " << i;
                EXPECT_NEAR(worldAngle(bone), 0, 1e-3) << what << " bone " << i;
                // The path moves the bones in world space, so their applied local values are
                // expected to be invalid afterwards.
                EXPECT_EQ(bone->appliedValid, 0) << "moved by the path: a later local constraint recomputes";
            }
        }
}

// The bones have length 0, so chain scale has no length to divide by. The check is that the world
// matrix stays finite and the X scale stays 1.
TEST(SkeletonPathConstraint, ChainScaleSkipsZeroLengthBones)
{
    PathRig rig(straightPath(), 0);
    rig.constraint->rotateMode = SP_ROTATE_MODE_CHAIN_SCALE;
    rig.constraint->spacingMode = SP_SPACING_MODE_LENGTH;
    rig.constraint->spacing = 5;
    BuiltSkeleton skeleton(rig.builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_TRUE(std::isfinite(skeleton->bones[i]->a));
        EXPECT_NEAR(spBone_getWorldScaleX(skeleton->bones[i]), 1, 1e-5);
    }
}

TEST(SkeletonPathConstraint, TangentAtTheVeryStartIsTakenJustAfterIt)
{
    // The start handle sits on the start point, so the direction at exactly 0 is undefined; just after
    // it the curve heads for the second handle at 45°.
    spPathAttachment* path = straightPath();
    path->super.vertices[4] = 0; // out handle of the first point = the point
    // The end's in-handle becomes (50, 50), so just after the start the curve heads up at 45°. The
    // 0.5° tolerance allows for sampling slightly past 0.
    path->super.vertices[6] = 50;
    path->super.vertices[7] = 50;
    PathRig rig(path);
    BuiltSkeleton skeleton(rig.builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    EXPECT_NEAR(worldAngle(skeleton->bones[1]), 45, 0.5);
}

TEST(SkeletonPathConstraint, PathTooShortDoesNothing)
{
    spPathAttachment* path = straightPath();
    // Six floats hold only the start point with its two handles, so there is no segment to follow,
    // and the bones are expected to stay at the origin.
    path->super.worldVerticesLength = 6; // one point: no curve
    PathRig rig(path);
    rig.constraint->position = 50;
    BuiltSkeleton skeleton(rig.builder);
    spSkeleton_updateWorldTransform(skeleton.skeleton);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(skeleton->bones[i]->worldX, 0);
}

} // namespace
