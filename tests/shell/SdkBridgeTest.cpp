// The SDK bridge: scripts call SDKCommon "master" through LuaObjcBridge; which requests are answered,
// when, with what, and the hooks that stand in for the missing account and payment services.

#include <lua.hpp>

#include "ShellTestSupport.h"
#include "app/AppController.h"
#include "app/SDKCommon.h"
#include "core/Director.h"
#include "core/ScriptSupport.h"
#include "platform/linux/CCEAGLView.h"
#include "scripting/lua/LuaBridge.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

using namespace tessera;
using namespace shell_test;

namespace {

// The run of characters the bridge's log lines print right after the method name; the tests match
// it byte for byte.
const char* const kPlus = "\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC"
                          "\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B\xEF\xBC\x8B";

// Each test gets SDKCommon registered with the Lua bridge, no requests pending, and a fresh script
// engine holding the ask helper and the answers table.
class SdkBridgeTest : public ShellFoldersTest
{
protected:
    void SetUp() override
    {
        ShellFoldersTest::SetUp();
        // Registering makes "SDKCommon" reachable through LuaObjcBridge.callStaticMethod.
        SDKCommon::registerWithBridge();
        // Requests left pending by earlier tests are deleted, so pending counts start at zero.
        for (SDKIOS* request : SDKCommon::pendingRequests())
            SDKCommon::masterCallbackDelete(request);
        startEngine();
    }

