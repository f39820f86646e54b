// The skeleton animation node in running scenes: updates once per interval and only after a visit,
// setAnimation with and without threaded drawing, missing names and tracks, listeners, destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "SkeletonNodeSupport.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "scene/Scene.h"

using namespace skeleton_test;

namespace {

// One box on the root bone; "move" slides the root from x 0 to x 60 over a second.
const char* kMove = ",\"animations\":{\"move\":{\"bones\":{\"root\":{\"translate\":[{\"time\":0,\"x\":0},"
                    "{\"time\":1,\"x\":60}]}}},\"other\":{}}";

// Each test runs its nodes inside a real running scene, so director->mainLoop drives their update
// and visit as the engine's own frames would, in that order.
struct SkeletonAnimationTest : SkeletonNodeTest
{
    void SetUp() override
    {
        SkeletonNodeTest::SetUp();
        // The update interval of 1/60 s is what the first test relies on, where two frames of
        // 1/120 s make one due update.
        director->setSkeletonInterval(1.0f / 60);
        director->setDirtyDrawEnable(false);
        scene = Scene::create();
        // An earlier test may have left a scene running; it is replaced, otherwise the director is
        // started with this one.
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        // One empty frame lets the scene switch take effect before it is checked.
        director->mainLoop(0);
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    void TearDown() override
    {
        // Drawing tasks from threaded tests are waited for before the children go, so none is
        // still working on a removed node.
        QWThreadPool::getInstance()->waitAll();
        scene->removeAllChildren();
        director->mainLoop(0);
        SkeletonNodeTest::TearDown();
    }

    // Loads the one-box skeleton with "move" and "other" and adds it under parent, or under the
    // scene when none is given; if loading fails it returns null and adds nothing.
    SkeletonAnimation* animated(Node* parent = nullptr)
    {
        SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile(writeJson("move.json", boxesJson(1, kMove)),
                                                                        bundle.file("box.atlas"));
        if (node)
            (parent ? parent : scene)->addChild(node);
        return node;
    }

    // Track 0 must hold an entry: the result of getCurrent(0) is dereferenced unchecked.
    static float trackTime(SkeletonAnimation* node) { return node->getCurrent(0)->trackTime; }
    // bones[0] is "root", the only bone boxesJson writes.
    static float rootX(SkeletonAnimation* node) { return node->getSkeleton()->bones[0]->x; }

    Scene* scene = nullptr;
};

TEST_F(SkeletonAnimationTest, UpdatesOncePerIntervalWithTheSumOfTheFrames)
{
    SkeletonAnimation* node = animated();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->setAnimation(0, "move", true), nullptr);
    director->mainLoop(0); // the first visit
    // The start is read after the first visit, so the differences below count only the 1/120 s
    // frames.
    const float start = trackTime(node);
    std::vector<float> times;
    for (int i = 0; i < 4; ++i)
    {
        director->mainLoop(1.0f / 120);
        times.push_back(trackTime(node) - start);
    }
    // Traced with the 1/60 s interval: frame 1 holds 1/120 (not due, 0), frame 2 reaches 2/120 and
    // updates with it, frame 3 holds 1/120 again (still 2/120), and frame 4 updates with another
    // 2/120, making 4/120.
    EXPECT_FLOAT_EQ(times[0], 0);
    EXPECT_FLOAT_EQ(times[1], 2.0f / 120);
    EXPECT_FLOAT_EQ(times[2], 2.0f / 120);
    EXPECT_FLOAT_EQ(times[3], 4.0f / 120);
}

TEST_F(SkeletonAnimationTest, NodesNotVisitedKeepTheirPose)
{
    Node* parent = Node::create();
    scene->addChild(parent);
    SkeletonAnimation* node = animated(parent);
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "move", false);
    director->mainLoop(0);
    director->mainLoop(0.1f);
    // A 0.1 s frame is longer than the interval, so one update of 0.1 s moves the root 60 × 0.1 =
    // 6.
    EXPECT_NEAR(rootX(node), 6, 1e-3);

    // The first hidden frame still follows a visit; after it the pose holds.
    parent->setVisible(false);
    director->mainLoop(0.1f);
    // The pose left by the last update that still followed a visit.
    const float posed = rootX(node);
    for (int i = 0; i < 4; ++i)
        director->mainLoop(0.1f);
    EXPECT_NEAR(rootX(node), posed, 1e-3) << "hidden under its parent: not animated";

