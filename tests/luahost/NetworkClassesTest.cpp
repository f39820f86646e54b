// The network script classes where a script alone cannot show the fault: the
// handler registry after objects die, a restart of the script engine while
// exchanges, sockets and downloads are under way, and the CCArray form of
// WebSocket creation. The Lua side of each class is in tests/lua/.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "EngineFixture.h"
#include "HttpTestSupport.h"
#include "LuaNetworkHost.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/LegacyArray.h"
#include "core/LegacyString.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "support/TempDir.h"

using namespace tessera;

namespace {

class NetworkClassesTest : public luahost_test::LuaEngineTest
{
public:
    void SetUp() override
    {
        LuaEngineTest::SetUp();
        openHost(L);
    }

    // The servers are the process's: a hold released here would stay released for the next test.
    void TearDown() override
    {
        LuaEngineTest::TearDown();
        luahost_test::stopNetworkServers();
    }

    static void openHost(lua_State* state)
    {
        lua_newtable(state);
        lua_setglobal(state, "host");
        luahost_test::registerNetworkHost(state);
    }

    // The object a global userdata holds.
    void* objectOf(const char* global)
    {
        lua_getglobal(L, global);
        void* object = lua_touserdata(L, -1) ? *static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
        lua_pop(L, 1);
        return object;
    }

    bool hasHandlers(void* object)
    {
        return ScriptHandlerMgr::getInstance()->getMapObjectHandlers().count(object) != 0;
    }
};

// A dead object leaves no handler under its address (the registry is keyed by
// address: a later object there would inherit it).
TEST_F(NetworkClassesTest, DestroyedObjectsLeaveNoHandlers)
{
    const char* const cases[] = {
        "x = cc.XMLHttpRequest:new() x:registerScriptHandler(function() fired = true end)",
        "x = cc.WebSocket:create('') for n = 0, 3 do x:registerScriptHandler(function() fired = true end, n) end",
    };
    for (const char* make : cases)
    {
        SCOPED_TRACE(make);
        run(make);
        void* first = objectOf("x");
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(hasHandlers(first));
        run("x = nil collectgarbage() collectgarbage()");
        EXPECT_FALSE(hasHandlers(first)) << "the registry still names the dead object";
    }
}

// After the script engine is replaced (its Lua state closed), nothing of the
// old state runs: the exchange in flight is answered without a handler call,
// the socket and the downloader ended with the state.
TEST_F(NetworkClassesTest, NothingReachesAClosedState)
{
    tessera_test::TempDir folder;
    run("path = '" + folder.file("restart.bin") + "'");
    run(R"(
        calls = 0
        xhr = cc.XMLHttpRequest:new()
        xhr:registerScriptHandler(function() calls = calls + 1 end)
        xhr:open('GET', host.url('http', '/slow/300'))
        xhr:send()
        ws = cc.WebSocket:create(host.url('ws'))
        for n = 0, 3 do ws:registerScriptHandler(function() calls = calls + 1 end, n) end
        d = cc.Downloader.new()
        d:setOnFileTaskSuccess(function() calls = calls + 1 end)
        d:setOnTaskError(function() calls = calls + 1 end)
        d:setOnTaskProgress(function() calls = calls + 1 end)
        d:createDownloadFileTask(host.url('download', '/hold/restart'), path)
        assert(host.pump(function() return ws:getReadyState() == 1 end), 'open')
        assert(host.pump(function()
            for _, name in ipairs(host.holding()) do if name == 'restart' then return true end end
        end), 'held')
        host.ws_send('queued', false)
    )");

    // The restart of the application shell; the old stack (autoreleased when
    // made) closes its state when the frame's pool is cleared.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    PoolManager::getInstance()->getCurrentPool()->clear();
    LuaEngine* fresh = LuaEngine::getInstance();
    ASSERT_NE(fresh, nullptr);
    ScriptEngineManager::getInstance()->setScriptEngine(fresh);
    lua_State* state = fresh->getLuaStack()->getLuaState();
    openHost(state);
    ASSERT_EQ(luaL_dostring(state, "host.release('restart')"), 0);

    const std::string log =
        luahost_test::captureLog([] { http_test::pumpUntil([] { return false; }, std::chrono::milliseconds(800)); });
    EXPECT_EQ(log.find("[LUA ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("didFinishDownloadingToURL"), std::string::npos) << "the download went on: " << log;
}

// "director_reset" closes script sockets synchronously: their close handlers
// run at once, may close again or end their own socket, and the reset returns.
TEST_F(NetworkClassesTest, DirectorResetClosesScriptSockets)
{
    run(R"(
        closed = {}
        a = cc.WebSocket:create(host.url('ws'))
        a:registerScriptHandler(function() closed[#closed + 1] = 'a' a:close() end, 2)
        b = cc.WebSocket:create(host.url('ws'))
        b:registerScriptHandler(function() closed[#closed + 1] = 'b' b[".collector"](b) end, 2)
        assert(host.pump(function() return a:getReadyState() == 1 and b:getReadyState() == 1 end), 'open')
    )");
    // The dispatcher runs once a view is set; there is none here.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    const bool wasInputEnabled = dispatcher->isInputEnabled();
    dispatcher->setEnabled(true);
    const auto start = std::chrono::steady_clock::now();
    dispatcher->dispatchCustomEvent(Director::EVENT_RESET);
    dispatcher->setEnabled(wasEnabled);
    dispatcher->setInputEnabled(wasInputEnabled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    run("table.sort(closed) result = table.concat(closed, ',') .. ' ' .. a:getReadyState() .. ' ' .. "
        "b:getReadyState()");
    lua_getglobal(L, "result");
    EXPECT_STREQ(lua_tostring(L, -1), "a,b 3 -1");
    lua_pop(L, 1);
}

// createByProtocolArray offers the array's strings in order, up to the first
// element that is not one.
TEST_F(NetworkClassesTest, ProtocolArray)
{
    tolua_usertype(L, "CCArray");
    __Array* array = __Array::create();
    array->addObject(__String::create("beta"));
    array->addObject(__String::create("alpha"));
    array->addObject(__Array::create());
    array->addObject(__String::create("ignored"));
    tolua_pushusertype(L, array, "CCArray");
    lua_setglobal(L, "protocols");

    run(R"(
        host.ws_clear()
        ws = cc.WebSocket:createByProtocolArray(host.url('ws'), protocols)
        assert(host.pump(function() return ws:getReadyState() == 1 end), 'open')
        offered = host.ws_handshakes()[1].offered:gsub(' ', '')
        chosen = ws.protocol
        ws:close()
    )");
    lua_getglobal(L, "offered");
    EXPECT_STREQ(lua_tostring(L, -1), "beta,alpha");
    lua_getglobal(L, "chosen");
    const std::string chosen = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    EXPECT_TRUE(chosen == "alpha" || chosen == "beta") << chosen;
    lua_pop(L, 2);
    run("protocols = nil ws = nil collectgarbage()");
}

} // namespace
