/*
 * Drives MotionStreak nodes by hand, setting the head and calling update with chosen time steps,
 * then reads back the point count, per-point fade states, strip colours and texture coordinates.
 * These readings check when points are added, how they age and leave, and how tint and colour
 * reach them. The fixture fixes the frame rate before each test and shares one white 2 × 2
 * texture. Drawing tests render into the 64 × 48 offscreen target and read batch counts and
 * pixels, and creation checks capture the log to see refused fade times rejected with a message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "OffscreenTestSupport.h"
#include "core/Scheduler.h"
#include "scene/MotionStreak.h"
#include "scene/Scene.h"

using namespace tessera;
using namespace offscreen_test;

namespace {

struct MotionStreakTest : OffscreenTest
{
    // The point capacity is counted from this 60 frames a second, so it must be set before any
    // streak is created.
    void SetUp() override
    {
        OffscreenTest::SetUp();
        Director::getInstance()->setAnimationInterval(1.0f / 60);
        white = makeTexture(2, 2, [](int, int) { return kWhite; });
    }
    void TearDown() override
    {
        // makeTexture hands ownership to the caller, so the texture is released here before the
        // base class clears the autorelease pool.
        white->release();
        OffscreenTest::TearDown();
    }

    // The alpha byte of strip vertex 2i (both of the point's vertices hold the same).
    static int alphaOf(const MotionStreak* streak, unsigned int i) { return streak->getStripColors()[i * 8 + 3]; }

    // The one 2 × 2 white texture every streak in these tests draws with.
    Texture2D* white = nullptr;
};

} // namespace

TEST_F(MotionStreakTest, CreationAndRefusedFadeTimes)
{
    MotionStreak* streak = MotionStreak::create(0.5f, -1, 10, Color3B(255, 255, 255), white);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->getMaxPoints(), 32u) << "0.5 s at 60 frames a second, plus two";
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
    EXPECT_TRUE(streak->isFastMode());
    EXPECT_FALSE(streak->isStartingPositionInitialized());
    EXPECT_EQ(streak->getTexture(), white);
    EXPECT_EQ(streak->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(streak->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE(streak->isIgnoreAnchorPointForPosition());

    // The position setters move the head only; the node stays at its parent's origin.
    streak->setPosition(Vec2(10, 20));
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    EXPECT_EQ(streak->getPosition(), Vec2(10, 20));
    streak->setPositionX(11);
    streak->setPositionY(21);
    float x = 0;
    float y = 0;
    streak->getPosition(&x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 21);
    EXPECT_EQ(streak->getPositionX(), 11);
    EXPECT_EQ(streak->getPosition3D().y, 21);
    // Entries 12 and 13 of the node's transform stay 0 even though the head now sits at (11, 21).
    EXPECT_EQ(streak->getNodeToParentTransform().m[12], 0);
    EXPECT_EQ(streak->getNodeToParentTransform().m[13], 0);

    // Opacity belongs to the fade.
    streak->setOpacity(10);
    // The opacity set is dropped, so the getter still reports 0, and the flag for opacity
    // modifying RGB refuses to turn on.
    EXPECT_EQ(streak->getOpacity(), 0);
    streak->setOpacityModifyRGB(true);
    EXPECT_FALSE(streak->isOpacityModifyRGB());

    struct Case
    {
        float fade;
        const char* log;
    };
    // NaN and infinity are matched by the reason alone, while 1e9 is matched with the value as the
    // log prints it, 1e+09.
    const Case refused[] = {
        {0.0f, "MotionStreak::initWithFade : fade time 0 is not positive"},
        {-1.0f, "MotionStreak::initWithFade : fade time -1 is not positive"},
        {std::numeric_limits<float>::quiet_NaN(), "is not positive"},
        {1e9f, "MotionStreak::initWithFade : fade time 1e+09 needs too many points"},
        {std::numeric_limits<float>::infinity(), "needs too many points"},
    };
    for (const Case& c : refused)
    {
        // Starts non-null so that a create that never assigned, or returned something, fails the
        // null check.
        MotionStreak* made = streak;
        const std::string log = captureLog([&] { made = MotionStreak::create(c.fade, -1, 10, Color3B(), white); });
        EXPECT_EQ(made, nullptr) << c.fade;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.fade << ": " << log;
    }
}

TEST_F(MotionStreakTest, PointsAreAddedWhenTheHeadMovesFarEnough)
{
    MotionStreak* streak = MotionStreak::create(10, -1, 10, Color3B(255, 255, 255), white);
    ASSERT_NE(streak, nullptr);
    streak->update(0.01f);
    EXPECT_EQ(streak->getNumberOfPoints(), 0u) << "no head yet";

    // Minimum segment -1 with stroke 10: squared distances of at least 4, and 8 from the point before.
    struct Step
    {
        Vec2 head;
        unsigned int points;
    };
    // Tracing the rule: (3.9, 2) is 0.01 + 4 = 4.01 from (4, 0), enough, but 3.61 + 4 = 7.61 from
    // (2, 0), short of 8, so it adds nothing. (2, 1.5) already fails with 2.25 from (2, 0).
    const Step steps[] = {
        {Vec2(0, 0), 1},    {Vec2(0, 0), 1}, {Vec2(1, 0), 1},    {Vec2(1.9f, 0), 1}, {Vec2(2, 0), 2},
        {Vec2(2, 1.5f), 2}, {Vec2(4, 0), 3}, {Vec2(3.9f, 2), 3}, {Vec2(8, 0), 4},
    };
    for (const Step& step : steps)
    {
        streak->setPosition(step.head);
        streak->update(0.01f);
        EXPECT_EQ(streak->getNumberOfPoints(), step.points) << step.head.x << ", " << step.head.y;
    }
    // The fourth point is the last head, (8, 0); the refused heads left no trace in the vertices.
    EXPECT_EQ(streak->getPointVertices()[3], Vec2(8, 0));

    // A head that stays put gives one point, and one point draws nothing.
    MotionStreak* still = MotionStreak::create(10, -1, 10, Color3B(255, 255, 255), white);
    still->setPosition(5, 5);
    for (int i = 0; i < 5; ++i)
        still->update(0.01f);
    EXPECT_EQ(still->getNumberOfPoints(), 1u);
    // Clearing the stats first makes the zero batch count belong to this single frame.
    renderer()->clearDrawStats();
    frame(still);
    EXPECT_EQ(renderer()->getDrawnBatches(), 0u);

    streak->reset();
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
}

TEST_F(MotionStreakTest, PointsFadeOutOverTheFadeTime)
{
    // Fade 0.5 s and steps of 0.125 s: each step takes a quarter of a point's life.
    MotionStreak* streak = MotionStreak::create(0.5f, 1, 4, Color3B(255, 255, 255), white);
    ASSERT_NE(streak, nullptr);
    // Each step moves the head 10 units, so every update adds a point. From step 4 on, the oldest
    // point has lived 4 × 0.125 = 0.5 s and leaves as the new one arrives, holding the count at 4.
    const unsigned int counts[] = {1, 2, 3, 4, 4, 4};
    for (int step = 0; step < 6; ++step)
    {
        streak->setPosition(static_cast<float>(10 * step), 0);
        streak->update(0.125f);
        EXPECT_EQ(streak->getNumberOfPoints(), counts[step]) << "step " << step;
    }
    // The oldest point left was added at step 2; alphas fall linearly from 255.
    EXPECT_EQ(streak->getPointVertices()[0], Vec2(20, 0));
    const float states[] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The alpha is the state times 255 with the fraction dropped: 0.25 × 255 = 63.75 gives 63.
    const int alphas[] = {63, 127, 191, 255};
    for (unsigned int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(streak->getPointState(i), states[i]) << i;
        EXPECT_EQ(alphaOf(streak, i), alphas[i]) << i;
        EXPECT_EQ(streak->getStripColors()[i * 8 + 7], alphas[i]) << i << ": both strip vertices";
    }
    // Texture coordinates run along the strip by the count.
    EXPECT_FLOAT_EQ(streak->getStripTexCoords()[2 * 2].v, 0.5f);
    // Index 2 * 2 + 1 is the second vertex of point 2, on the strip's far edge at u = 1. The line
    // above reads point 2 of 4 at v = 2 / 4.
    EXPECT_FLOAT_EQ(streak->getStripTexCoords()[2 * 2 + 1].u, 1.0f);

    // Without new points they fade out one by one; once none is left, the
    // head that stayed put starts a new one.
    const unsigned int left[] = {3, 2, 1};
    for (unsigned int count : left)
    {
        streak->update(0.125f);
        EXPECT_EQ(streak->getNumberOfPoints(), count);
    }
    // The survivor is the step-5 point at state 0.25. The next 0.125 s ends it, and the head still
    // at (50, 0) begins a fresh point at full state.
    EXPECT_FLOAT_EQ(streak->getPointState(0), 0.25f);
    streak->update(0.125f);
    ASSERT_EQ(streak->getNumberOfPoints(), 1u);
    EXPECT_FLOAT_EQ(streak->getPointState(0), 1.0f);
}

TEST_F(MotionStreakTest, CapacityAndScheduledUpdates)
{
    MotionStreak* streak = MotionStreak::create(0.5f, 1, 4, Color3B(255, 255, 255), white);
    // 50 steps of 0.001 s total 0.05 s, far short of the 0.5 s fade, so no point leaves and only
    // the 32-point capacity stops the growth.
    for (int step = 0; step < 50; ++step)
    {
        streak->setPosition(static_cast<float>(10 * step), 0);
        streak->update(0.001f);
    }
    EXPECT_EQ(streak->getNumberOfPoints(), 32u) << "the streak stops growing when full";

    // On stage, the scheduler updates it every frame.
    Scene* scene = Scene::create();
    MotionStreak* running = MotionStreak::create(0.5f, 1, 4, Color3B(255, 255, 255), white);
    scene->addChild(running);
    // After onEnter, ticking the scheduler alone adds points; no direct update call is made on
    // this streak.
    scene->onEnter();
    running->setPosition(0, 0);
    Director::getInstance()->getScheduler()->update(0.01f);
    running->setPosition(10, 0);
    Director::getInstance()->getScheduler()->update(0.01f);
    EXPECT_EQ(running->getNumberOfPoints(), 2u);
    // The scene leaves the stage, exit then cleanup, before the fixture tears down.
    scene->onExit();
    scene->cleanup();
}

TEST_F(MotionStreakTest, TintKeepsTheFadeAndNewPointsTakeTheColour)
{
    MotionStreak* streak = MotionStreak::create(0.5f, 1, 4, Color3B(0, 255, 0), white);
    for (int step = 0; step < 3; ++step)
    {
        streak->setPosition(static_cast<float>(10 * step), 0);
        streak->update(0.125f);
    }
    // The pointer is taken once and read again after later updates, so these checks rely on the
    // colour buffer staying in place.
    const unsigned char* colours = streak->getStripColors();
    EXPECT_EQ(colours[1], 255) << "green from the start";

    streak->tintWithColor(Color3B(255, 0, 0));
    EXPECT_EQ(streak->getColor(), Color3B(255, 0, 0));
    // Strip colours hold 4 bytes per vertex and 2 vertices per point, so byte i * 4 is the red of
    // vertex i; every vertex turns red and loses its green.
    for (unsigned int i = 0; i < 2 * streak->getNumberOfPoints(); ++i)
    {
        EXPECT_EQ(colours[i * 4], 255) << i;
        EXPECT_EQ(colours[i * 4 + 1], 0) << i;
    }
    // After three steps of 0.125 s the oldest point is at state 0.5, and 0.5 × 255 = 127.5 drops
    // to 127.
    EXPECT_EQ(alphaOf(streak, 0), 127) << "the fade stays";

    // setColor alone: new points only.
    streak->setColor(Color3B(0, 0, 255));
    streak->setPosition(30, 0);
    streak->update(0.125f);
    const unsigned int last = streak->getNumberOfPoints() - 1;
    // The newest point's first vertex starts at byte last * 8; bytes 2 and 0 of it are its blue
    // and red.
    EXPECT_EQ(colours[last * 8 + 2], 255);
    EXPECT_EQ(colours[last * 8 + 0], 0);
    EXPECT_EQ(colours[0], 255) << "older points keep the tint";
}

TEST_F(MotionStreakTest, DrawsAStripAlongThePoints)
{
    MotionStreak* streak = MotionStreak::create(10, 1, 6, Color3B(255, 255, 255), white);
    // Heads at x = 8, 16, ... 56 make seven points 8 apart, well past a minimum segment of 1, and
    // 0.001 s steps let none fade away.
    for (int x = 8; x <= 56; x += 8)
    {
        streak->setPosition(static_cast<float>(x), 24);
        streak->update(0.001f);
    }
    ASSERT_EQ(streak->getNumberOfPoints(), 7u);
    renderer()->clearDrawStats();
    frame(streak);
    EXPECT_EQ(renderer()->getDrawnBatches(), 1u);
    // Two vertices per point: 7 × 2 = 14, all in one batch.
    EXPECT_EQ(renderer()->getDrawnVertices(), 14u);
    EXPECT_GT(pixel(32, 24)[0], 240) << "on the strip";
    // A stroke of 6 reaches 3 pixels either side of y = 24, so 26 is inside and 30 outside.
    EXPECT_GT(pixel(32, 26)[0], 240) << "within half the stroke";
    EXPECT_EQ(pixel(32, 30), kBlack) << "beyond the stroke";
    EXPECT_EQ(pixel(4, 24), kBlack) << "before the first point";
    EXPECT_EQ(pixel(60, 24), kBlack) << "after the last point";
}

TEST_F(MotionStreakTest, TextureFromAFile)
{
    Image* image = new Image();
    // Four white RGBA pixels: 2 × 2 × 4 = 16 bytes.
    const unsigned char bytes[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(image->initWithRawData(bytes, 16, 2, 2, 8));
    // Saved in the folder SetUp made the bundle path, so the bare file name given to create below
    // is found there.
    ASSERT_TRUE(image->saveToFile(bundle.file("streak.png"), false));
    image->release();

    MotionStreak* streak = MotionStreak::create(1, -1, 4, Color3B(255, 255, 255), "streak.png");
    ASSERT_NE(streak, nullptr);
    ASSERT_NE(streak->getTexture(), nullptr);
    EXPECT_EQ(streak->getTexture()->getPixelsWide(), 2);
}
