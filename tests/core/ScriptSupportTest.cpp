/*
 * Tests ScriptEngineManager's ownership of the engine it is given, the static helpers that wrap
 * node and action events into ScriptEvents, and ScriptHandlerEntry's ids and the return of its
 * handler when it is freed. RecordingEngine implements ScriptEngineProtocol with no-op stubs. Its
 * sendEvent decodes each event into a Recorded row and returns a settable answer, and it records
 * every handler passed to removeScriptHandler. install puts a fresh RecordingEngine into the
 * singleton manager, and each test ends with removeScriptEngine so that the next test starts with
 * no engine.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/ScriptSupport.h"

using namespace tessera;

namespace {

// A flattened record of one event. action and param keep -1 and nullptr for kinds that sendEvent
// does not decode.
struct Recorded
{
    ScriptEventType type;
    void* object;
    int action;
    void* param;
};

// Records what the engine is asked; answers sendEvent with `answer`.
struct RecordingEngine : ScriptEngineProtocol
{
    // deleted is optional; when it is set, the destructor flags it so that a test can see the
    // manager deleting the engine.
    explicit RecordingEngine(bool* deleted = nullptr) : deleted(deleted) {}
    ~RecordingEngine() override
    {
        if (deleted)
            *deleted = true;
    }
    int getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int reallocateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeGlobalFunction(const char*, int, int) override { return 0; }
    // Only two event shapes are decoded. For a NODE event, data is BasicScriptData whose value
    // points at the int action. For a SCRIPT_ACTION event, data is ActionObjectScriptData, which
    // carries the action through eventType and also a param pointer.
    int sendEvent(ScriptEvent* evt) override
    {
        Recorded r{evt->type, nullptr, -1, nullptr};
        if (evt->type == ScriptEventType::NODE)
        {
            auto* data = static_cast<BasicScriptData*>(evt->data);
            r.object = data->nativeObject;
            r.action = *static_cast<int*>(data->value);
        }
        else if (evt->type == ScriptEventType::SCRIPT_ACTION)
        {
            auto* data = static_cast<ActionObjectScriptData*>(evt->data);
            r.object = data->nativeObject;
            r.action = *data->eventType;
            r.param = data->param;
        }
        events.push_back(r);
        // The senders that return a bool pass this answer back to their caller.
        return answer;
    }
    bool handleAssert(const char*) override { return false; }
    void setCalledFromScript(bool value) override { calledFromScript = value; }
    bool isCalledFromScript() override { return calledFromScript; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

    bool* deleted;
    bool calledFromScript = false;
    // Defaults to 1 so the senders report success; tests set it to 0 to see false.
    int answer = 1;
    std::vector<Recorded> events;
    std::vector<int> removedHandlers;
};

// The manager deletes the engine, so the returned pointer stays usable only until
// removeScriptEngine or destroyInstance is called.
RecordingEngine* install()
{
    auto* engine = new RecordingEngine;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    return engine;
}

// The results are distinct non-null pointer values; the tests only compare them as identities
// against what the engine records.
Node* fakeNode(int n) { return reinterpret_cast<Node*>(static_cast<uintptr_t>(0x1000 * n)); }

} // namespace

TEST(ScriptEngineManager, OwnsTheInstalledEngine)
{
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new RecordingEngine(&firstDeleted);
    manager->setScriptEngine(first);
    // Installing the engine that is already installed must not delete it, or the manager would be
    // left holding a deleted engine.
    manager->setScriptEngine(first);
    EXPECT_FALSE(firstDeleted) << "installing the same engine again keeps it";
    EXPECT_EQ(manager->getScriptEngine(), first);

    manager->setScriptEngine(new RecordingEngine(&secondDeleted));
    EXPECT_TRUE(firstDeleted) << "installing another deletes the first";

    manager->removeScriptEngine();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    // Removing when no engine is installed does nothing and leaves the engine null.
    manager->removeScriptEngine();
    EXPECT_EQ(manager->getScriptEngine(), nullptr);

    bool thirdDeleted = false;
    manager->setScriptEngine(new RecordingEngine(&thirdDeleted));
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(thirdDeleted) << "destroying the manager deletes its engine";
    // getInstance after destroyInstance yields a manager with no engine installed.
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

TEST(ScriptEngineManager, NodeAndActionSenders)
{
    RecordingEngine* engine = install();
    // The Lua sender's result is not checked; the three JS senders return the engine's answer.
    ScriptEngineManager::sendNodeEventToLua(fakeNode(1), kNodeOnExit);
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToJS(fakeNode(2), kNodeOnEnter));
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToJSExtended(fakeNode(3), kNodeOnCleanup));
    int param = 0;
    EXPECT_TRUE(ScriptEngineManager::sendActionEventToJS(reinterpret_cast<Ref*>(fakeNode(4)), 5, &param));
    // Each call above reached sendEvent exactly once, in call order.
    ASSERT_EQ(engine->events.size(), 4u);
    const Recorded expected[] = {
        {ScriptEventType::NODE, fakeNode(1), kNodeOnExit, nullptr},
        {ScriptEventType::NODE, fakeNode(2), kNodeOnEnter, nullptr},
        {ScriptEventType::NODE, fakeNode(3), kNodeOnCleanup, nullptr},
        {ScriptEventType::SCRIPT_ACTION, fakeNode(4), 5, &param},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(engine->events[i].type, expected[i].type) << i;
        EXPECT_EQ(engine->events[i].object, expected[i].object) << i;
        EXPECT_EQ(engine->events[i].action, expected[i].action) << i;
        EXPECT_EQ(engine->events[i].param, expected[i].param) << i;
    }

    engine->answer = 0;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(fakeNode(5), kNodeOnEnter)) << "the engine's answer";

    // Called from a script: the plain form sends nothing and clears the flag, the
    // extended form sends nothing and leaves it.
    engine->answer = 1;
    engine->events.clear();
    engine->calledFromScript = true;
    // The extended form returns false here even though the engine's answer is 1.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJSExtended(fakeNode(6), kNodeOnEnter));
    EXPECT_TRUE(engine->calledFromScript);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(fakeNode(6), kNodeOnEnter));
    EXPECT_FALSE(engine->calledFromScript);
    // Neither call reached sendEvent while the flag was set.
    EXPECT_TRUE(engine->events.empty());
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST(ScriptHandlerEntry, IdsCountUpAndTheHandlerIsGivenBack)
{
    RecordingEngine* engine = install();
    // Ids are handed out consecutively in creation order, whatever handler value is given.
    ScriptHandlerEntry* a = ScriptHandlerEntry::create(11);
    ScriptHandlerEntry* b = ScriptHandlerEntry::create(0);
    ScriptHandlerEntry* c = ScriptHandlerEntry::create(13);
    EXPECT_EQ(b->getEntryId(), a->getEntryId() + 1);
    EXPECT_EQ(c->getEntryId(), b->getEntryId() + 1);
    // Capturing stdout lets the test check the log lines written when a handler is given back.
    testing::internal::CaptureStdout();
    // The entries from create are freed when this pool is cleared. Each non-zero handler then goes
    // to the engine's removeScriptHandler in creation order, and a log line is written for it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{11, 13})) << "handler 0 is not given back";
    EXPECT_NE(logged.find("[LUA] Remove event handler: 11"), std::string::npos) << logged;
    EXPECT_NE(logged.find("[LUA] Remove event handler: 13"), std::string::npos) << logged;
    ScriptEngineManager::getInstance()->removeScriptEngine();
}
