#include "scripting/lua/LuaAsync.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include <lua.hpp>
#include <tolua++.h>

#include "core/AsyncTaskPool.h"
#include "core/Log.h"
#include "core/ScriptSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaExtensions.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/SocketSelectSupport.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

// Lives until the process ends: a wait on the worker thread may still use it.
struct Selector
{
    int highestFd;
    int waitResult;
    fd_set readSet;
    fd_set writeSet;
    char itabKey[48];
    char rtabKey[48];
    char wtabKey[48];
    // Positive between waits, negated while one runs.
    int handler;
    t_timeout timeout;
    // From the start of select until its wait completes; a callback id of 0
    // (no function) cannot show it by its sign.
    bool busy;
};

// Selectors this module made: a light userdata from anywhere else is refused.
// Never destroyed, like the selectors: a worker may still wait on one while
// the process exits.
std::unordered_set<Selector*>& knownSelectors()
{
    static auto* selectors = new std::unordered_set<Selector*>();
    return *selectors;
}

// The stack of the current script engine, or null when none is installed.
LuaStack* currentStack()
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine || engine->getScriptType() != kScriptTypeLua)
        return nullptr;
    return static_cast<LuaEngine*>(engine)->getLuaStack();
}

// Whether two states (a state and its coroutines) share one registry.
bool sameMachine(lua_State* a, lua_State* b)
{
    return lua_topointer(a, LUA_REGISTRYINDEX) == lua_topointer(b, LUA_REGISTRYINDEX);
}

[[noreturn]] void argumentError(lua_State* L, int index, const char* expected)
{
    tolua_Error err = {};
    err.index = index;
    err.array = 0;
    err.type = expected;
    tolua_error(L, "#ferror in function '_select'.", &err);
    __builtin_unreachable();
}

Selector* toSelector(lua_State* L, int index)
{
    auto* selector = static_cast<Selector*>(lua_touserdata(L, index));
    return selector && knownSelectors().count(selector) ? selector : nullptr;
}

int new_selector(lua_State* L)
{
    auto* selector = static_cast<Selector*>(std::malloc(sizeof(Selector)));
    if (!selector)
        return luaL_error(L, "new_selector: not enough memory");
    selector->highestFd = -1;
    selector->waitResult = -1;
    FD_ZERO(&selector->readSet);
    FD_ZERO(&selector->writeSet);
    snprintf(selector->itabKey, sizeof(selector->itabKey), "__kxasync_SELECT_ITAB_%p__", static_cast<void*>(selector));
    snprintf(selector->rtabKey, sizeof(selector->rtabKey), "__kxasync_SELECT_RTAB_%p__", static_cast<void*>(selector));
    snprintf(selector->wtabKey, sizeof(selector->wtabKey), "__kxasync_SELECT_WTAB_%p__", static_cast<void*>(selector));
    selector->handler = 0;
    timeout_init(&selector->timeout, -1, -1);
    selector->busy = false;
    knownSelectors().insert(selector);
    lua_pushlightuserdata(L, selector);
    return 1;
}

// Calls the function under its 3 arguments on top of L: through the engine's
// stack when L is its state, else (a coroutine) on L under the error handler.
void callNow(lua_State* L, LuaStack* stack)
{
    if (stack && stack->getLuaState() == L)
    {
        stack->executeFunction(3);
        return;
    }
    const int function = lua_gettop(L) - 3;
    lua_pushstring(L, "__G__TRACKBACK__");
    lua_rawget(L, LUA_GLOBALSINDEX);
    int handler = 0;
    if (lua_isfunction(L, -1))
    {
        lua_insert(L, function);
        handler = function;
    }
    else
        lua_pop(L, 1);
    if (lua_pcall(L, 3, 1, handler) != 0)
    {
        if (!handler)
            log("[LUA ERROR] %s", lua_tostring(L, -1));
    }
    lua_pop(L, handler ? 2 : 1);
}

struct Completion
{
    Selector* selector;
    LuaStack* stack;
};

// Pushes the callback's three values and calls it; runs under lua_cpcall, so
// an error raised while the values are made (a script's failing finalizer
// run by an allocation) is caught instead of aborting the process.
int deliver(lua_State* L)
{
    const Completion* completion = static_cast<const Completion*>(lua_touserdata(L, 1));
    Selector* selector = completion->selector;
    lua_settop(L, 0);
    lua_getfield(L, LUA_REGISTRYINDEX, selector->itabKey);
    lua_getfield(L, LUA_REGISTRYINDEX, selector->rtabKey);
    lua_getfield(L, LUA_REGISTRYINDEX, selector->wtabKey);
    if (!lua_istable(L, 1) || !lua_istable(L, 2) || !lua_istable(L, 3))
    {
        lua_settop(L, 0);
        return 0;
    }
    if (selector->waitResult <= 0)
    {
        lua_pushnil(L);
        lua_pushnil(L);
        lua_pushstring(L, selector->waitResult == 0 ? "timeout" : "failed");
    }
    else
    {
        const int limit = selector->highestFd + 1;
        socketset::appendReadySockets(L, 2, 0, 1, &selector->readSet, limit);
        socketset::appendReadySockets(L, 3, 0, 1, &selector->writeSet, limit);
        socketset::pushAssociative(L, 2);
        socketset::pushAssociative(L, 3);
        lua_pushnil(L);
    }
    completion->stack->executeFunctionByHandler(selector->handler, 3);
    return 0;
}

