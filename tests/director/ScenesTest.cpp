/*
 * Tests how the Director's scene stack changes scenes: run, push, pop, replace, pop to a stack
 * level, transitions, the notification node, and drawing when the surface is resized. Each
 * JournalScene appends its name and each life-cycle call it receives, such as "A.enter" or
 * "B.cleanup", to the fixture's journal. The tests compare that journal with the expected sequence
 * around each tick. Most changes only take effect on the next drawn frame, so each test drives the
 * Director through the fixture's tick() and inspects the scene stack in between.
 */
#include "DirectorFixture.h"

#include "effects/TransitionScene.h"
#include "platform/linux/CCEAGLView.h"
#include "scene/Node.h"

using namespace director_test;

namespace {

using Journal = std::vector<std::string>;

} // namespace

TEST_F(DirectorTest, SceneSwitchesWaitForTheNextDrawnFrame)
{
    // Scenes are created autoreleased and stay alive only while the scene stack holds them.
    auto* a = JournalScene::create("A", &journal);
    director->runWithScene(a);
    // runWithScene only queues the scene; it becomes the running scene, and is entered, on the
    // next tick.
    EXPECT_EQ(director->getRunningScene(), nullptr) << "entered only by the next frame";
    tick();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(journal, Journal({"A.enter", "A.enterDone"}));

    // Push: the old scene exits without cleanup and stays on the stack.
    journal.clear();
    auto* b = JournalScene::create("B", &journal);
    director->pushScene(b);
    EXPECT_EQ(director->getRunningScene(), a);
    // Pushing sets send-cleanup to false, so on the next frame A gets its exit calls but no
    // cleanup, and it stays on the stack.
    EXPECT_FALSE(director->isSendCleanupToScene());
    tick();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(director->getSceneStackSize(), 2u);
    EXPECT_EQ(journal, Journal({"A.exitStart", "A.exit", "B.enter", "B.enterDone"}));

    // Pop: the top exits with cleanup and the one below enters again.
    journal.clear();
    director->popScene();
    // Popping sets send-cleanup to true, so B is cleaned up as it leaves; A is then entered again
    // from scratch.
    EXPECT_TRUE(director->isSendCleanupToScene());
    tick();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(director->getSceneStackSize(), 1u);
    EXPECT_EQ(journal, Journal({"B.exitStart", "B.exit", "B.cleanup", "A.enter", "A.enterDone"}));
}

TEST_F(DirectorTest, PushThenPopBeforeAFrameReentersTheRunningScene)
{
    auto* a = JournalScene::create("A", &journal);
    director->runWithScene(a);
    tick();
    journal.clear();

    // Popping straight after the push takes B off the stack before any frame enters it. The pop
    // still sets send-cleanup, so on the next frame the running scene A exits with cleanup and is
    // then entered again, while B gets no calls at all.
    director->pushScene(JournalScene::create("B", &journal));
    director->popScene();
    tick();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(journal, Journal({"A.exitStart", "A.exit", "A.cleanup", "A.enter", "A.enterDone"})) << "B never runs";
}

TEST_F(DirectorTest, ReplaceSceneSwapsTheTopAndDropsAPendingScene)
{
    auto* a = JournalScene::create("A", &journal);

    // Without a running scene replace runs the scene.
    director->replaceScene(a);
    // With nothing running, replacing puts the scene on the stack at once, so the size is already
    // 1 before the frame.
    EXPECT_EQ(director->getSceneStackSize(), 1u);
    tick();
    EXPECT_EQ(director->getRunningScene(), a);

    // Scenes die with the frame's autorelease pool unless the stack holds them.
    auto* b = JournalScene::create("B", &journal);
    auto* c = JournalScene::create("C", &journal);

    journal.clear();
    director->replaceScene(b);
    const unsigned referencesOfB = b->getReferenceCount();
    // Replacing with the scene that is already pending has no effect, not even an extra retain.
    director->replaceScene(b);
    EXPECT_EQ(b->getReferenceCount(), referencesOfB) << "replacing with the pending scene does nothing";
    // The pending B is cleaned up and dropped right away without being entered; the stack still
    // holds one scene, with C in B's place.
    director->replaceScene(c);
    EXPECT_EQ(journal, Journal({"B.cleanup"})) << "the pending scene is cleaned up, never entered";
    EXPECT_EQ(director->getSceneStackSize(), 1u);

    journal.clear();
    tick();
    EXPECT_EQ(director->getRunningScene(), c);
    // The scene that had been running, A, gets its exit calls and cleanup only when the frame
    // switches to C.
    EXPECT_EQ(journal, Journal({"A.exitStart", "A.exit", "A.cleanup", "C.enter", "C.enterDone"}));
}

