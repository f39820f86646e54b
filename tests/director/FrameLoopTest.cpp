#include "DirectorFixture.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/Log.h"
#include "platform/GLHeaders.h"
#include "effects/ActionManager.h"
#include "effects/ActionTransform.h"
#include "scene/Node.h"

using namespace director_test;

namespace {

const char* const kBeforeUpdate = "director_before_update";
const char* const kAfterUpdate = "director_after_update";
const char* const kBeforeDraw = "director_before_draw";
const char* const kAfterDraw = "director_after_draw";

} // namespace

TEST_F(DirectorTest, FirstFrameAfterStartResumeOrRequestHasDeltaZero)
{
    std::vector<float> dts;
    recordUpdates(&dts);
    struct Case
    {
        const char* what;
        void (*begin)(Director*);
    };
    const Case cases[] = {
        {"startAnimation", [](Director* d) { d->startAnimation(); }},
        {"setNextDeltaTimeZero", [](Director* d) { d->setNextDeltaTimeZero(true); }},
        {"resume",
         [](Director* d) {
             d->pause();
             d->resume();
         }},
        {"runWithScene", [](Director* d) { d->runWithScene(Scene::create()); }},
    };
    for (const Case& c : cases)
    {
        tick(2, 0.02);
        dts.clear();
        c.begin(director);
        // The display link supplies 1/30 s every tick; the first is ignored.
        tick(3, 1.0 / 30);
        ASSERT_EQ(dts.size(), 3u) << c.what;
        EXPECT_EQ(dts[0], 0.0f) << c.what;
        EXPECT_NEAR(dts[1], 1.0f / 30, 1e-5) << c.what;
        EXPECT_NEAR(dts[2], 1.0f / 30, 1e-5) << c.what;
        EXPECT_FALSE(director->isNextDeltaTimeZero()) << c.what;
    }
}

TEST_F(DirectorTest, NegativeCallerTimeIsClampedToZero)
{
    std::vector<float> dts;
    recordUpdates(&dts);
    tick();
    dts.clear();
    director->mainLoop(-0.5f);
    ASSERT_EQ(dts.size(), 1u);
    EXPECT_EQ(dts[0], 0.0f);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, IdleSceneIsDrawnOnFourOfEverySixtyThreeTicks)
{
    director->runWithScene(Scene::create());
    settleIdle();
    // Three ordinary idle frames, 59 skipped, one forced refresh; again.
    const std::string cycle = "111" + std::string(59, '0') + "1";
    EXPECT_EQ(drawPattern(126), cycle + cycle);

    settleIdle();
    tick(3);
    EXPECT_FALSE(director->isInDrawSkipping());
    tick();
    EXPECT_TRUE(director->isInDrawSkipping()) << "skipping from the fourth idle frame";
}

TEST_F(DirectorTest, MarkedChangesAreDrawnEveryFrame)
{
    director->runWithScene(Scene::create());
    settleIdle();
    tick(10);
    ASSERT_TRUE(director->isInDrawSkipping());

    // A change marked during a skipped stretch draws the very next frame.
    director->setDirtyDraw();
    EXPECT_EQ(drawPattern(1), "1");
    EXPECT_FALSE(director->isInDrawSkipping());

    // A change marked by an update on every frame keeps every frame drawn.
    Node* node = Node::create();
    node->retain();
    director->getScheduler()->schedulePerFrame([node](float) { node->setVisible(!node->isVisible()); }, this, 0, false);
    EXPECT_EQ(drawPattern(100), std::string(100, '1'));
    director->getScheduler()->unscheduleUpdate(this);
    node->release();
}

