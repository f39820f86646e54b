// Ending the game destroys the Director, whose destructor ends the process:
// those cases run in a fresh child process each and report through stderr.
// A restart keeps the process and runs in-process.
#include "DirectorFixture.h"

#include <algorithm>
#include <cstdlib>

#include "core/AsyncTaskPool.h"
#include "core/FPSImages.h"
#include "core/QWThreadPool.h"
#include "core/Utils.h"
#include "effects/ActionManager.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/TextureCache.h"
#include "scene/Label.h"

using namespace director_test;

namespace {

void say(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Writes each director event and each scene call to stderr as it happens.
class TeardownTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        DirectorTest::SetUp();
    }

    void reportEvents()
    {
        for (const char* name : {Director::EVENT_RESET, Director::EVENT_AFTER_DRAW, Director::EVENT_BEFORE_UPDATE})
        {
            const std::string eventName = name;
            listeners.push_back(director->getEventDispatcher()->addCustomEventListener(
                eventName, [eventName](EventCustom*) { say(eventName + " "); }));
        }
    }

    void reportJournal()
    {
        for (const std::string& line : journal)
            say(line + " ");
        journal.clear();
    }
};

} // namespace

TEST_F(TeardownTest, EndPurgesAtTheNextPassInsteadOfAFrame)
{
    EXPECT_EXIT(
        {
            director->runWithScene(JournalScene::create("A", &journal));
            tick();
            journal.clear();
            reportEvents();
            director->end();
            say("| ");
            tick();
            say("survived");
        },
        ::testing::ExitedWithCode(0), "^\\| director_reset $");
}

TEST_F(TeardownTest, PurgeExitsAndCleansUpTheRunningScene)
{
    // The journal is written by the scene during the purge, so it is
    // reported from the scene's own calls.
    struct LoudScene : Scene
    {
        void onExit() override
        {
            say("exit ");
            Scene::onExit();
        }
        void cleanup() override
        {
            say("cleanup ");
            Scene::cleanup();
        }
    };
    EXPECT_EXIT(
        {
            auto* scene = new LoudScene();
            scene->init();
            scene->autorelease();
            director->runWithScene(scene);
            tick();
            director->end();
            tick();
        },
        ::testing::ExitedWithCode(0), "^exit cleanup $");
}

TEST_F(TeardownTest, PoppingTheLastSceneQuitsAtTheNextPass)
{
    EXPECT_EXIT(
        {
            director->runWithScene(Scene::create());
            tick();
            director->popScene();
            say(director->getSceneStackSize() == 0 ? "empty " : "not empty ");
            say(director->isValid() ? "valid " : "stopped ");
            tick();
            say("survived");
        },
        ::testing::ExitedWithCode(0), "^empty valid $");
}

TEST_F(TeardownTest, AViewStillInThePoolAtExitIsReleasedSafely)
{
    // A script makes a view and pops the last scene in the same frame: the view is
    // released by the pool the application clears at exit, after the process's static
    // objects have gone (under the asan preset a stale list is a use after free).
    EXPECT_EXIT(
        {
            director->runWithScene(Scene::create());
            tick();
            if (!GLViewImpl::create("late"))
                say("no view ");
            director->popScene();
            tick();
            say("survived");
        },
        ::testing::ExitedWithCode(0), "^$");
}

// The Director a restart leaves serves every later test.
TEST_F(DirectorTest, RestartResetsInsteadOfAFrameAndStartsAgain)
{
    std::vector<std::string> calls;
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&calls));
    director->runWithScene(JournalScene::create("A", &journal));
    director->pushScene(JournalScene::create("B", &journal));
    tick();
    journal.clear();
    // A texture cached before the restart is gone after it.
    auto* image = new Image();
    image->initWithImageData(cc_fps_images_png, cc_fps_images_len());
    director->getTextureCache()->addImage(image, "glyphs");
    image->release();
    std::vector<std::string> events;
    for (const char* name : {Director::EVENT_RESET, Director::EVENT_AFTER_DRAW, Director::EVENT_BEFORE_UPDATE})
    {
        const std::string eventName = name;
        director->getEventDispatcher()->addCustomEventListener(
            eventName, [&events, eventName](EventCustom*) { events.push_back(eventName); });
    }
    const unsigned frames = director->getTotalFrames();
    const unsigned actionTicks = director->getActionManager()->getUpdateCount();

    director->restart();
    tick();
    EXPECT_EQ(events, std::vector<std::string>({Director::EVENT_RESET})) << "no frame is drawn";
    EXPECT_EQ(journal, std::vector<std::string>({"B.exit", "B.cleanup"}));
    EXPECT_EQ(director->getTotalFrames() - frames, 0u);
    EXPECT_EQ(director->getSceneStackSize(), 0u);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(director->isValid());
    ASSERT_NE(director->getTextureCache(), nullptr);
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("glyphs"), nullptr) << "a new texture cache";
    EXPECT_EQ(QWThreadPool::instance, nullptr);
    // Node life-cycle events (kind 0) of the scenes are not what this checks.
    calls.erase(std::remove(calls.begin(), calls.end(), "event 0"), calls.end());
    EXPECT_EQ(calls, std::vector<std::string>({"event 11"}));

    // The next pass is an ordinary frame again, with the actions ticking.
    events.clear();
    tick();
    EXPECT_TRUE(events.empty()) << "the reset removed every listener";
    EXPECT_EQ(director->getActionManager()->getUpdateCount(), actionTicks + 1);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
}

TEST_F(DirectorTest, RestartedDirectorCountsItsFramesAfresh)
{
    // Restarted from the middle of a skipped idle stretch, with statistics shown.
    director->setDisplayStats(true);
    director->runWithScene(Scene::create());
    settleIdle(0.05);
    tick(30, 0.05);
    ASSERT_NE(director->getStats().substr(0, 5), "1.000");
    // A capture requested but not yet taken is dropped with the listeners.
    utils::captureScreen(nullptr, "restart.png");
    ASSERT_NE(utils::s_captureScreenListener, nullptr);

    director->restart();
    tick();
    EXPECT_EQ(director->getStats().substr(0, 6), "1.000\n");
    EXPECT_EQ(utils::s_captureScreenListener, nullptr);
    ::testing::internal::CaptureStdout();
    utils::captureScreen(nullptr, "restart.png");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("called already"), std::string::npos) << out;
    director->getEventDispatcher()->removeEventListener(utils::s_captureScreenListener);
    utils::s_captureScreenListener = nullptr;

    // The idle cycle starts from its beginning: the new scene's frame, three idle
    // frames, 59 skipped, one forced refresh.
    director->setDisplayStats(false);
    director->runWithScene(Scene::create());
    const std::string expected = "1111" + std::string(59, '0') + "1";
    EXPECT_EQ(drawPattern(static_cast<int>(expected.size())), expected);
}

// The restart removes every listener before the scene stack lets the last scene go; a label on that
// scene still holds its font-atlas listeners then, and must not reach freed ones when it goes.
TEST_F(TeardownTest, RestartWithALabelOnTheRunningScene)
{
    Scene* scene = Scene::create();
    scene->addChild(Label::create());
    director->runWithScene(scene);
    tick();
    director->restart();
    tick();
    EXPECT_EQ(director->getRunningScene(), nullptr);
}