TEST_F(DirectorTest, PopToSceneStackLevel)
{
    struct Case
    {
        int level;
        size_t stackAfter;
        Journal journalAtCall;
        // Null means the next frame leaves no scene running at all.
        const char* nextRunning; // name of the scene the next frame enters, or null
    };
    // Stack A, B, C. A level at or above the size (3, 5) does nothing. Otherwise only the running
    // top C gets exit and cleanup, and each scene below the level gets cleanup alone, from the top
    // down: level 1 cleans up B and keeps A.
    const Case cases[] = {
        {3, 3, {}, "C"},
        {5, 3, {}, "C"},
        {1, 1, {"C.exit", "C.cleanup", "B.cleanup"}, "A"},
        {2, 2, {"C.exit", "C.cleanup"}, "B"},
        {0, 0, {"C.exit", "C.cleanup", "B.cleanup", "A.cleanup"}, nullptr},
    };
    for (const Case& c : cases)
    {
        // Popping to level 0 empties whatever the previous case left, so every case starts from an
        // empty stack.
        director->popToSceneStackLevel(0);
        auto* a = JournalScene::create("A", &journal);
        auto* b = JournalScene::create("B", &journal);
        auto* top = JournalScene::create("C", &journal);
        director->runWithScene(a);
        director->pushScene(b);
        director->pushScene(top);
        tick();
        ASSERT_EQ(director->getRunningScene(), top);
        ASSERT_EQ(director->getSceneStackSize(), 3u);
        journal.clear();

        director->popToSceneStackLevel(c.level);
        EXPECT_EQ(director->getSceneStackSize(), c.stackAfter) << c.level;
        EXPECT_EQ(journal, c.journalAtCall) << c.level;
        // For levels that pop nothing, the running scene stays C and no frame is needed to check
        // it.
        if (c.level >= 3)
        {
            EXPECT_EQ(director->getRunningScene(), top) << "nothing to pop";
            continue;
        }
        // After a real pop, nothing is running until the next frame enters the new top.
        EXPECT_EQ(director->getRunningScene(), nullptr) << c.level;
        journal.clear();
        tick();
        if (c.nextRunning)
        {
            ASSERT_NE(director->getRunningScene(), nullptr);
            const std::string name = c.nextRunning;
            EXPECT_EQ(journal, Journal({name + ".enter", name + ".enterDone"})) << "entered from scratch";
        }
        else
        {
            EXPECT_EQ(director->getRunningScene(), nullptr) << "level 0 leaves no scene and does not end";
            EXPECT_TRUE(journal.empty());
            // Level 0 empties the stack but, unlike popping the last scene, does not stop the
            // Director.
            EXPECT_TRUE(director->isValid());
        }
    }
    // Drains the autorelease pool so the scenes dropped in the loop are freed before the fixture
    // tears down.
    clearPool();
}

