#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "FakeBindings.h"
#include "LuaHostFixture.h"
#include "core/AutoreleasePool.h"
#include "core/ScriptSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace luahost_test {

// A LuaEngine installed as the script engine, with the fake classes registered
// and `record(result)` defined: it makes functions that write their arguments
// into the global `calls` and return result.
class LuaEngineTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Nodes made by the tests start the Director, whose console writes its
        // log into the writable folder.
        tessera::platform::setWritablePath(writable.path());
        engine = tessera::LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        tessera::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        registerFakeClasses(L);
        run("calls = {} "
            "function record(result, name) return function(...) "
            "calls[#calls + 1] = {name = name or '', n = select('#', ...), ...} return result end end");
    }

    void TearDown() override
    {
        tessera::ScriptEngineManager::getInstance()->removeScriptEngine();
        tessera::ScriptHandlerMgr::destroyInstance();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs code that must succeed; returns what it logged.
    std::string run(const std::string& code)
    {
        // Reported once the capture has ended: a failure printed while stdout is captured is lost.
        std::string error;
        bool failed = false;
        std::string log = captureLog([&] {
            if (luaL_dostring(L, code.c_str()) != 0)
            {
                failed = true;
                const char* text = lua_tostring(L, -1);
                error = text ? text : "(no message)";
                lua_pop(L, 1);
            }
        });
        if (failed)
            ADD_FAILURE() << code << "\n-> " << error << "\nlog:\n" << log;
        return log;
    }

    // Keeps the function the expression gives under a new handler id.
    int handlerFor(const std::string& expression)
    {
        if (luaL_dostring(L, ("return " + expression).c_str()) != 0)
        {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_settop(L, 0);
            return 0;
        }
        const int id = tessera::toluafix_ref_function(L, -1, 0);
        lua_settop(L, 0);
        return id;
    }

    // Registers record(result, name) for the object under the kind.
    void listen(void* object, int kind, int result = 5, const std::string& name = "")
    {
        tessera::ScriptHandlerMgr::getInstance()->addObjectHandler(
            object, handlerFor("record(" + std::to_string(result) + ", '" + name + "')"),
            static_cast<tessera::ScriptHandlerMgr::HandlerType>(kind));
    }

    // The recorded calls, "name(arg, ...)" joined by "; ": numbers %g, strings
    // quoted, tables in {} (array part), userdata as its Lua type and the name
    // the test gave its object ("?" for another). Clears the record.
    std::string calls()
    {
        std::string text;
        lua_getglobal(L, "calls");
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i)
        {
            lua_rawgeti(L, -1, i);
            lua_getfield(L, -1, "name");
            text += (i > 1 ? "; " : "") + std::string(lua_tostring(L, -1)) + "(";
            lua_pop(L, 1);
            lua_getfield(L, -1, "n");
            const int args = static_cast<int>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            for (int a = 1; a <= args; ++a)
            {
                lua_rawgeti(L, -1, a);
                text += (a > 1 ? ", " : "") + describeTop();
                lua_pop(L, 1);
            }
            text += ")";
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        run("calls = {}");
        return text;
    }

    std::string describeTop()
    {
        char number[32];
        switch (lua_type(L, -1))
        {
        case LUA_TNUMBER:
            std::snprintf(number, sizeof number, "%g", lua_tonumber(L, -1));
            return number;
        case LUA_TSTRING:
            return "'" + std::string(lua_tostring(L, -1)) + "'";
        case LUA_TTABLE:
        {
            std::string text = "{";
            const int n = static_cast<int>(lua_objlen(L, -1));
            for (int i = 1; i <= n; ++i)
            {
                lua_rawgeti(L, -1, i);
                text += (i > 1 ? ", " : "") + describeTop();
                lua_pop(L, 1);
            }
            return text + "}";
        }
        case LUA_TUSERDATA:
        {
            const std::string type = luaTypeAt(L, -1);
            const auto it = names.find(tolua_tousertype(L, -1, nullptr));
            return type + ":" + (it != names.end() ? it->second : "?");
        }
        default:
            return lua_typename(L, lua_type(L, -1));
        }
    }

    // Objects made for a test, named for calls(); released in TearDown's pool clear.
    template <typename T> T* make(const std::string& name)
    {
        T* object = new T();
        object->autorelease();
        names[object] = name;
        return object;
    }

    tessera_test::TempDir writable;
    tessera::LuaEngine* engine = nullptr;
    tessera::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    std::map<void*, std::string> names;
};

} // namespace luahost_test