    // Shown again it resumes from there, without the skipped time.
    parent->setVisible(true);
    director->mainLoop(0.1f); // visited, but its update ran before the visit
    EXPECT_NEAR(rootX(node), posed, 1e-3);
    director->mainLoop(0.1f);
    // Only the one 0.1 s update counts: 60 × 0.1 = 6 past the held pose.
    EXPECT_NEAR(rootX(node), posed + 6, 1e-3);
}

TEST_F(SkeletonAnimationTest, SetAnimationPosesAtOnceOnlyWithoutThreads)
{
    SkeletonAnimation* node = animated();
    ASSERT_NE(node, nullptr);
    director->mainLoop(0);

    // Without threads: posed at once, with the time gathered since the last update.
    node->update(0.005f);
    ASSERT_NE(node->setAnimation(0, "move", false), nullptr);
    // The gathered 0.005 s is applied at once: 60 × 0.005 = 0.3.
    EXPECT_NEAR(rootX(node), 60 * 0.005f, 1e-4);
    // The gathered time was used up by that pose.
    EXPECT_EQ(node->getAccumulatedTime(), 0.0f);

    // With threads: only the frame is marked; the drawing task poses it later.
    node->clearTracks();
    // Root is put back to 0 so any pose applied now would show.
    node->getSkeleton()->bones[0]->x = 0;
    director->setSkeletonThreadDrawEnabled(true);
    node->update(0.005f);
    ASSERT_NE(node->setAnimation(0, "move", false), nullptr);
    EXPECT_EQ(rootX(node), 0.0f);
    // The gathered time stays for the drawing task to apply.
    EXPECT_FLOAT_EQ(node->getAccumulatedTime(), 0.005f);
}

TEST_F(SkeletonAnimationTest, MissingNamesAndTracksAreRefused)
{
    SkeletonAnimation* node = animated();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->setAnimation(0, "move", true), nullptr);
    // Kept to show that a refused name leaves track 0's entry in place.
    spTrackEntry* current = node->getCurrent(0);
    std::string log = captureLog([&] {
        EXPECT_EQ(node->setAnimation(0, "nope", true), nullptr);
        EXPECT_EQ(node->addAnimation(0, "nope", true, 0), nullptr);
    });
    EXPECT_NE(log.find("Skeleton: Animation not found: nope"), std::string::npos) << log;
    EXPECT_EQ(node->getCurrent(0), current) << "the tracks are untouched";
    // The state grows its track array to the highest track used: past 1023 is refused too.
    const int tracksCount = node->getState()->tracksCount;
    log = captureLog([&] {
        EXPECT_EQ(node->setAnimation(-1, "move", true), nullptr);
        EXPECT_EQ(node->addEmptyAnimation(-2, 0.1f, 0), nullptr);
        EXPECT_EQ(node->setAnimation(1024, "move", true), nullptr);
        EXPECT_EQ(node->addAnimation(INT_MAX, "move", true, 0), nullptr);
        EXPECT_EQ(node->setEmptyAnimation(INT_MAX, 0.1f), nullptr);
        node->clearTrack(INT_MIN);
        EXPECT_EQ(node->getCurrent(5000), nullptr);
    });
    // Each refused track number is logged in the same form; the single "2147483647" line covers
    // both INT_MAX calls.
    for (const char* track : {"-1", "-2", "1024", "2147483647", "-2147483648"})
        EXPECT_NE(log.find(std::string("tessera: SkeletonAnimation: track ") + track + " out of range"),
                  std::string::npos)
            << log;
    EXPECT_EQ(node->getState()->tracksCount, tracksCount);
    // 1023 is the highest track accepted.
    EXPECT_NE(node->setAnimation(1023, "move", true), nullptr);
    EXPECT_EQ(node->findAnimation("nope"), nullptr);
    // An unknown name in setMix must only be ignored; nothing is checked but that the test goes
    // on.
    node->setMix("nope", "move", 0.5f);
    EXPECT_EQ(node->getBonePosition("nope"), Vec2(0, 0));
    EXPECT_EQ(node->getBoneScaleX("nope"), 0.0f);
    // Root's real scale of 1 shows the 0 above comes from the unknown name, not from every lookup.
    EXPECT_FLOAT_EQ(node->getBoneScaleX("root"), 1.0f);
}

