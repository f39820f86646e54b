// Hot-update events: the listener of one manager, its checks, and the road to scripts.

#include "HotUpdateFixture.h"

#include "core/ScriptSupport.h"

using namespace hotupdate_test;

namespace {

// Records the common script events it is sent, reading the event while it is alive.
struct RecordingEngine : ScriptEngineProtocol
{
    // code stays -1 and assetId stays empty when the event source is not an EventAssetsManagerEx.
    struct Call
    {
        int handler = 0;
        std::string name;
        std::string className;
        int code = -1;
        std::string assetId;
    };

    int getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int) override {}
    int reallocateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int executeGlobalFunction(const char*, int, int) override { return 0; }
    // Only COMMON events are recorded, with a return of 1; any other type returns 0 and leaves
    // calls unchanged.
    int sendEvent(ScriptEvent* evt) override
    {
        if (evt->type != ScriptEventType::COMMON)
            return 0;
        auto* data = static_cast<CommonScriptData*>(evt->data);
        Call call;
        call.handler = data->handler;
        call.name = data->eventName;
        call.className = data->eventSourceClassName;
        // The source is a Ref, so dynamic_cast picks out the assets-manager events that carry a
        // code and an asset id.
        if (auto* event = dynamic_cast<EventAssetsManagerEx*>(data->eventSource))
        {
            call.code = static_cast<int>(event->getEventCode());
            call.assetId = event->getAssetId();
        }
        calls.push_back(call);
        return 1;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

    std::vector<Call> calls;
};

} // namespace

// Each manager's eventNameOf gives a listener ID with the shown prefix, and the two IDs differ, so
// a listener made for one manager is dispatched only that manager's events.
TEST_F(HotUpdateTest, EachListenerHearsItsOwnManagerOnly)
{
    // Managers without a storage folder stay uninitialised: update() sends event 0 at once.
    auto* first = new AssetsManagerEx("");
    auto* second = new AssetsManagerEx("");
    const std::string a = EventListenerAssetsManagerEx::eventNameOf(first);
    const std::string b = EventListenerAssetsManagerEx::eventNameOf(second);
    EXPECT_EQ(a.rfind("__cc_assets_manager_0x", 0), 0u) << a;
    EXPECT_NE(a, b);

    std::vector<const AssetsManagerEx*> heard;
    auto* listener = EventListenerAssetsManagerEx::create(
        first, [&](EventAssetsManagerEx* event) { heard.push_back(event->getAssetsManagerEx()); });
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    ::testing::internal::CaptureStdout();
    // second runs first, so a listener that heard every manager would have second at heard[0] and
    // fail the comparison below.
    second->update();
    first->update();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The stdout line shows that update() took the uninitialised path.
    EXPECT_NE(out.find("AssetsManagerEx : Manifests uninited.\n"), std::string::npos);
    EXPECT_EQ(heard, std::vector<const AssetsManagerEx*>{first});

    dispatcher->removeEventListener(listener);
    first->release();
    second->release();
}

TEST_F(HotUpdateTest, AListenerNeedsBothAManagerAndACallback)
{
    ASSERT_NE(makeManager(), nullptr);
    // create still returns a listener when the callback or the manager is null, but checkAvailable
    // rejects both.
    auto* without = EventListenerAssetsManagerEx::create(manager, nullptr);
    ASSERT_NE(without, nullptr);
    EXPECT_FALSE(without->checkAvailable());
    auto* orphan = EventListenerAssetsManagerEx::create(nullptr, [](EventAssetsManagerEx*) {});
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->checkAvailable());

    int calls = 0;
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx*) { ++calls; });
    EXPECT_TRUE(listener->checkAvailable());
    auto* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_EQ(copy->getListenerID(), EventListenerAssetsManagerEx::eventNameOf(manager));

    // The last two constructor arguments are the curl codes read back below, and setExtraInfo
    // supplies the 300 bytes and 4 files.
    EventAssetsManagerEx event(EventListenerAssetsManagerEx::eventNameOf(manager), manager, Code::PROGRESS, 12.5f,
                               50.0f, "x", "m", 1, 2);
    event.setExtraInfo(300, 4);
    EXPECT_EQ(event.getTotalBytes(), 300);
    EXPECT_EQ(event.getTotalFiles(), 4);
    EXPECT_EQ(event.getCURLECode(), 1);
    EXPECT_EQ(event.getCURLMCode(), 2);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(copy, 1);
    // Only the clone is added to the dispatcher, so the single call proves that the clone carries
    // the original's callback.
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_EQ(calls, 1) << "the clone calls the same callback";
    Director::getInstance()->getEventDispatcher()->removeEventListener(copy);
}

TEST_F(HotUpdateTest, ScriptListenersReceiveEachEventThroughTheScriptEngine)
{
    auto* engine = new RecordingEngine;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    // The server announces patch 3, the bundle's own patch, so one step yields exactly two events,
    // 5 then 3.
    publishDiff(3, {});
    ASSERT_NE(makeManager(), nullptr);
    // A script handler of 0 is refused with nullptr, and 42 is accepted.
    EXPECT_EQ(EventListenerAssetsManagerEx::createForScript(manager, 0), nullptr);
    auto* scriptListener = EventListenerAssetsManagerEx::createForScript(manager, 42);
    ASSERT_NE(scriptListener, nullptr);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(scriptListener, 1);

    ASSERT_TRUE(step());
    ASSERT_EQ(engine->calls.size(), 2u);
    for (const auto& call : engine->calls)
    {
        EXPECT_EQ(call.handler, 42);
        // Both events reach the engine with an empty event name and the script-side class name.
        EXPECT_EQ(call.name, "");
        EXPECT_EQ(call.className, "cc.EventAssetsManagerEx");
    }
    EXPECT_EQ(engine->calls[0].code, 5);
    EXPECT_EQ(engine->calls[0].assetId, "@version");
    EXPECT_EQ(engine->calls[1].code, 3);

    // Without a script engine the script listener drops what it hears.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    // There is no assertion: the test requires only that this dispatch returns without a script
    // engine.
    EventAssetsManagerEx event(EventListenerAssetsManagerEx::eventNameOf(manager), manager, Code::PROGRESS);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    Director::getInstance()->getEventDispatcher()->removeEventListener(scriptListener);
}

TEST_F(HotUpdateTest, TheInstanceIsTheManagerLastCreated)
{
    // The fixture makes its managers through OpenManager::make, so no instance exists yet.
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr);
    AssetsManagerEx* made = AssetsManagerEx::create(nullptr, storage());
    ASSERT_NE(made, nullptr);
    // This retain keeps made alive after the pool clear at the end of the test.
    made->retain();
    EXPECT_EQ(AssetsManagerEx::getInstance(), made);
    EXPECT_EQ(made->getStoragePath(), storage());
    EXPECT_EQ(made->getMaxConcurrentTask(), 32);
    made->setMaxConcurrentTask(0);
    // A limit of 0 is raised to 1.
    EXPECT_EQ(made->getMaxConcurrentTask(), 1) << "at least one download slot";

    // A manager a script makes and drops does not take the instance with it.
    auto* scripted = new AssetsManagerEx(storage());
    // The manager was made with new and released once, so it is destroyed here, yet the instance
    // still points at made.
    scripted->release();
    EXPECT_EQ(AssetsManagerEx::getInstance(), made);

    // Clearing the pool removes the autorelease reference, so the release below destroys made, and
    // destroying it clears the instance.
    PoolManager::getInstance()->getCurrentPool()->clear();
    made->release();
    EXPECT_EQ(AssetsManagerEx::getInstance(), nullptr);
}
