#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"
#include "platform/Application.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/DisplayLink.h"
#include "platform/linux/GLViewImpl.h"
#include "scene/Scene.h"

namespace director_test {

using namespace tessera;

// The application object the Director tells its animation interval; frames
// come from the display link driven in fixed steps.
class TestApplication : public Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A scene that writes its life-cycle calls into a shared journal.
class JournalScene : public Scene
{
public:
    static JournalScene* create(const std::string& name, std::vector<std::string>* journal)
    {
        auto* scene = new JournalScene(name, journal);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override
    {
        note("enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        note("enterDone");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        note("exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        note("exit");
        Scene::onExit();
    }
    void cleanup() override
    {
        note("cleanup");
        Scene::cleanup();
    }

private:
    JournalScene(std::string name, std::vector<std::string>* journal) : _journalName(std::move(name)), _journal(journal)
    {}
    void note(const char* what)
    {
        if (_journal)
            _journal->push_back(_journalName + "." + what);
    }
    std::string _journalName;
    std::vector<std::string>* _journal;
};

// A script engine that counts the global functions called and the events sent.
class RecordingScriptEngine : public ScriptEngineProtocol
{
public:
    explicit RecordingScriptEngine(std::vector<std::string>* calls) : _calls(calls) {}
    int getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int) override {}
    int reallocateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char* name) override
    {
        _calls->push_back(name);
        return std::string(name) == "__G__GCCOUNT__" ? 2048 : 0;
    }
    int executeGlobalFunction(const char* name, int, int) override { return executeGlobalFunction(name); }
    int sendEvent(ScriptEvent* event) override
    {
        _calls->push_back("event " + std::to_string(static_cast<int>(event->type)));
        return 0;
    }
    bool handleAssert(const char*) override { return true; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

private:
    std::vector<std::string>* _calls;
};

// The Director with a 960 x 640 headless view, driven one display-link tick
// at a time. Every test starts with no scene, not paused, idle skipping on,
// statistics off, 1/60 s frames and the 2D projection.
class DirectorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static TestApplication application;
        if (!s_view)
        {
            GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
            GLView::setGLContextAttrs(attrs);
            s_view = GLViewImpl::createWithRect("director", Rect(0, 0, 960, 640));
            if (s_view)
            {
                s_view->retain();
                Director::getInstance()->setOpenGLView(s_view);
            }
        }
    }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr) << "no headless GL view";
        director = Director::getInstance();
        director->popToSceneStackLevel(0);
        director->resume();
        director->setDirtyDrawEnable(true);
        director->setDisplayStats(false);
        director->setAnimationInterval(1.0f / 60);
        director->setProjection(Director::Projection::_2D);
        director->startAnimation();
        clearPool();
    }

    void TearDown() override
    {
        // First: a test's recording engine writes into the test's own (now
        // gone) vectors, and leaving scenes sends node events.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        for (EventListenerCustom* listener : listeners)
            director->getEventDispatcher()->removeEventListener(listener);
        listeners.clear();
        director->getScheduler()->unscheduleUpdate(this);
        director->popToSceneStackLevel(0);
        ScriptEngineManager::getInstance()->removeScriptEngine();
        clearPool();
    }

    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Display-link ticks of dt seconds; the number fired.
    static int tick(int count = 1, double dt = 1.0 / 60) { return DisplayLink::runFixedStep(count, dt); }

    // Drawn (1) or skipped (0) for each of count ticks.
    std::string drawPattern(int count, double dt = 1.0 / 60)
    {
        std::string pattern;
        for (int i = 0; i < count; ++i)
        {
            const unsigned before = director->getTotalFrames();
            tick(1, dt);
            pattern += director->getTotalFrames() != before ? '1' : '0';
        }
        return pattern;
    }

    // Runs idle ticks until a forced refresh follows skipped frames, so that
    // the idle counters start from a known point.
    void settleIdle(double dt = 1.0 / 60)
    {
        bool skipped = false;
        for (int i = 0; i < 300; ++i)
        {
            const unsigned before = director->getTotalFrames();
            tick(1, dt);
            const bool drawn = director->getTotalFrames() != before;
            if (!drawn)
                skipped = true;
            else if (skipped)
                return;
        }
        FAIL() << "idle frames were never skipped";
    }

    // Writes every director event's name into `events` as it is dispatched.
    void recordEvents(std::vector<std::string>* events)
    {
        for (const char* name :
             {Director::EVENT_BEFORE_SET_NEXT_SCENE, Director::EVENT_AFTER_SET_NEXT_SCENE, Director::EVENT_AFTER_DRAW,
              Director::EVENT_BEFORE_DRAW, Director::EVENT_AFTER_VISIT, Director::EVENT_BEFORE_UPDATE,
              Director::EVENT_AFTER_UPDATE, Director::EVENT_PROJECTION_CHANGED, Director::EVENT_RESET,
              Director::EVENT_SKELETON_THREAD_DISABLED})
        {
            const std::string eventName = name;
            listeners.push_back(director->getEventDispatcher()->addCustomEventListener(
                eventName, [events, eventName](EventCustom*) { events->push_back(eventName); }));
        }
    }

    // Records the dt of every scheduler pass.
    void recordUpdates(std::vector<float>* dts)
    {
        director->getScheduler()->schedulePerFrame([dts](float dt) { dts->push_back(dt); }, this, 0, false);
    }

    Director* director = nullptr;
    std::vector<EventListenerCustom*> listeners;
    // Outlives the scenes a test leaves on the stack (TearDown pops them).
    std::vector<std::string> journal;
    static GLViewImpl* s_view;
};

inline GLViewImpl* DirectorTest::s_view = nullptr;

} // namespace director_test