TEST_F(DirectorTest, TransitionsEnterAndLeaveTheScenesThemselves)
{
    auto* a = JournalScene::create("A", &journal);
    director->runWithScene(a);
    tick();
    journal.clear();

    // The Director sends nothing to the scene a transition replaces: the
    // transition starts the outgoing scene's exit and enters the incoming one.
    auto* b = JournalScene::create("B", &journal);
    // A transition wraps B; once the Director runs it, the transition itself starts A's exit and
    // enters B.
    auto* transition = TransitionScene::create(0.5f, b);
    ASSERT_NE(transition, nullptr);
    director->replaceScene(transition);
    tick();
    EXPECT_EQ(director->getRunningScene(), transition);
    EXPECT_EQ(journal, Journal({"A.exitStart", "B.enter"}));
    // The event dispatcher stays disabled while the transition runs and is enabled again once B
    // takes over.
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled()) << "no events while a transition runs";

    // Leaving a transition does not enter the new scene a second time.
    journal.clear();
    // Replacing the transition with B finishes A's exit and B's entry; B is not entered a second
    // time, and A gets no cleanup because the transition never handed over.
    director->replaceScene(b);
    tick();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(journal, Journal({"A.exit", "B.enterDone"})) << "A is not cleaned up: the transition never handed over";
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

TEST_F(DirectorTest, NotificationNodeLivesBesideTheScenes)
{
    struct Visits : Node
    {
        int draws = 0;
        // Counts the times the node is drawn; this counter is all the test observes.
        void draw(Renderer*, const Mat4&, uint32_t) override { ++draws; }
    };
    auto* node = new Visits();
    // new gives one reference and autorelease schedules its release; setNotificationNode retains
    // it, hence a count of 2 until the pool drains.
    node->autorelease();
    director->setNotificationNode(node);
    EXPECT_TRUE(node->isRunning());
    EXPECT_EQ(node->getReferenceCount(), 2u);
    EXPECT_EQ(director->getNotificationNode(), node);

    // Forces the next tick to draw even though no scene is running.
    director->setDirtyDraw();
    tick();
    EXPECT_EQ(node->draws, 1) << "drawn even with no scene";
    settleIdle();
    const int draws = node->draws;
    const unsigned frames = director->getTotalFrames();
    // Over ten ticks, frames that are skipped add neither to the frame count nor to the draw
    // count, so the two differences are equal.
    tick(10);
    EXPECT_EQ(node->draws - draws, int(director->getTotalFrames() - frames)) << "visited only on drawn frames";

    // After the frame's pool has drained, only the Director holds the node. The extra retain keeps
    // it alive: 2 drops to 1 when the Director lets go, and the final release frees it.
    node->retain();
    director->setNotificationNode(nullptr);
    EXPECT_FALSE(node->isRunning());
    EXPECT_EQ(node->getReferenceCount(), 1u) << "released by the Director";
    node->release();
}

TEST_F(DirectorTest, AResizedSurfaceShowsAFrameAtOnce)
{
    // The fixture's view is backed by the Linux EAGL view, whose frame and layout the test drives
    // directly.
    auto* eagl = static_cast<CCEAGLView*>(s_view->getEAGLView());
    director->runWithScene(Scene::create());
    settleIdle();
    tick(5);
    // After settling into idle, the Director skips frames; a resize must still show a frame
    // immediately.
    ASSERT_TRUE(director->isInDrawSkipping());

    struct Case
    {
        bool valid;
        unsigned drawn;
    };
    // While the animation is stopped a layout neither resizes nor draws.
    for (const Case& c : {Case{false, 0}, Case{true, 1}})
    {
        // In the first case the animation is stopped, so the layout neither resizes the surface
        // (it stays 960 x 640) nor draws. In the second case one frame is drawn at once and the
        // surface becomes 480 x 320.
        if (!c.valid)
            director->stopAnimation();
        const unsigned frames = director->getTotalFrames();
        eagl->setFrame(Rect(0, 0, 480, 320));
        eagl->layoutIfNeeded();
        EXPECT_EQ(director->getTotalFrames(), frames + c.drawn) << c.valid;
        EXPECT_TRUE(eagl->getSurfaceSize().equals(c.valid ? Size(480, 320) : Size(960, 640))) << c.valid;
        // Each case ends with the original frame restored and the animation running, so the last
        // layout brings the surface back to 960 x 640.
        eagl->setFrame(Rect(0, 0, 960, 640));
        director->startAnimation();
        eagl->layoutIfNeeded();
    }
    EXPECT_TRUE(eagl->getSurfaceSize().equals(Size(960, 640)));
}
