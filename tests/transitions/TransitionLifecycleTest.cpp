// The hand-over between the Director and a transition: life-cycle calls in
// the order of a plain replacement, no input while it runs, both scenes reset
// at the end, and the faults of leaving early or failing to build.

#include "TransitionTestSupport.h"

#include "effects/TransitionFades.h"
#include "effects/TransitionMoves.h"
#include "effects/TransitionPageTurn.h"
#include "effects/TransitionProgress.h"
#include "effects/TransitionTiles.h"

namespace transition_test {
namespace {

TEST_F(TransitionTest, ReplacementSpreadsTheLifeCycleOverTheTransition)
{
    JournalScene* a = runA();
    a->retain(); // looked at after the Director let it go
    JournalScene* b = colourScene("B", Color3B::GREEN);
    auto* transition = TransitionMoveInR::create(1.0f, b);
    start(transition);
    EXPECT_EQ(journal, Journal({"A.exitStart", "B.enter"}));
    EXPECT_TRUE(a->isRunning()) << "the outgoing scene still runs its actions";
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());

    journal.clear();
    runUntil(b);
    EXPECT_EQ(journal, Journal({"A.exit", "B.enterDone", "A.cleanup"}));
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_FALSE(a->isRunning());
    EXPECT_TRUE(b->isRunning());

    // Both back at rest, the outgoing scene visible again.
    for (Scene* scene : {static_cast<Scene*>(a), static_cast<Scene*>(b)})
    {
        EXPECT_EQ(scene->getPosition(), Vec2::ZERO);
        EXPECT_EQ(scene->getScale(), 1.0f);
        EXPECT_EQ(scene->getRotation(), 0.0f);
        EXPECT_TRUE(scene->isVisible());
    }

