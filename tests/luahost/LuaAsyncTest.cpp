// The "kxasync" module: select's argument rules and messages, waits on the
// socket-select queue reported on a later frame (timeout, readable, writable),
// buffered data reported at once, one wait per selector, and completions that
// find the script engine restarted.

#include <chrono>
#include <thread>

#include "EngineFixture.h"
#include "core/AsyncTaskPool.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/ScriptSupport.h"

using namespace tessera;

namespace {

// Each test gets a loopback pair from LuaSocket, with client connected to peer, and a record
// function that appends each callback's arguments to calls.
class LuaAsyncTest : public luahost_test::LuaEngineTest
{
protected:
    void SetUp() override
    {
        LuaEngineTest::SetUp();
        // traceback replaces __G__TRACKBACK__, so any script error reported through it fails the
        // test.
        lua_register(L, "__G__TRACKBACK__", traceback);
        // Binding port 0 lets the system pick a free port, which getsockname then reads back for
        // the client.
        run(R"(
            kxasync = require "kxasync"
            socket = require "socket"
            server = assert(socket.bind("127.0.0.1", 0))
            local _, port = server:getsockname()
            client = assert(socket.connect("127.0.0.1", port))
            peer = assert(server:accept())
            calls = {}
            -- Records each callback's arguments in `calls`.
            function record(readable, writable, err)
                calls[#calls + 1] = {readable = readable, writable = writable, err = err}
            end
        )");
    }

    void TearDown() override
    {
        // Closes all three sockets so none outlives the test.
        run("client:close() peer:close() server:close()");
        LuaEngineTest::TearDown();
    }

    static int traceback(lua_State* state)
    {
        ADD_FAILURE() << "script error: " << lua_tostring(state, 1);
        // Returns no values, so the recorded failure is its only effect.
        return 0;
    }

    // The error message the code raises ("no error" when none).
    std::string error(const std::string& code)
    {
        std::string message = "no error";
        if (luaL_dostring(L, code.c_str()) != 0)
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_settop(L, 0);
        return message;
    }

    int number(const char* expression)
    {
        // The status is not checked. If the expression fails, the message left on top converts to
        // 0.
        luaL_dostring(L, (std::string("return ") + expression).c_str());
        const int n = static_cast<int>(lua_tointeger(L, -1));
        lua_settop(L, 0);
        return n;
    }

    // Runs frames until the expression is true or the limit passes.
    bool pumpUntil(const char* expression, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        for (;;)
        {
            // Checked before each frame, so an expression that is already true returns without
            // advancing the scheduler.
            luaL_dostring(L, (std::string("return ") + expression).c_str());
            const bool done = lua_toboolean(L, -1) != 0;
            lua_settop(L, 0);
            if (done)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            // One 16 ms frame per pass delivers finished waits, and the 2 ms sleep gives a wait
            // time to end between frames.
            scheduler->update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// Sorting the keys makes the joined list independent of pairs order.
TEST_F(LuaAsyncTest, ModuleHoldsOnlyItsTwoFunctions)
{
    run(R"(
        local keys = {}
        for k in pairs(kxasync) do keys[#keys + 1] = k end
        table.sort(keys)
        names = table.concat(keys, ",")
    )");
    lua_getglobal(L, "names");
    EXPECT_STREQ(lua_tostring(L, -1), "new_selector,select");
    lua_settop(L, 0);
}

TEST_F(LuaAsyncTest, ArgumentErrors)
{
    run("sel = kxasync.new_selector()");
    // select needs exactly five arguments, a selector from new_selector as the first and a number
    // as the timeout. io.stdout, a userdata of another kind, is refused too. Every descriptor from
    // getfd must fit the set, and even 1024 does not.
    const struct
    {
        const char* code;
        const char* want;
    } cases[] = {
        {"kxasync.select(sel, {peer}, nil, 1)", "_select has wrong number of arguments: 4, was expecting 5 \n"},
        {"kxasync.select()", "_select has wrong number of arguments: 0, was expecting 5 \n"},
        {"kxasync.select(sel, {peer}, nil, 1, record, 6)",
         "_select has wrong number of arguments: 6, was expecting 5 \n"},
        {"kxasync.select(1, {peer}, nil, 1, record)",
         "error in function '_select'.\n     argument #1 is 'number'; 'userdata' expected.\n"},
        {"kxasync.select(sel, {peer}, nil, 'soon', record)",
         "error in function '_select'.\n     argument #4 is 'string'; 'number' expected.\n"},
        {"kxasync.select(io.stdout, {peer}, nil, 1, record)", "error in function '_select'."},
        {"kxasync.select(sel, 5, nil, 1, record)", "table expected, got number"},
        {"kxasync.select(sel, {{getfd = function() return 5000 end}}, nil, 1, record)",
         "descriptor too large for set size"},
        {"kxasync.select(sel, {{getfd = function() return 1e300 end}}, nil, 1, record)",
         "descriptor too large for set size"},
        {"kxasync.select(sel, nil, {{getfd = function() return 1024 end}}, 1, record)",
         "descriptor too large for set size"},
        // getfd is script code: a select from inside it finds the selector busy.
        {"kxasync.select(sel, {{getfd = function() kxasync.select(sel, nil, nil, 0, record) end}}, nil, 1, record)",
         "_select running\n"},
    };
    for (const auto& c : cases)
    {
        // Matched as substrings, so a case may give only the start of its message.
        const std::string got = error(c.code);
        EXPECT_NE(got.find(c.want), std::string::npos) << c.code << "\n-> " << got;
    }
    // None of them left the selector busy or queued a wait.
    run("r = kxasync.select(sel, nil, nil, 0, record)");
    EXPECT_TRUE(pumpUntil("#calls == 1"));
    EXPECT_EQ(number("#calls"), 1);
}

TEST_F(LuaAsyncTest, TimeoutIsReportedOnALaterFrame)
{
    // Timed from before select, the 0.1 s timeout is checked against 90 ms, which leaves a 10 ms
    // margin.
    const auto start = std::chrono::steady_clock::now();
    // select returns the selector itself and calls nothing before returning.
    run(R"(
        sel = kxasync.new_selector()
        returned = kxasync.select(sel, {peer}, nil, 0.1, record)
        assert(returned == sel)
        assert(#calls == 0)
    )");
    ASSERT_TRUE(pumpUntil("#calls == 1"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    // A timeout gives nil for both lists and err set to timeout.
    run(R"(
        local c = calls[1]
        assert(c.readable == nil and c.writable == nil and c.err == "timeout", tostring(c.err))
    )");
}

TEST_F(LuaAsyncTest, ReadableAndWritableSocketsInLuaSocketsShapes)
{
    // Results take LuaSocket's select shape. Each ready socket sits at an index and also as a key
    // mapping to that index, and a list with nothing ready is an empty table.
    run(R"(
        sel = kxasync.new_selector()
        client:send("x")
        kxasync.select(sel, {peer}, nil, 2, record)
    )");
    ASSERT_TRUE(pumpUntil("#calls == 1"));
    run(R"(
        local c = calls[1]
        assert(c.err == nil)
        assert(c.readable[1] == peer and c.readable[peer] == 1 and c.readable[2] == nil)
        assert(next(c.writable) == nil)
        assert(peer:receive(1) == "x")
        -- recvt nil, sendt a connected socket: writable.
        kxasync.select(sel, nil, {client}, 2, record)
    )");
    ASSERT_TRUE(pumpUntil("#calls == 2"));
    run(R"(
        local c = calls[2]
        assert(c.err == nil and next(c.readable) == nil)
        assert(c.writable[1] == client and c.writable[client] == 1)
        -- Both lists, both ready; sockets not ready are left out.
        client:send("y")
        kxasync.select(sel, {peer, client}, {client}, 2, record)
    )");
    ASSERT_TRUE(pumpUntil("#calls == 3"));
    run(R"(
        local c = calls[3]
        assert(c.readable[1] == peer and c.readable[2] == nil and c.readable[client] == nil)
        assert(c.writable[1] == client)
    )");
}

TEST_F(LuaAsyncTest, BufferedDataIsReportedAtOnce)
{
    // Data already in peer's buffer is reported before select returns, with writable nil. The call
    // returns an empty table instead of the selector, and client, with nothing buffered, is left
    // out.
    run(R"(
        sel = kxasync.new_selector()
        client:send("ab\n")
        assert(peer:receive(1) == "a")   -- the rest stays in peer's buffer
        assert(peer:dirty())
        returned = kxasync.select(sel, {client, peer}, nil, 5, record)
        assert(#calls == 1, "called before select returned")
        assert(type(returned) == "table" and next(returned) == nil)
        local c = calls[1]
        assert(c.readable[1] == peer and c.readable[peer] == 1 and c.readable[2] == nil)
        assert(c.writable == nil and c.err == nil)
        -- Without a function to call, buffered data is an argument error.
        ok, message = pcall(kxasync.select, sel, {peer}, nil, 5, 42)
        assert(not ok and message:find("argument #5", 1, true), message)
    )");
    // No wait was queued.
    for (int i = 0; i < 10; ++i)
        Director::getInstance()->getScheduler()->update(0.016f);
    // Had a wait been queued as well, the ten frames would have delivered a second call.
    EXPECT_EQ(number("#calls"), 1);
}

TEST_F(LuaAsyncTest, OneWaitPerSelectorAndOneHandlerId)
{
    // Counts the handler ids, which are the entries of the registry table
    // toluafix_refid_function_mapping.
    auto handlers = [&] {
        return number("(function() local n = 0 for _ in pairs(debug.getregistry()."
                      "toluafix_refid_function_mapping) do n = n + 1 end return n end)()");
    };
    const int before = handlers();
    // A second select on a waiting selector is refused with _select running, while a new selector
    // may wait at once. Both waits time out, giving two calls.
    run(R"(
        sel = kxasync.new_selector()
        kxasync.select(sel, {peer}, nil, 0.05, record)
        ok, message = pcall(kxasync.select, sel, {peer}, nil, 0.05, record)
        assert(not ok and message == "_select running\n", message)
        other = kxasync.new_selector()
        kxasync.select(other, {peer}, nil, 0.05, record)   -- another selector may wait meanwhile
    )");
    ASSERT_TRUE(pumpUntil("#calls == 2"));
    // Once its wait has ended, sel accepts a select with a different function.
    run("kxasync.select(sel, {peer}, nil, 0.01, function(r, w, e) calls[#calls + 1] = {err = e, again = true} end)");
    ASSERT_TRUE(pumpUntil("#calls == 3"));
    run("assert(calls[3].again and calls[3].err == 'timeout')");
    EXPECT_EQ(handlers(), before + 2) << "a selector keeps one handler id across its waits";
}

TEST_F(LuaAsyncTest, SelectFromACoroutineCallsBackOnTheMainState)
{
    // The select is made inside a coroutine that then stays suspended at its yield, yet record is
    // still called when frames run.
    run(R"(
        sel = kxasync.new_selector()
        client:send("z")
        co = coroutine.create(function()
            kxasync.select(sel, {peer}, nil, 2, record)
            coroutine.yield()
        end)
        assert(coroutine.resume(co))
    )");
    ASSERT_TRUE(pumpUntil("#calls == 1"));
    run("assert(calls[1].readable[1] == peer)");
}

TEST_F(LuaAsyncTest, CompletionAfterARestartIsDropped)
{
    // Finds record's handler id and every registry key of the __kxasync_SELECT_ form, joined with
    // spaces, to plant them in the new state.
    run(R"(
        sel = kxasync.new_selector()
        kxasync.select(sel, {peer}, nil, 0.2, record)
        for k, v in pairs(debug.getregistry().toluafix_refid_function_mapping) do
            if v == record then handler = k end
        end
        keys = {}
        for k in pairs(debug.getregistry()) do
            if type(k) == "string" and k:find("^__kxasync_SELECT_") then keys[#keys + 1] = k end
        end
        keys = table.concat(keys, " ")
    )");
    const int handler = number("handler");
    ASSERT_GT(handler, 0);
    lua_getglobal(L, "keys");
    const std::string keys = lua_tostring(L, -1);
    lua_settop(L, 0);

    // The restart after an update: the old state closes while the wait runs.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    PoolManager::getInstance()->getCurrentPool()->clear();
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
    // The new state needs its own traceback. The run below splits the joined keys back with
    // gmatch('%S+'), gives each an empty table, and puts a function that raises at the old handler
    // id.
    lua_register(L, "__G__TRACKBACK__", traceback);
    // The new state may sit at the old one's address; give it everything the
    // completion would look up there, so only the state check stands between.
    run("for k in ('" + keys +
        "'):gmatch('%S+') do debug.getregistry()[k] = {} end "
        "debug.getregistry().toluafix_refid_function_mapping[" +
        std::to_string(handler) + "] = function() error('called in the new state') end");

    // 500 ms of frames outlast the 0.2 s timeout, so the old wait ends within them, and any call
    // into the planted function would fail the test. The sockets and modules are rebuilt
    // afterwards so TearDown can close client, peer and server in the new state.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end)
    {
        Director::getInstance()->getScheduler()->update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The fixture's sockets went with the old state.
    run(R"(
        kxasync = require "kxasync"
        socket = require "socket"
        server = assert(socket.bind("127.0.0.1", 0))
        local _, port = server:getsockname()
        client = assert(socket.connect("127.0.0.1", port))
        peer = assert(server:accept())
    )");
}

} // namespace
