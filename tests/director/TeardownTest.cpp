// Ending the game destroys the Director, whose destructor ends the process:
// these cases run in a fresh child process each and report through stderr.
#include "DirectorFixture.h"

#include <cstdlib>

#include "core/AsyncTaskPool.h"
#include "core/FPSImages.h"
#include "core/QWThreadPool.h"
#include "effects/ActionManager.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/TextureCache.h"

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

TEST_F(TeardownTest, RestartResetsInsteadOfAFrameAndStartsAgain)
{
    EXPECT_EXIT(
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
            reportEvents();
            const unsigned frames = director->getTotalFrames();
            const unsigned actionTicks = director->getActionManager()->getUpdateCount();

            director->restart();
            tick();
            reportJournal();
            say("| frames+" + std::to_string(director->getTotalFrames() - frames));
            say(" stack " + std::to_string(director->getSceneStackSize()));
            say(director->getRunningScene() ? " running" : " none");
            say(director->isValid() ? " valid" : " stopped");
            say(director->getTextureCache() && !director->getTextureCache()->getTextureForKey("glyphs") ? " new-cache"
                                                                                                        : " old-cache");
            say(QWThreadPool::instance ? " pool" : " no-pool");
            for (const std::string& call : calls)
                say(" [" + call + "]");

            // The next pass is an ordinary frame again, with the actions ticking.
            say(" |");
            tick();
            say(director->getActionManager()->getUpdateCount() == actionTicks + 1 ? " actions" : " no-actions");
            say(director->getTotalFrames() == frames + 1 ? " drawn" : " not-drawn");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^director_reset B\\.exit B\\.cleanup \\| frames\\+0 stack 0 none valid new-cache no-pool \\[event 11\\] \\|"
        " actions drawn$");
}