TEST_F(DirectorTest, NodeChangesWakeAnIdleSceneAndRestatedValuesDoNot)
{
    Scene* scene = Scene::create();
    Node* node = Node::create();
    scene->addChild(node);
    director->runWithScene(scene);
    struct Case
    {
        const char* what;
        void (*change)(Node*);
    };
    const Case cases[] = {
        {"setPosition", [](Node* n) { n->setPosition(n->getPositionX() + 5, 5); }},
        {"setPositionZ", [](Node* n) { n->setPositionZ(n->getPositionZ() + 1); }},
        {"setRotation", [](Node* n) { n->setRotation(n->getRotation() + 10); }},
        {"setRotationSkewX", [](Node* n) { n->setRotationSkewX(n->getRotationSkewX() + 10); }},
        {"setScale", [](Node* n) { n->setScale(n->getScaleX() * 2); }},
        {"setScaleY", [](Node* n) { n->setScaleY(n->getScaleY() * 2); }},
        {"setSkewX", [](Node* n) { n->setSkewX(n->getSkewX() + 5); }},
        {"setContentSize", [](Node* n) { n->setContentSize(Size(n->getContentSize().width + 1, 4)); }},
        {"setAnchorPoint", [](Node* n) { n->setAnchorPoint(Vec2(n->getAnchorPoint().x + 0.25f, 0)); }},
        {"setLocalZOrder", [](Node* n) { n->setLocalZOrder(n->getLocalZOrder() + 1); }},
        {"setGlobalZOrder", [](Node* n) { n->setGlobalZOrder(n->getGlobalZOrder() + 1); }},
        {"setVisible", [](Node* n) { n->setVisible(!n->isVisible()); }},
    };
    for (const Case& c : cases)
    {
        settleIdle();
        tick(10);
        ASSERT_TRUE(director->isInDrawSkipping()) << c.what;
        c.change(node);
        EXPECT_EQ(drawPattern(1), "1") << c.what << " on an idle scene draws the next frame";
    }

    // Values set again as they are change nothing drawn.
    settleIdle();
    tick(10);
    ASSERT_TRUE(director->isInDrawSkipping());
    node->setPosition(node->getPosition());
    node->setRotationSkewX(node->getRotationSkewX());
    node->setRotationSkewY(node->getRotationSkewY());
    node->setScale(node->getScaleX(), node->getScaleY());
    node->setSkewX(node->getSkewX());
    node->setContentSize(node->getContentSize());
    node->setAnchorPoint(node->getAnchorPoint());
    node->setLocalZOrder(node->getLocalZOrder());
    node->setVisible(node->isVisible());
    EXPECT_EQ(drawPattern(5), "00000");
}

TEST_F(DirectorTest, AnActionStartedOnAnIdleSceneIsDrawnFromItsFirstStep)
{
    Scene* scene = Scene::create();
    Node* node = Node::create();
    scene->addChild(node);
    director->runWithScene(scene);
    settleIdle();
    tick(200);
    ASSERT_TRUE(director->isInDrawSkipping());
    node->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    EXPECT_EQ(drawPattern(5), "11111") << "every step of the move is drawn";
    EXPECT_GT(node->getPositionX(), 30.0f);
}

TEST_F(DirectorTest, IdleSkippingSwitchedOffDrawsEveryFrame)
{
    director->runWithScene(Scene::create());
    settleIdle();
    director->setDirtyDrawEnable(false);
    EXPECT_EQ(drawPattern(100), std::string(100, '1'));
    EXPECT_FALSE(director->isInDrawSkipping());
}

TEST_F(DirectorTest, SkippedFramesRunTheSchedulerButNoDrawEvents)
{
    director->runWithScene(Scene::create());
    settleIdle();
    tick(4);
    ASSERT_TRUE(director->isInDrawSkipping());

    std::vector<std::string> events;
    std::vector<float> dts;
    recordEvents(&events);
    recordUpdates(&dts);
    const unsigned frames = director->getTotalFrames();
    const unsigned actionTicks = director->getActionManager()->getUpdateCount();
    ASSERT_EQ(drawPattern(5), "00000");

    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(dts.size(), 5u);
    EXPECT_EQ(director->getActionManager()->getUpdateCount(), actionTicks + 5) << "actions advance on skipped frames";
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i)
    {
        expected.push_back(kBeforeUpdate);
        expected.push_back(kAfterUpdate);
    }
    EXPECT_EQ(events, expected);
}

TEST_F(DirectorTest, StatisticsDisplayDoesNotKeepTheGameAwake)
{
    director->runWithScene(Scene::create());
    director->setDisplayStats(true);
    settleIdle();
    const std::string cycle = "111" + std::string(59, '0') + "1";
    EXPECT_EQ(drawPattern(63), cycle);
    director->setDisplayStats(false);
}

TEST_F(DirectorTest, EventsOfADrawnFrameComeInOrder)
{
    std::vector<std::string> journal;
    std::vector<std::string> events;
    recordEvents(&events);
    // The scene's own entering goes into the same list, between the two
    // scene-switch events.
    director->runWithScene(JournalScene::create("A", &events));
    tick();
    const std::vector<std::string> expected = {kBeforeUpdate,
                                               kAfterUpdate,
                                               kBeforeDraw,
                                               "director_before_set_next_scene",
                                               "A.enter",
                                               "A.enterDone",
                                               "director_after_set_next_scene",
                                               "director_after_visit",
                                               kAfterDraw};
    EXPECT_EQ(events, expected);

    // Without a scene switch, and with no scene at all.
    events.clear();
    director->setDirtyDraw();
    tick();
    EXPECT_EQ(events,
              std::vector<std::string>({kBeforeUpdate, kAfterUpdate, kBeforeDraw, "director_after_visit", kAfterDraw}));
    director->popToSceneStackLevel(0);
    events.clear();
    director->setDirtyDraw();
    tick();
    EXPECT_EQ(events, std::vector<std::string>({kBeforeUpdate, kAfterUpdate, kBeforeDraw, kAfterDraw}));
}