    // A new script engine with the script side of the tests.
    void startEngine()
    {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        // ask sends funcName, bundle and a callback to SDKCommon.master; the callback appends
        // "tag=answer" to answers, and ask returns the bridge's ok and result followed by the
        // answer count right after the call, which shows whether the answer came before master
        // returned.
        run(R"(
            answers = {}
            function ask(funcName, bundle, tag)
                local ok, result = LuaObjcBridge.callStaticMethod("SDKCommon", "master", {
                    funcName = funcName, bundle = bundle,
                    callback = function(answer) answers[#answers + 1] = tag .. "=" .. answer end})
                return tostring(ok) .. " " .. tostring(result) .. " " .. #answers
            end)");
    }

    void TearDown() override
    {
        // The hook is cleared so a lambda capturing one test's locals is never called later.
        SDKCommon::setServiceHook(nullptr);
        for (SDKIOS* request : SDKCommon::pendingRequests())
            SDKCommon::masterCallbackDelete(request);
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ShellFoldersTest::TearDown();
    }

    std::string run(const std::string& code)
    {
        return captureLog([&] {
            lua_State* L = engine->getLuaStack()->getLuaState();
            // The returned string is the log written while the code ran; an error message is
            // reported as a failure and popped.
            if (luaL_dostring(L, code.c_str()) != 0)
            {
                ADD_FAILURE() << code << "\n-> " << lua_tostring(L, -1);
                lua_pop(L, 1);
            }
        });
    }

    // ask(...) from a script; its result text ("true nil <answers so far>") in *result.
    std::string ask(const std::string& funcName, const std::string& bundle, const std::string& tag,
                    std::string* result = nullptr)
    {
        // Calls the script's ask with three strings for one result; the log written during the
        // call is returned, and the result text goes to *result only when it is given.
        lua_State* L = engine->getLuaStack()->getLuaState();
        std::string out;
        const std::string logged = captureLog([&] {
            lua_getglobal(L, "ask");
            lua_pushstring(L, funcName.c_str());
            lua_pushstring(L, bundle.c_str());
            lua_pushstring(L, tag.c_str());
            if (lua_pcall(L, 3, 1, 0) != 0)
                ADD_FAILURE() << lua_tostring(L, -1);
            else
                out = lua_tostring(L, -1);
            // The stack is emptied whether or not the call failed.
            lua_settop(L, 0);
        });
        if (result)
            *result = out;
        return logged;
    }

    std::string answers()
    {
        lua_State* L = engine->getLuaStack()->getLuaState();
        // The script's answers joined with commas, so "" means no callback has run yet.
        luaL_dostring(L, "return table.concat(answers, ',')");
        std::string text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    size_t pending(const std::string& name)
    {
        size_t n = 0;
        // Counts pending requests by function name; each comparison adds 0 or 1.
        for (SDKIOS* request : SDKCommon::pendingRequests())
            n += request->getFuncName() == name;
        return n;
    }

    LuaEngine* engine = nullptr;
};

} // namespace

TEST_F(SdkBridgeTest, NotchQueryIsAnsweredBeforeTheCallReturns)
{
    // The notch answer follows the view's bottom safe-area inset: 34 answers "1", and the answer
    // count of 1 in the result shows it arrived before master returned.
    CCEAGLView* view = headlessEaglView();
    ASSERT_NE(view, nullptr);
    UIEdgeInsets insets;
    insets.bottom = 34;
    view->setSafeAreaInsets(insets);
    std::string result;
    const std::string logged = ask("isHasNotchScreen", "{}", "notch", &result);
    EXPECT_EQ(result, "true nil 1") << "bridge result true, nil; the answer already there";
    EXPECT_EQ(answers(), "notch=1");
    EXPECT_EQ(SDKCommon::pendingCount(), 0u);
    // The log holds the master line, then a line naming the request and its safeBottom value, then
    // the masterCallback line.
    EXPECT_NE(logged.find(std::string("SDKCommon:master") + kPlus + "\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find(" isHasNotchScreen "), std::string::npos) << logged;
    EXPECT_NE(logged.find("safeBottom 34.000000\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find(std::string("SDKCommon:masterCallback") + kPlus + "\n"), std::string::npos) << logged;
    EXPECT_LT(logged.find("SDKCommon:master"), logged.find("safeBottom"));

    // With zero insets the same query answers "0".
    view->setSafeAreaInsets(UIEdgeInsets());
    ask("isHasNotchScreen", "{}", "flat");
    EXPECT_EQ(answers(), "notch=1,flat=0");
}

// Only pay and commitRoleInfo requests whose bundle parses as a JSON object or array stay pending;
// a bundle that fails to parse, or is a bare string or number, is answered "1" at once with a
// "json error" log line.
TEST_F(SdkBridgeTest, PaymentAndRoleInfoAreAnsweredOnlyWhenTheirBundleIsNotJson)
{
    struct Case
    {
        const char* funcName;
        const char* bundle;
        bool answered; // with "1"
        const char* logLine;
    };
    const Case cases[] = {
        {"pay", "{}", false, "SDKIOS::pay--------------\n"},
        {"pay", "[1, 2]", false, "SDKIOS::pay--------------\n"},
        {"pay", "not json", true, "json error "},
        {"pay", "\"a bare string\"", true, "json error "},
        {"commitRoleInfo", "{\"role\": 3}", false, "SDKIOS::commit--------------\n"},
        {"commitRoleInfo", "{\"role\": ", true, "json error "},
        {"commitRoleInfo", "42", true, "json error "},
    };
    int n = 0;
    size_t expectedPending = 0;
    std::string expectedAnswers;
    // Tags run t1 to t7; answers build up in case order and the pending count grows by one for
    // each case left unanswered.
    for (const Case& c : cases)
    {
        const std::string tag = "t" + std::to_string(++n);
        const std::string logged = ask(c.funcName, c.bundle, tag);
        EXPECT_NE(logged.find(c.logLine), std::string::npos) << c.funcName << " " << c.bundle << "\n" << logged;
        if (c.answered)
            expectedAnswers += (expectedAnswers.empty() ? "" : ",") + tag + "=1";
        else
            ++expectedPending;
        EXPECT_EQ(answers(), expectedAnswers) << c.bundle;
        EXPECT_EQ(SDKCommon::pendingCount(), expectedPending) << c.bundle;
    }
}

TEST_F(SdkBridgeTest, LogoutIsAnsweredOnceWhenTheApplicationReportsIt)
{
    AppController controller;
    // With no logout pending, userLogout calls no callback.
    controller.userLogout(); // nothing pending: nothing happens
    EXPECT_EQ(answers(), "");

    ask("logout", "{}", "first");
    ask("logout", "{}", "second");
    ask("login", "{}", "login");
    EXPECT_EQ(pending("logout"), 2u);
    // With two logouts pending, one userLogout answers by name with "0": one callback runs, either
    // one, both requests leave the pending set, and the login request stays.
    const std::string logged = captureLog([&] { controller.userLogout(); });
    EXPECT_NE(logged.find(std::string("SDKCommon:masterCallbackByName") + kPlus + "\nlogout 0\n"), std::string::npos)
        << logged;
    const std::string got = answers();
    EXPECT_TRUE(got == "first=0" || got == "second=0") << got;
    EXPECT_EQ(pending("logout"), 0u) << "both leave the set";
    EXPECT_EQ(pending("login"), 1u);
}

TEST_F(SdkBridgeTest, AccountRequestsWaitForAServiceThatTheHookStandsFor)
{
    // Without a hook, login and unknown names stay pending and are never answered.
    std::string logged = ask("login", "{\"server\": 1}", "login");
    EXPECT_NE(logged.find("SDKIOS::login--------------\n"), std::string::npos) << logged;
    ask("somethingElse", "{}", "other");
    EXPECT_EQ(answers(), "");
    EXPECT_EQ(SDKCommon::pendingCount(), 2u) << "never answered on this platform";

    // A service that answers logins at once and pays later.
    std::vector<SDKIOS*> payments;
    // The hook is handed each request that master leaves pending; it can answer at once through
    // masterCallback or keep the request and answer later.
    SDKCommon::setServiceHook([&](SDKIOS* request) {
        if (request->getFuncName() == "login")
            SDKCommon::masterCallback(request, "{\"uid\": 7}");
        else if (request->getFuncName() == "pay")
            payments.push_back(request);
    });
    ask("login", "{}", "login2");
    EXPECT_EQ(answers(), "login2={\"uid\": 7}");
    ask("pay", "{\"amount\": 6}", "pay");
    // A notch query is answered inside master, so the hook never receives it.
    ask("isHasNotchScreen", "{}", "notch"); // answered already: the hook never sees it
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0]->getBundle(), "{\"amount\": 6}");
    // The id is read before answering, as the answered request then leaves the pending set.
    const int callbackId = payments[0]->getCallbackId();
    captureLog([&] { SDKCommon::masterCallback(payments[0], "paid"); });
    EXPECT_NE(answers().find("pay=paid"), std::string::npos) << answers();
    // After the answer the id no longer maps to a Lua function, so pushLuaFunctionById returns 0.
    EXPECT_EQ(LuaBridge::pushLuaFunctionById(callbackId), 0) << "the callback id is released";
    // Answered requests are gone: answering again does nothing.
    captureLog([&] { SDKCommon::masterCallbackByName("pay", "again"); });
    EXPECT_EQ(answers().find("again"), std::string::npos);
}

TEST_F(SdkBridgeTest, RequestsOfAClosedScriptStateAreDroppedSafely)
{
    // A logout left pending by the first script state.
    ask("logout", "{}", "old");
    ASSERT_EQ(pending("logout"), 1u);
    // The restart after an update: the first state closes, a new one starts.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    startEngine();
    // onLogoutSuccess removes the old state's request without calling its function in the new
    // state.
    captureLog([] { SDKIOS::onLogoutSuccess(); });
    EXPECT_EQ(pending("logout"), 0u);
    EXPECT_EQ(answers(), "") << "the old state's function is not called in the new one";

    // Without any engine, an answer only leaves the set.
    ask("logout", "{}", "new");
    ScriptEngineManager::getInstance()->removeScriptEngine();
    // With no engine installed, the answer only removes the request, and no default engine is
    // made.
    captureLog([] { SDKIOS::onLogoutSuccess(); });
    EXPECT_EQ(LuaEngine::_defaultEngine, nullptr) << "no engine is made to answer";
    EXPECT_EQ(SDKCommon::pendingCount(), 0u);
    // A new engine is started so TearDown has one to remove, as in every other test.
    startEngine();
}

TEST_F(SdkBridgeTest, RequestsWithoutNameOrBundleStayPending)
{
    // A request with no funcName, and a number instead of a callback function, stays pending under
    // the empty name.
    run(R"(LuaObjcBridge.callStaticMethod("SDKCommon", "master", {callback = 5}))");
    // A pay with no bundle is answered at once because "" is not JSON, with no callback to call.
    run(R"(LuaObjcBridge.callStaticMethod("SDKCommon", "master", {funcName = "pay"}))");
    EXPECT_EQ(pending(""), 1u);
    EXPECT_EQ(pending("pay"), 0u) << "an empty bundle is not JSON: answered (no callback to call)";
    // An empty string gives no dictionary; an object holding an array gives one.
    EXPECT_FALSE(stdstring2NSDict(""));
    EXPECT_TRUE(stdstring2NSDict("{\"a\": [1]}"));
}
