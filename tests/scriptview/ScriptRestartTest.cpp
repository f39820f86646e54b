// Callbacks a script set before the script engine was replaced (the restart
// after an update): focus listeners, their clones and web views fire them
// without touching the closed state or calling into the new one.

#include <string>

#include <lua.hpp>

#include "core/AutoreleasePool.h"
#include "core/EventListenerFocus.h"
#include "director/DirectorFixture.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "ui/Button.h"
#include "ui/UIWebViewWrapper.h"
#include "ui/WebView.h"
#include "ui/WebViewImpl.h"

using namespace director_test;

namespace {

using experimental::ui::WebView;

// Converts a Lua global to T through the binding and retains it, so the object outlives the state
// that made it; the caller must release it. A failed conversion records a test failure and returns
// null without a retain.
template <class T> T* global(lua_State* L, const char* name, const char* luaType)
{
    lua_getglobal(L, name);
    T* object = nullptr;
    EXPECT_TRUE(luaval_to_object(L, -1, luaType, &object, "test") && object) << name;
    lua_pop(L, 1);
    if (object)
        object->retain();
    return object;
}

// The engine and the handler registry go before the Director fixture tears down.
class ScriptRestartTest : public DirectorTest
{
protected:
    void TearDown() override
    {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptHandlerMgr::destroyInstance();
        DirectorTest::TearDown();
    }
};

TEST_F(ScriptRestartTest, FocusAndWebViewCallbacksOfAClosedStateFireWithoutIt)
{
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    ASSERT_EQ(luaL_dostring(L, R"(
        calls = 0
        listener = cc.EventListenerFocus:create()
        listener:registerScriptHandler(function() calls = calls + 1 end)
        copy = listener:clone()
        view = ccexp.WebView:create()
        view:setOnShouldStartLoading(function() calls = calls + 1 return true end)
        view:setOnDidFinishLoading(function() calls = calls + 1 end)
        view:setOnDidFailLoading(function() calls = calls + 1 end)
        button = ccui.Button:create()
    )"),
              0)
        << lua_tostring(L, -1);
    // The retains matter: the autorelease pool is cleared once the first engine is removed, and
    // these four must survive that to fire their callbacks afterwards.
    auto* listener = global<EventListenerFocus>(L, "listener", "cc.EventListenerFocus");
    auto* copy = global<EventListenerFocus>(L, "copy", "cc.EventListenerFocus");
    auto* view = global<WebView>(L, "view", "ccexp.WebView");
    auto* button = global<ui::Button>(L, "button", "ccui.Button");
    ASSERT_TRUE(listener && copy && view && button);

    // Before the restart the script hears them.
    listener->onFocusChanged(nullptr, button);
    copy->onFocusChanged(button, nullptr);
    view->getImpl()->getWrapper()->didFinishLoading("http://127.0.0.1/");
    ASSERT_EQ(luaL_dostring(L, "return calls"), 0);
    // Three calls: the focus handler through the listener, then through its clone, then the
    // finish-loading callback.
    EXPECT_EQ(lua_tointeger(L, -1), 3);

    // Removing the engine and clearing the pool act as the restart. L is then fetched again from
    // the engine getInstance returns. Setting calls to 100 means any callback that reached the new
    // state would change it.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    PoolManager::getInstance()->getCurrentPool()->clear();
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
    ASSERT_EQ(luaL_dostring(L, "calls = 100"), 0);

    listener->onFocusChanged(nullptr, button);
    copy->onFocusChanged(button, nullptr);
    UIWebViewWrapper* wrapper = view->getImpl()->getWrapper();
    // allowed starts true, so the check below passes only if the decision callback is called with
    // a policy other than Allow.
    bool allowed = true;
    wrapper->decidePolicyForNavigationAction(nullptr, "http://127.0.0.1/", [&](WKNavigationActionPolicy policy) {
        allowed = policy == WKNavigationActionPolicy::Allow;
    });
    wrapper->didFinishLoading("http://127.0.0.1/");
    wrapper->didFailLoading("http://127.0.0.1/");
    EXPECT_FALSE(allowed) << "no answer from a closed state: the page does not load";
    ASSERT_EQ(luaL_dostring(L, "return calls"), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 100) << "nothing reached the new state";
    // Only the returned count is on the stack, so none of the fired callbacks left values on the
    // new state.
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);

    // Balances the retain that global took for each object.
    for (Ref* object :
         {static_cast<Ref*>(listener), static_cast<Ref*>(copy), static_cast<Ref*>(view), static_cast<Ref*>(button)})
        object->release();
}

} // namespace