TEST_F(SkeletonAnimationTest, ListenersHearTheStateAndDisposeAtDestruction)
{
    SkeletonAnimation* node = animated();
    ASSERT_NE(node, nullptr);
    std::vector<std::string> heard;
    node->setStartListener([&](spTrackEntry* e) { heard.push_back(std::string("start ") + e->animation->name); });
    node->setCompleteListener([&](spTrackEntry*) { heard.push_back("complete"); });
    node->setDisposeListener([&](spTrackEntry* e) { heard.push_back(std::string("dispose ") + e->animation->name); });
    node->setAnimation(0, "move", true);
    node->setAnimation(1, "other", true);
    // Start listeners are called inside setAnimation itself, before any frame runs.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ((std::vector<std::string>(heard.begin(), heard.begin() + 2)),
              (std::vector<std::string>{"start move", "start other"}));

    // A listener that removes the node frees nothing under the state's hands.
    node->setCompleteListener([&](spTrackEntry*) {
        heard.push_back("complete");
        node->removeFromParent();
    });
    heard.clear();
    director->mainLoop(0);
    // The first frame is the visit; the 1 s frame then completes the one-second "move" while the
    // listener removes the node.
    director->mainLoop(1.0f);
    EXPECT_EQ(heard.front(), "complete");
    // Destroyed: every entry still held gets its dispose notice.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "dispose move"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "dispose other"), 1);
}

// Scripts can load a node again and call initialize at any time.
TEST_F(SkeletonAnimationTest, LoadingAgainLetsTheEarlierStateAndSkeletonGo)
{
    SkeletonAnimation* node = animated();
    ASSERT_NE(node, nullptr);
    std::vector<std::string> disposed;
    node->setDisposeListener([&](spTrackEntry* e) { disposed.push_back(e->animation->name); });
    node->setAnimation(0, "move", true);
    // initialize replaces the state: the old entries are disposed and the new state has no tracks.
    node->initialize();
    EXPECT_EQ(disposed, std::vector<std::string>{"move"}) << "the earlier state's entries go first";
    ASSERT_NE(node->getState(), nullptr);
    EXPECT_EQ(node->getCurrent(0), nullptr);
    disposed.clear();
    node->setAnimation(0, "move", true);
    // Reloads the file animated() wrote, now at scale 2.
    ASSERT_TRUE(node->initWithJsonFile(bundle.file("move.json"), bundle.file("box.atlas"), 2));
    EXPECT_EQ(disposed, std::vector<std::string>{"move"});
    ASSERT_NE(node->setAnimation(0, "move", false), nullptr);
    director->mainLoop(0);
    director->mainLoop(1.0f);
    // Scale 2 doubles the keyed 60, so after one full second the root is at 120.
    EXPECT_FLOAT_EQ(rootX(node), 120.0f) << "the data read last, at scale 2";
    // The listener captures the local vector by reference; it is cleared so no dispose at teardown
    // writes into it after the test returns.
    node->setDisposeListener(nullptr);

    // A renderer that loaded nothing: initialize is harmless.
    SkeletonRenderer* empty = SkeletonRenderer::create();
    empty->initialize();
    EXPECT_EQ(empty->getSkeleton(), nullptr);
    SkeletonAnimation* emptyAnimation = SkeletonAnimation::create();
    emptyAnimation->initialize();
    EXPECT_EQ(emptyAnimation->getState(), nullptr);
}

TEST_F(SkeletonAnimationTest, ThreadedDrawingAdvancesTheStateOnTheWorker)
{
    SkeletonAnimation* node = animated();
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "move", true);
    director->setSkeletonThreadDrawEnabled(true);
    director->mainLoop(0);
    for (int i = 0; i < 6; ++i)
    {
        director->mainLoop(1.0f / 60);
        // Each frame's drawing task is waited for, so the pose read afterwards is the worker's.
        QWThreadPool::getInstance()->waitAll();
    }
    EXPECT_GT(rootX(node), 0.0f) << "the drawing task updated the pose";
    BatchThreadPool* prepared = node->getPreparedPool();
    ASSERT_NE(prepared, nullptr);
    // Not due: the task prepares nothing and the same commands are submitted again.
    const float posed = rootX(node);
    // A frame of zero time: no update is due.
    director->mainLoop(0);
    QWThreadPool::getInstance()->waitAll();
    EXPECT_EQ(node->getPreparedPool(), prepared);
    // The same pool is kept, with no extra reference taken on it.
    EXPECT_EQ(prepared->getReferenceCount(), 1);
    EXPECT_EQ(rootX(node), posed);
    director->setSkeletonThreadDrawEnabled(false);
    director->mainLoop(1.0f / 60);
    // With threaded drawing off, the next frame lets the prepared pool go.
    EXPECT_EQ(node->getPreparedPool(), nullptr);
}

} // namespace
