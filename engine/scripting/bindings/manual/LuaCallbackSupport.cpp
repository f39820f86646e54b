/*
 * Shared helpers for the hand-written bindings: argument count errors in two wordings, and a
 * lookup of the installed Lua engine. ScriptFunctionRef ties a registry reference to its state's
 * alive flag, so a closed state is never touched again. callHandler calls a function by its
 * reference id under pcall and restores the stack to just below the arguments.
 */
#include "scripting/bindings/manual/LuaCallbackSupport.h"

#include "core/Log.h"
#include "core/ScriptSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {
namespace manual {

int wrongCount(lua_State* L, const char* display, int argc, int expected)
{
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n", display, argc, expected);
}

int wrongCountBlank(lua_State* L, const char* display, int argc, int expected)
{
    return bind::arityError(L, bind::Format::Member, display, argc, expected);
}

ScriptFunctionRef::ScriptFunctionRef(lua_State* L, int handler)
    : _state(L), _alive(luaStateAliveFlag(L)), _handler(handler)
{}

LuaStack* ScriptFunctionRef::liveStack() const
{
    // The alive flag is checked first, so a closed state never leads to an engine lookup.
    if (!*_alive)
        return nullptr;
    LuaEngine* engine = luaEngine();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    // Returns null when the engine now runs a different state from the one the function lives in.
    return stack && stack->getLuaState() == _state ? stack : nullptr;
}

void ScriptFunctionRef::release()
{
    // The handler is zeroed even when the state has closed, so a second release or the destructor
    // does nothing.
    if (_handler != 0 && *_alive)
        toluafix_remove_function_by_refid(_state, _handler);
    _handler = 0;
}

LuaEngine* luaEngine()
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // The static_cast below relies on this script type check.
    if (!engine || engine->getScriptType() != kScriptTypeLua)
        return nullptr;
    return static_cast<LuaEngine*>(engine);
}

namespace {

// The first result as the host reads it: a number, 1 or 0 for a boolean, else 0.
void readInt(lua_State* L, void* out)
{
    int* ret = static_cast<int*>(out);
    if (lua_isnumber(L, -1))
        *ret = static_cast<int>(lua_tointeger(L, -1));
    else if (lua_isboolean(L, -1))
        *ret = lua_toboolean(L, -1);
}

} // namespace

void callHandler(lua_State* L, int handler, int numArgs, void (*read)(lua_State* L, void* context), void* context)
{
    // Example: with the stack top at 5 and numArgs 2, base is 3 and the arguments sit at 4 and 5.
    const int base = lua_gettop(L) - numArgs;
    toluafix_get_function_by_refid(L, handler); // args f
    if (!lua_isfunction(L, -1))
    {
        log("[LUA ERROR] function refid '%d' does not reference a Lua function", handler);
        lua_settop(L, base);
        return;
    }
    lua_insert(L, base + 1); // f args
    lua_getglobal(L, "__G__TRACKBACK__");
    int traceback = 0;
    if (lua_isfunction(L, -1))
    {
        lua_insert(L, base + 1); // traceback f args
        traceback = base + 1;
    }
    else
        lua_pop(L, 1);
    // One result is requested so that read can find it on top. When the traceback handler is
    // present it does the reporting itself, so the message is only logged when there is none.
    if (lua_pcall(L, numArgs, 1, traceback) != 0)
    {
        if (!traceback)
            log("[LUA ERROR] %s", lua_tostring(L, -1));
    }
    else if (read)
        read(L, context);
    // Restores the stack to base, removing the arguments, the function, the traceback handler and
    // any result or error.
    lua_settop(L, base);
}

int callHandler(lua_State* L, int handler, int numArgs)
{
    int ret = 0;
    // ret stays 0 when the call fails or the result is neither a number nor a boolean.
    callHandler(L, handler, numArgs, readInt, &ret);
    return ret;
}

} // namespace manual
} // namespace tessera
