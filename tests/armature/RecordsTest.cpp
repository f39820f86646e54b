/*
 * Exercises the armature record types and helpers one at a time: BaseData subtraction and colour
 * packing, FrameData copying, movement lookup in AnimationData, texture names derived from display
 * names, index getters past their ends, TransformHelp conversions between node fields and
 * matrices, and how SpriteFrameCacheHelper holds the sprite frames of a property list. Each case
 * builds fresh objects with default fields, so expected values are read as differences from those
 * defaults. Tests that make records through create() end by clearing the current pool.
 */
#include <cmath>

#include "ArmatureTestSupport.h"
#include "core/math/AffineTransform.h"
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "scene/SpriteFrameCache.h"

using namespace armature_test;
using namespace tessera;

namespace {

TEST(BaseData, SubtractWrapsSkewsOnceWithLimit)
{
    // With limit on, a skew difference beyond pi is moved one whole turn toward zero, and only
    // once: 3.5 - 2π = -2.7831855, and 10 - 2π = 3.7168145, which stays above pi. Values within
    // [-pi, pi] such as 3.0 and -3.1415 pass unchanged. With limit off, 3.5 is kept.
    struct Case
    {
        float to;
        bool limit;
        float expected;
    } cases[] = {{3.5f, true, -2.7831855f}, {-3.5f, true, 2.7831855f}, {10.0f, true, 3.7168145f},
                 {3.5f, false, 3.5f},       {3.0f, true, 3.0f},        {-3.1415f, true, -3.1415f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        BaseData from, to, delta;
        to.skewX = c.to;
        to.skewY = c.to;
        // from keeps its default zero skews, so the delta is the target's skew after the wrap.
        delta.subtract(&from, &to, c.limit);
        EXPECT_FLOAT_EQ(c.expected, delta.skewX);
        EXPECT_FLOAT_EQ(c.expected, delta.skewY);
    }
}

TEST(BaseData, SubtractColoursAndTweenRotate)
{
    BaseData from, to, delta;
    from.x = 1;
    to.x = 4;
    to.scaleX = 3;
    to.useColorInfo = true;
    to.a = 100;
    to.r = 0;
    // The delta is to minus from, field by field: x gives 4 - 1 = 3 and scaleX gives 3 - 1 = 2
    // from the default scale of 1. The channels start from 255, so a gives 100 - 255 = -155, r
    // gives -255 and the untouched g gives 0.
    delta.subtract(&from, &to, true);
    EXPECT_FLOAT_EQ(3.0f, delta.x);
    EXPECT_FLOAT_EQ(2.0f, delta.scaleX);
    EXPECT_TRUE(delta.useColorInfo);
    EXPECT_EQ(-155, delta.a);
    EXPECT_EQ(-255, delta.r);
    EXPECT_EQ(0, delta.g);

    BaseData plainFrom, plainTo, plainDelta;
    plainTo.a = 7;
    // Neither side sets useColorInfo, so the channels are not subtracted and the delta's alpha
    // stays 0.
    plainDelta.subtract(&plainFrom, &plainTo, false);
    EXPECT_FALSE(plainDelta.useColorInfo);
    EXPECT_EQ(0, plainDelta.a);

    // A whole turn is added after the wrap: 3.5 wraps to -2.78 first.
    BaseData turnTo, turnDelta;
    turnTo.skewX = 3.5f;
    turnTo.skewY = 3.5f;
    turnTo.tweenRotate = 1;
    turnDelta.subtract(&plainFrom, &turnTo, true);
    // tweenRotate 1 adds one turn to skewX and takes one from skewY, both after the wrap.
    EXPECT_NEAR(-2.7831855 + 2 * M_PI, turnDelta.skewX, 1e-5);
    EXPECT_NEAR(-2.7831855 - 2 * M_PI, turnDelta.skewY, 1e-5);
}

TEST(BaseData, GetColorKeepsTheLowByte)
{
    BaseData data;
    // Each channel keeps only its low byte: 300 becomes 44, -1 becomes 255 and 256 becomes 0.
    data.a = 300;
    data.r = -1;
    data.g = 256;
    data.b = 255;
    const Color4B color = data.getColor();
    EXPECT_EQ(255, color.r);
    EXPECT_EQ(0, color.g);
    EXPECT_EQ(255, color.b);
    EXPECT_EQ(44, color.a);
    // setColor stores the four channels back into the integer fields as given.
    data.setColor(Color4B(1, 2, 3, 4));
    EXPECT_EQ(4, data.a);
    EXPECT_EQ(1, data.r);
}

TEST(FrameData, CopyOwnsItsEasingParameters)
{
    FrameData source;
    source.easingParamCount = 3;
    source.easingParams = new float[3]{0.1f, 0.2f, 0.3f};
    source.frameIndex = 9;
    source.eventName = "hit";
    source.duration = 4;
    source.tweenEasing = -1;
    source.blendFunc = BlendFunc::ADDITIVE;
    source.isTween = false;
    source.x = 5;

    // The target's own frameIndex and eventName are set so the test can see that copy() leaves
    // them alone.
    FrameData copy;
    copy.frameIndex = 2;
    copy.eventName = "mine";
    // copy() gives the target its own array of easing parameters with the same values. It also
    // takes duration, tweenEasing, blendFunc, isTween and the base fields.
    copy.copy(&source);
    ASSERT_EQ(3, copy.easingParamCount);
    ASSERT_NE(source.easingParams, copy.easingParams);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(source.easingParams[i], copy.easingParams[i]);
    EXPECT_EQ(2, copy.frameIndex);
    EXPECT_EQ("mine", copy.eventName);
    EXPECT_EQ(4, copy.duration);
    EXPECT_EQ(-1, copy.tweenEasing);
    EXPECT_EQ(BlendFunc::ADDITIVE, copy.blendFunc);
    EXPECT_FALSE(copy.isTween);
    EXPECT_FLOAT_EQ(5.0f, copy.x);

    // A negative count allocates and copies nothing.
    FrameData negative;
    negative.easingParamCount = -4;
    FrameData target;
    target.copy(&negative);
    EXPECT_EQ(nullptr, target.easingParams);
    EXPECT_EQ(0, target.easingParamCount);

    // From a plain BaseData only the base fields are taken.
    BaseData base;
    base.y = 3;
    copy.copy(&base);
    EXPECT_FLOAT_EQ(3.0f, copy.y);
    // The easing count of 3 from the earlier copy survives, since a BaseData source carries none.
    EXPECT_EQ(3, copy.easingParamCount);
}

TEST(AnimationData, AddMovementTwice)
{
    AnimationData* animation = AnimationData::create();
    MovementData* first = MovementData::create();
    MovementData* second = MovementData::create();
    first->name = second->name = "walk";
    // A second movement under the same name replaces the first in the lookup, so the count stays 1
    // and getMovement returns the second. movementNames, though, grows on every call and lists the
    // name twice.
    animation->addMovement(first);
    animation->addMovement(second);
    EXPECT_EQ(1, animation->getMovementCount());
    EXPECT_EQ(second, animation->getMovement("walk"));
    EXPECT_EQ((std::vector<std::string>{"walk", "walk"}), animation->movementNames);
    // An unknown name gives null.
    EXPECT_EQ(nullptr, animation->getMovement("run"));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(DisplayData, ChangeDisplayToTexture)
{
    struct Case
    {
        const char* name;
        const char* expected;
    } cases[] = {{"arm.png", "arm"}, {"arm", "arm"}, {"a.b.png", "a.b"}, {"", ""}, {".png", ""}};
    // Only the final extension is dropped: "a.b.png" keeps "a.b", a name with no dot comes back
    // whole and ".png" leaves an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DisplayData::changeDisplayToTexture(c.name)) << c.name;
}

TEST(Records, IndexGettersOutsideGiveNull)
{
    // With one display added, index 0 is the only valid one: 1 and -1 both give null. Index 0 on a
    // movement bone or texture with nothing added also gives null.
    BoneData* bone = BoneData::create();
    bone->addDisplayData(SpriteDisplayData::create());
    EXPECT_NE(nullptr, bone->getDisplayData(0));
    EXPECT_EQ(nullptr, bone->getDisplayData(1));
    EXPECT_EQ(nullptr, bone->getDisplayData(-1));
    EXPECT_EQ(CS_DISPLAY_SPRITE, bone->getDisplayData(0)->displayType);
    EXPECT_EQ(nullptr, MovementBoneData::create()->getFrameData(0));
    EXPECT_EQ(nullptr, TextureData::create()->getContourData(0));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(TransformHelp, MatrixRoundTrip)
{
    BaseData node;
    node.skewX = 0.3f;
    node.skewY = 0.3f;
    node.scaleX = 2;
    node.scaleY = 1;
    node.x = 5;
    node.y = 7;
    AffineTransform affine;
    // The same node goes into both an AffineTransform and a Mat4, and each is read back through
    // matrixToNode. Skews of 0.3 and scales of 2 and 1 must come back within 1e-5, and the
    // translation exactly.
    TransformHelp::nodeToMatrix(node, affine);
    Mat4 matrix;
    TransformHelp::nodeToMatrix(node, matrix);
    for (int form = 0; form < 2; ++form)
    {
        BaseData back;
        if (form == 0)
            TransformHelp::matrixToNode(affine, back);
        else
            TransformHelp::matrixToNode(matrix, back);
        EXPECT_NEAR(0.3f, back.skewX, 1e-5);
        EXPECT_NEAR(0.3f, back.skewY, 1e-5);
        EXPECT_NEAR(2.0f, back.scaleX, 1e-5);
        EXPECT_NEAR(1.0f, back.scaleY, 1e-5);
        EXPECT_FLOAT_EQ(5.0f, back.x);
        EXPECT_FLOAT_EQ(7.0f, back.y);
    }
}

TEST(TransformHelp, TransformFromParent)
{
    // A parent moved by (10, 0) and turned a quarter: a child at (10, 5) unturned sits at (5, 0)
    // in the parent's frame, turned back by the quarter.
    BaseData parent;
    parent.x = 10;
    parent.skewX = static_cast<float>(-M_PI / 2);
    parent.skewY = static_cast<float>(M_PI / 2);
    BaseData child;
    child.x = 10;
    child.y = 5;
    TransformHelp::transformFromParent(child, parent);
    EXPECT_NEAR(5.0f, child.x, 1e-5);
    EXPECT_NEAR(0.0f, child.y, 1e-5);
    // Moving into the parent's frame subtracts the parent's skews, so the child's become their
    // negatives, while its scale stays 1.
    EXPECT_NEAR(-M_PI / 2, child.skewY, 1e-5);
    EXPECT_NEAR(M_PI / 2, child.skewX, 1e-5);
    EXPECT_NEAR(1.0f, child.scaleX, 1e-5);

    BaseData sum;
    // nodeSub with the same parent undoes nodeConcat, leaving the default scale of 1 and position
    // of 0.
    TransformHelp::nodeConcat(sum, parent);
    TransformHelp::nodeSub(sum, parent);
    EXPECT_FLOAT_EQ(1.0f, sum.scaleX);
    EXPECT_FLOAT_EQ(0.0f, sum.x);
}

TEST_F(ArmatureDataTest, SheetKeeperHoldsFramesWhileDataNeedsThem)
{
    const std::string plist = fixture("hero.plist");
    SpriteFrameCacheHelper* helper = SpriteFrameCacheHelper::getInstance();
    helper->addSpriteFrameFromFile(plist, fixture("hero.png"));
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("body.png");
    ASSERT_NE(nullptr, frame);
    // Clearing the pool drops the reference the frame got when it was created, so held counts only
    // the holds of the cache and the helper.
    PoolManager::getInstance()->getCurrentPool()->clear(); // the frame's creation reference
    const uint32_t held = frame->getReferenceCount();
    helper->retainSpriteFrames(plist); // held already: nothing more
    EXPECT_EQ(held, frame->getReferenceCount());
    // The test takes its own reference so the frame can still be read after the helper and the
    // cache let it go. Removing the file leaves only that reference, a count of 1.
    frame->retain();
    helper->removeSpriteFrameFromFile(plist);
    EXPECT_EQ(nullptr, SpriteFrameCache::getInstance()->getSpriteFrameByName("body.png"));
    EXPECT_EQ(1u, frame->getReferenceCount());
    frame->release();
    // Releasing a property list that was never retained changes nothing checked here.
    helper->releaseSpriteFrames("never-held.plist");

    // A property list without "frames" is recorded with nothing retained.
    tessera_test::TempDir dir;
    dir.write("empty.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>x</key><integer>1</integer>"
                             "</dict></plist>");
    // Retain and release still pair up on a list with no frames.
    helper->retainSpriteFrames(dir.file("empty.plist"));
    helper->releaseSpriteFrames(dir.file("empty.plist"));
    SpriteFrameCacheHelper::purge();
}

} // namespace
