// The "kxdump" script module: argument counts, text conversion, and the reports it feeds.

#include <lua.hpp>

#include "ShellTestSupport.h"
#include "app/ClientDump.h"
#include "core/ScriptSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

using namespace tessera;
using namespace shell_test;

namespace {

// Every test gets a started ReportServer and the Lua engine installed as the script engine, so its
// chunks can require "kxdump".
class KxdumpTest : public ShellFoldersTest
{
protected:
    void SetUp() override
    {
        ShellFoldersTest::SetUp();
        // Called on both sides of every test, so the user info and URL a test checks start from
        // the reset state rather than from an earlier test's scripts.
        resetClientDump();
        ASSERT_TRUE(server.start());
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override
    {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        resetClientDump();
        server.stop();
        ShellFoldersTest::TearDown();
    }

    // Runs a chunk; returns its first result as text.
    std::string run(const std::string& code)
    {
        lua_State* L = engine->getLuaStack()->getLuaState();
        std::string result;
        // Loads the chunk and calls it for one result; on a load or runtime error the message on
        // top of the stack becomes a test failure and the result stays empty.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            ADD_FAILURE() << code << "\n-> " << lua_tostring(L, -1);
        else if (lua_isstring(L, -1))
            result = lua_tostring(L, -1);
        // The stack is emptied on every path so results never pile up across calls.
        lua_settop(L, 0);
        return result;
    }

    LuaEngine* engine = nullptr;
    ReportServer server;
};

} // namespace

TEST_F(KxdumpTest, ModuleTable)
{
    EXPECT_EQ(run(R"(
        local kxdump = require "kxdump"
        assert(kxdump == _G.kxdump and package.loaded.kxdump == kxdump)
        local keys = {}
        for k in pairs(kxdump) do keys[#keys + 1] = k end
        table.sort(keys)
        return table.concat(keys, " ") .. " / " .. kxdump._VERSION)"),
              "_AUTHORS _COPYRIGHT _VERSION sendException setUserInfo / LuaDump 1.0");
}

TEST_F(KxdumpTest, SetUserInfoTakesExactlyTwoArguments)
{
    run(R"(
        local kxdump = require "kxdump"
        kxdump.setUserInfo("one")
        kxdump.setUserInfo("a", "b", "c")
        kxdump.setUserInfo()
        kxdump.setUserInfo({}, "table key")
        kxdump.setUserInfo("nil value", nil)
        kxdump.setUserInfo(5, "five")
        kxdump.setUserInfo("level", 12)
        kxdump.setUserInfo("cut", "before\0after")
        kxdump.setUserInfo("url", "http://127.0.0.1:1/base/"))");
    // Only two-argument calls with string or number keys and values are kept: numbers become text
    // (5 gives "5", 12 gives "12"), text is cut at its first zero byte, and the "url" key sets the
    // report URL, its trailing slash dropped, instead of joining the user info.
    EXPECT_EQ(getUserInfo(), (std::map<std::string, std::string>{{"5", "five"}, {"cut", "before"}, {"level", "12"}}));
    EXPECT_EQ(getReportUrl(), "http://127.0.0.1:1/base");
}

TEST_F(KxdumpTest, SendExceptionSendsTheTextUpToItsFirstZeroByte)
{
    // The report URL is set through setUserInfo; sendException posts to it with "/exception"
    // appended.
    run("kxdump = require 'kxdump'; kxdump.setUserInfo('url', '" + server.url("/r") + "')");
    run(R"(kxdump.setUserInfo("scene", "title"))");
    run(R"(kxdump.sendException()
           kxdump.sendException("a", "b"))");
    // Calls with no argument or two arguments post nothing.
    EXPECT_TRUE(server.posts().empty());
    run(R"(kxdump.sendException("attempt to index nil\0hidden"))");
    ASSERT_EQ(server.posts().size(), 1u) << "sent before the call returns";
    const Post post = server.posts()[0];
    EXPECT_EQ(post.path, "/r/exception");
    // The user info set earlier travels as a form field beside the exception text.
    EXPECT_EQ(post.fields,
              (std::map<std::string, std::string>{{"exception", "attempt to index nil"}, {"scene", "title"}}));
    // A number argument is sent in its text form.
    run(R"(kxdump.sendException(404))");
    ASSERT_EQ(server.posts().size(), 2u);
    EXPECT_EQ(server.posts()[1].fields.at("exception"), "404");
}