void complete(Selector* selector, lua_State* L, const std::shared_ptr<const bool>& alive)
{
    const int handler = -selector->handler;
    selector->handler = handler;
    selector->busy = false;
    // The engine may have restarted since select: the state that asked is
    // closed (or replaced, maybe at the same address) and must not be touched.
    LuaStack* stack = currentStack();
    if (!*alive || !stack || stack->getLuaState() != L)
        return;
    Completion completion{selector, stack};
    if (lua_cpcall(L, deliver, &completion) != 0)
    {
        log("[LUA ERROR] %s", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

int select(lua_State* L)
{
    const int argc = lua_gettop(L);
    if (argc != 5)
        return luaL_error(L, "_select has wrong number of arguments: %d, was expecting 5 \n", argc);
    if (!lua_isuserdata(L, 1))
        argumentError(L, 1, "userdata");
    if (!lua_isnumber(L, 4))
        argumentError(L, 4, "number");
    Selector* selector = toSelector(L, 1);
    if (!selector)
        argumentError(L, 1, "kxasync selector");
    if (selector->handler < 0 || selector->busy)
        return luaL_error(L, "_select running\n");

    // Busy from here: getfd and dirty are script code that may call select again.
    selector->busy = true;
    selector->highestFd = -1;
    selector->waitResult = -1;
    FD_ZERO(&selector->readSet);
    FD_ZERO(&selector->writeSet);
    const double timeout = lua_tonumber(L, 4);

    lua_newtable(L); // 6: descriptor -> socket
    lua_newtable(L); // 7: read result
    lua_newtable(L); // 8: write result
    // An error raised by a socket list must not leave the selector busy.
    struct Release
    {
        Selector* selector;
        bool armed = true;
        ~Release()
        {
            if (armed)
                selector->busy = false;
        }
    } release{selector};
    socketset::collectDescriptors(L, 2, 6, &selector->readSet, &selector->highestFd);
    socketset::collectDescriptors(L, 3, 6, &selector->writeSet, &selector->highestFd);

    LuaStack* stack = currentStack();
    if (stack && !sameMachine(stack->getLuaState(), L))
        stack = nullptr;

    if (socketset::takeBufferedSockets(L, 2, 7, &selector->readSet) > 0)
    {
        if (!lua_isfunction(L, 5))
            argumentError(L, 5, "function");
        selector->busy = false;
        release.armed = false;
        lua_pushvalue(L, 5);
        socketset::pushAssociative(L, 7);
        lua_pushnil(L);
        lua_pushnil(L);
        callNow(L, stack);
        return 1;
    }

    timeout_init(&selector->timeout, timeout, -1);
    timeout_markstart(&selector->timeout);

    lua_pushstring(L, selector->itabKey);
    lua_pushvalue(L, 6);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, selector->rtabKey);
    lua_pushvalue(L, 7);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, selector->wtabKey);
    lua_pushvalue(L, 8);
    lua_rawset(L, LUA_REGISTRYINDEX);

    const int handler = toluafix_ref_function(L, 5, selector->handler);
    selector->handler = -handler;
    release.armed = false;

    // The completion calls through the engine's own state, the one the
    // registry entries live in, even when select ran in a coroutine.
    lua_State* engineState = stack ? stack->getLuaState() : L;
    // One flag for the state and its coroutines: they close together.
    std::shared_ptr<const bool> alive = luaStateAliveFlag(L);
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_SOCKET_SELECT,
        [selector, engineState, alive](void*) { complete(selector, engineState, alive); }, nullptr,
        [selector] {
            selector->waitResult = socket_select(selector->highestFd + 1, &selector->readSet, &selector->writeSet,
                                                 nullptr, &selector->timeout);
        });
    lua_settop(L, 1);
    return 1;
}

const luaL_Reg kAsyncFunctions[] = {
    {"new_selector", new_selector},
    {"select", select},
    {nullptr, nullptr},
};

} // namespace

int luaopen_async(lua_State* L)
{
    luax_openModule(L, "kxasync", kAsyncFunctions, nullptr);
    return 1;
}

} // namespace tessera