TEST_F(DirectorTest, PauseTicksAtFourHertzWithoutTheScheduler)
{
    std::vector<std::string> calls;
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&calls));
    std::vector<float> dts;
    recordUpdates(&dts);
    std::vector<std::string> events;
    recordEvents(&events);
    director->runWithScene(Scene::create());
    tick();

    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    // The display link is rebuilt at 15 refreshes of 1/60 s.
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->interval(), 15);
    ASSERT_NE(DisplayLink::scheduled(), nullptr);
    EXPECT_EQ(DisplayLink::scheduled()->getFrameInterval(), 15);
    director->pause();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f) << "a second pause changes nothing";

    dts.clear();
    calls.clear();
    events.clear();
    tick(6, 0.25);
    EXPECT_TRUE(dts.empty()) << "the scheduler does not run while paused";
    EXPECT_EQ(calls, std::vector<std::string>(6, "onPausedUpdate"));
    EXPECT_EQ(std::count(events.begin(), events.end(), kBeforeUpdate), 0);

    // An idle paused game draws 4 of every 8 ticks.
    settleIdle(0.25);
    EXPECT_EQ(drawPattern(16, 0.25), "1110000111100001");

    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    EXPECT_EQ(DisplayLink::scheduled()->getFrameInterval(), 1);
    dts.clear();
    tick(2);
    ASSERT_EQ(dts.size(), 2u);
    EXPECT_EQ(dts[0], 0.0f);
    EXPECT_NEAR(dts[1], 1.0f / 60, 1e-5);
}

TEST_F(DirectorTest, StoppedAnimationRunsNoFrameAndKeepsThePool)
{
    std::vector<float> dts;
    recordUpdates(&dts);
    director->stopAnimation();
    EXPECT_FALSE(director->isValid());
    Ref* object = Node::create();
    object->retain();
    tick(3);
    EXPECT_TRUE(dts.empty());
    EXPECT_EQ(object->getReferenceCount(), 2u) << "no pool clear while stopped";
    director->startAnimation();
    tick();
    EXPECT_EQ(dts.size(), 1u);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

TEST_F(DirectorTest, AnimationIntervalSetsTheTargetRateAndTheLink)
{
    struct Case
    {
        float interval;
        int refreshes;
    };
    for (const Case& c : {Case{1.0f / 30, 2}, Case{1.0f / 60, 1}, Case{0.25f, 15}})
    {
        director->setAnimationInterval(c.interval);
        EXPECT_FLOAT_EQ(director->getAnimationInterval(), c.interval);
        // The skeleton interval follows, read back less the single-precision epsilon.
        EXPECT_FLOAT_EQ(director->getSkeletonInterval(), c.interval - 1.1920929e-7f);
        ASSERT_NE(DisplayLink::scheduled(), nullptr);
        EXPECT_EQ(DisplayLink::scheduled()->getFrameInterval(), c.refreshes) << c.interval;
    }
    // While stopped only the fields change.
    director->stopAnimation();
    DisplayLink* link = DisplayLink::scheduled();
    director->setAnimationInterval(1.0f / 30);
    EXPECT_EQ(DisplayLink::scheduled(), link);
    EXPECT_EQ(link->getFrameInterval(), 15);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
}

TEST_F(DirectorTest, IntervalsTheLinkCannotCountAreRefused)
{
    director->setAnimationInterval(1.0f / 30);
    DisplayLink* link = DisplayLink::scheduled();
    ASSERT_NE(link, nullptr);
    const float inf = std::numeric_limits<float>::infinity();
    for (float interval : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2147483648.0f, 1e30f, -1.0f})
    {
        testing::internal::CaptureStdout();
        director->setAnimationInterval(interval);
        CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("tessera: Director: setAnimationInterval: "), std::string::npos) << interval;
        EXPECT_NE(printed.find("tessera: CCDirectorCaller: setAnimationInterval: "), std::string::npos) << interval;
        EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30) << interval;
        EXPECT_EQ(DisplayLink::scheduled(), link) << "the running link is kept";
        EXPECT_EQ(link->getFrameInterval(), 2) << interval;
    }
}