    journal.clear();
    tick(30);
    EXPECT_TRUE(journal.empty()) << "no second call to either scene";
    a->release();
}

TEST_F(TransitionTest, APushedTransitionLeavesTheOutgoingSceneUncleaned)
{
    runA();
    JournalScene* b = colourScene("B", Color3B::GREEN);
    director->pushScene(TransitionFade::create(0.5f, b));
    tick();
    EXPECT_EQ(journal, Journal({"A.exitStart", "B.enter"}));
    journal.clear();
    runUntil(b);
    EXPECT_EQ(journal, Journal({"A.exit", "B.enterDone"}));

    // The pushed-over scene is still on the stack beneath.
    journal.clear();
    director->popScene();
    tick();
    EXPECT_EQ(journal, Journal({"B.exitStart", "B.exit", "B.cleanup", "A.enter", "A.enterDone"}));
}

TEST_F(TransitionTest, WithoutARunningSceneAnEnteredEmptySceneLeaves)
{
    // The slide's finish rides on the outgoing scene's chain: it only comes
    // when actions run on the empty scene.
    JournalScene* b = colourScene("B", Color3B::GREEN);
    director->runWithScene(TransitionSlideInL::create(0.25f, b));
    tick();
    EXPECT_EQ(journal, Journal({"B.enter"}));
    runUntil(b);
    EXPECT_EQ(journal, Journal({"B.enter", "B.enterDone"}));
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

TEST_F(TransitionTest, NoTouchReachesEitherSceneWhileItRuns)
{
    JournalScene* a = runA();
    JournalScene* b = colourScene("B", Color3B::GREEN);
    int touchesA = 0;
    int touchesB = 0;
    countTouches(a, &touchesA);
    countTouches(b, &touchesB);
    touch(100, 100);
    ASSERT_EQ(touchesA, 1) << "the listener works before the transition";

    start(TransitionMoveInL::create(0.5f, b));
    for (int i = 0; i < 25; ++i)
    {
        touch(100, 100);
        tick();
    }
    EXPECT_EQ(touchesA, 1);
    EXPECT_EQ(touchesB, 0);

    runUntil(b);
    touch(100, 100);
    EXPECT_EQ(touchesA, 1);
    EXPECT_EQ(touchesB, 1) << "input is back once the incoming scene runs";
}

TEST_F(TransitionTest, RefusesNoSceneAndTheRunningScene)
{
    JournalScene* a = runA();
    EXPECT_EQ(TransitionScene::create(1, nullptr), nullptr);
    EXPECT_EQ(TransitionScene::create(1, a), nullptr);
    EXPECT_EQ(TransitionFade::create(1, nullptr, Color3B::RED), nullptr);
    EXPECT_EQ(TransitionSceneOriented::create(1, nullptr, TransitionScene::Orientation::LEFT_OVER), nullptr);
    EXPECT_EQ(TransitionMoveInL::create(1, nullptr), nullptr);
    EXPECT_TRUE(journal.empty());
}

// A transition made with its constructor alone (as a script may) runs without
// scenes: it must neither crash nor switch input off.
TEST_F(TransitionTest, AnUninitialisedTransitionLeavesInputAlone)
{
    runA();
    auto* bare = new TransitionFade();
    bare->autorelease();
    director->replaceScene(bare);
    tick(3);
    EXPECT_EQ(director->getRunningScene(), bare);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

// Replaced while it runs: the transition is released, and the actions it
// started on the two scenes (which live on) must not call finish on it.
TEST_F(TransitionTest, LeavingEarlyStopsWhatItStarted)
{
    JournalScene* a = runA();
    a->retain();
    JournalScene* b = colourScene("B", Color3B::GREEN);
    b->retain();
    auto* transition = TransitionSlideInR::create(1.0f, b);
    transition->retain();
    start(transition);
    advance(0.25f);
    EXPECT_GT(a->getNumberOfRunningActions(), 0);
    EXPECT_GT(b->getNumberOfRunningActions(), 0);

    journal.clear();
    JournalScene* c = colourScene("C", Color3B::BLUE);
    director->replaceScene(c);
    tick();
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(journal, Journal({"A.exit", "B.enterDone"})) << "A is not cleaned: it was never handed over";
    EXPECT_EQ(transition->getReferenceCount(), 1u) << "the Director let it go";
    transition->release();

    EXPECT_EQ(a->getNumberOfRunningActions(), 0);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0);
    for (Scene* scene : {static_cast<Scene*>(a), static_cast<Scene*>(b)})
        EXPECT_EQ(scene->getPosition(), Vec2::ZERO) << "left at rest";
    tick(90);
    EXPECT_EQ(director->getRunningScene(), c) << "nothing hands over to B any more";
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    a->release();
    b->release();
}

// Transitions whose picture or progress node cannot be made end at once
// instead of leaving input off with nothing to call finish.
TEST_F(TransitionTest, TransitionsThatCannotBuildFinishAtOnce)
{
    struct Case
    {
        const char* name;
        bool hugeWindow;
        TransitionScene* (*make)(Scene*);
    };
    const Case cases[] = {
        {"plain progress: no progress node", false,
         [](Scene* s) -> TransitionScene* { return TransitionProgress::create(1, s); }},
        {"progress wipe: no render texture", true,
         [](Scene* s) -> TransitionScene* { return TransitionProgressRadialCW::create(1, s); }},
        {"cross-fade: no render texture", true,
         [](Scene* s) -> TransitionScene* { return TransitionCrossFade::create(1, s); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No texture is this large.
        if (c.hugeWindow)
            s_view->setDesignResolutionSize(40000, 40000, ResolutionPolicy::EXACT_FIT);
        runA();
        JournalScene* b = colourScene("B", Color3B::GREEN);
        const std::string log = ([&] {
            testing::internal::CaptureStdout();
            start(c.make(b));
            return testing::internal::GetCapturedStdout();
        })();
        EXPECT_NE(log.find("the transition ends at once"), std::string::npos) << log;
        tick(2);
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        s_view->setDesignResolutionSize(kW, kH, ResolutionPolicy::EXACT_FIT);
        director->popToSceneStackLevel(0);
        clearPool();
    }
}

// With idle skipping on and both scenes still, every frame of a running
// transition changes the picture, so none may be skipped.
TEST_F(TransitionTest, NoFrameOfARunningTransitionIsSkipped)
{
    struct Case
    {
        const char* name;
        TransitionScene* (*make)(Scene*);
    };
    const Case cases[] = {
        {"MoveInL", [](Scene* s) -> TransitionScene* { return TransitionMoveInL::create(0.5f, s); }},
        {"CrossFade", [](Scene* s) -> TransitionScene* { return TransitionCrossFade::create(0.5f, s); }},
        {"FadeTR", [](Scene* s) -> TransitionScene* { return TransitionFadeTR::create(0.5f, s); }},
        {"PageTurn", [](Scene* s) -> TransitionScene* { return TransitionPageTurn::create(0.5f, s, false); }},
        {"ProgressRadialCW", [](Scene* s) -> TransitionScene* { return TransitionProgressRadialCW::create(0.5f, s); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        runA();
        settleIdle();
        JournalScene* b = colourScene("B", Color3B::GREEN);
        start(c.make(b));
        EXPECT_EQ(drawPattern(30), std::string(30, '1'));
        runUntil(b);
        director->popToSceneStackLevel(0);
    }
}

} // namespace
} // namespace transition_test