TEST_F(DirectorTest, SkeletonThreadEventOnlyWhenSwitchedFromOnToOff)
{
    std::vector<std::string> events;
    recordEvents(&events);
    struct Case
    {
        bool from;
        bool to;
        size_t dispatched;
    };
    for (const Case& c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, true, 0}, Case{true, false, 1}})
    {
        director->setSkeletonThreadDrawEnabled(c.from);
        events.clear();
        director->setSkeletonThreadDrawEnabled(c.to);
        EXPECT_EQ(events.size(), c.dispatched) << c.from << " -> " << c.to;
        EXPECT_EQ(director->isSkeletonThreadDrawEnabled(), c.to);
    }
    EXPECT_EQ(events, std::vector<std::string>({"director_skeleton_thread_disabled"}));
}

TEST_F(DirectorTest, StatsAreSixLinesAndNeedNoLabels)
{
    director->runWithScene(Scene::create());
    tick();
    const std::string stats = director->getStats();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = stats.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(stats.substr(start, nl - start));
    ASSERT_EQ(lines.size(), 6u) << stats;
    EXPECT_EQ(start, stats.size()) << "ends with a newline";

    char expected[64];
    std::snprintf(expected, sizeof(expected), "%.3f", director->getSecondsPerFrame());
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(lines[1].rfind("GL calls:", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("GL verts:", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("Textures:", 0), 0u) << lines[3];
    EXPECT_EQ(lines[3].substr(lines[3].size() - 3), " MB");
    std::snprintf(expected, sizeof(expected), "AttNodes:%6d", Node::getAttachedNodeCount());
    EXPECT_EQ(lines[4], expected);
    EXPECT_GE(Node::getAttachedNodeCount(), 2) << "the scene and its camera are on stage";
    EXPECT_EQ(lines[5].rfind("QWAllocs:", 0), 0u) << lines[5];
}

TEST(DirectorFresh, StatsOfAFreshDirectorStartWithOneSecondPerFrame)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string stats = Director::getInstance()->getStats();
            std::fprintf(stderr, "[%s]", stats.substr(0, stats.find('\n')).c_str());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^\\[1\\.000\\]$");
}

TEST_F(DirectorTest, SecondsPerFrameIsSmoothedWhileStatisticsShow)
{
    director->setDirtyDrawEnable(false);
    director->setDisplayStats(true);
    tick(200, 0.05);
    EXPECT_NEAR(director->getSecondsPerFrame(), 0.05f, 1e-3);
    const float smoothed = director->getSecondsPerFrame();
    director->setDisplayStats(false);
    tick(5, 0.2);
    EXPECT_EQ(director->getSecondsPerFrame(), smoothed) << "kept only while statistics show";
}

TEST_F(DirectorTest, MemoryWarningPurgesAndCallsTheScript)
{
    std::vector<std::string> calls;
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&calls));
    ::testing::internal::CaptureStdout();
    director->notifyLuaMemoryWarning();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("!!! MemoryWarning !!!\n", 0), 0u) << out;
    EXPECT_NE(out.find("TextureCache dumpDebugInfo"), std::string::npos) << "texture report with a view attached";
    EXPECT_EQ(calls, std::vector<std::string>({"memoryWarning"}));
}

TEST_F(DirectorTest, StatisticsAreDrawnInTheLowerLeftCorner)
{
    director->setClearColor(Color4F(0, 0, 0.5f, 1));
    director->runWithScene(Scene::create());
    director->setDirtyDrawEnable(false);
    tick(2);
    // Counts bright pixels of a window area in the frame just presented.
    auto litPixels = [](int x, int y, int w, int h) {
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] > 128 && pixels[i + 1] > 128 && pixels[i + 2] > 128;
        return lit;
    };
    EXPECT_EQ(litPixels(0, 0, 300, 320), 0) << "nothing drawn without statistics";

    director->setDisplayStats(true);
    tick(2);
    // Seven rows of 44 points from the bottom, glyphs 24 points wide.
    EXPECT_GT(litPixels(0, 0, 300, 320), 500);
    EXPECT_EQ(litPixels(480, 320, 480, 320), 0) << "only the corner holds statistics";
    const std::string stats = director->getStats();
    EXPECT_EQ(stats.find("GL calls:     0"), std::string::npos) << stats;
    director->setDisplayStats(false);
}
