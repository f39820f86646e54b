#include "scripting/bindings/manual/LuaManualSupport.h"

#include <lua.hpp>
#include <tolua++.h>

#include "core/ScriptSupport.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

namespace tessera {
namespace manual {

namespace {

char kMainStateKey;

// Pushes the box table tolua++ keeps object -> userdata in for the class whose
// metatable is at mt (absolute): the class's own, else the shared one. Read
// raw: class tables are the scripts' to change.
void pushBoxTable(lua_State* L, int mt)
{
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
}

// table[object] = nil in the table on top, when it is one; pops it.
void forgetIn(lua_State* L, void* object)
{
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Drops the box entry of object (when it is the userdata at ud, or ud is 0)
// and its collector entry.
void forgetObject(lua_State* L, void* object, const char* luaType, int ud)
{
    const int top = lua_gettop(L);
    luaL_getmetatable(L, luaType);
    if (lua_istable(L, -1))
    {
        pushBoxTable(L, top + 1);
        if (lua_istable(L, -1))
        {
            lua_pushlightuserdata(L, object);
            lua_rawget(L, -2);
            const bool ours = ud == 0 || lua_rawequal(L, -1, ud);
            lua_pop(L, 1);
            if (ours)
            {
                lua_pushlightuserdata(L, object);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
    }
    lua_settop(L, top);
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    forgetIn(L, object);
}

} // namespace

bool plainUserdataAt(lua_State* L, int lo, const char* luaType, void** object)
{
    if (lua_type(L, lo) != LUA_TUSERDATA || lua_objlen(L, lo) != sizeof(void*))
        return false;
    if (!lua_getmetatable(L, lo))
        return false;
    luaL_getmetatable(L, luaType);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (same)
        *object = *static_cast<void**>(lua_touserdata(L, lo));
    return same;
}

void* checkedPlainSelf(lua_State* L, const char* luaType, const char* function, const LiveObjects& live)
{
    void* object = nullptr;
    if (!plainUserdataAt(L, 1, luaType, &object) || (object && !live.contains(object)))
        bind::wrongSelf(L, luaType, function);
    if (!object)
        bind::destroyedSelf(L, function);
    return object;
}

bool pushOwnedPlainObject(lua_State* L, void* object, const char* luaType)
{
    luaL_getmetatable(L, luaType);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered)
    {
        // tolua++ would push nothing at all.
        lua_pushnil(L);
        return false;
    }
    forgetObject(L, object, luaType, 0);
    tolua_pushusertype(L, object, luaType);
    tolua_register_gc(L, lua_gettop(L));
    return true;
}

void* takePlainObject(lua_State* L, int lo, const char* luaType, const LiveObjects& live)
{
    void* object = nullptr;
    if (!plainUserdataAt(L, lo, luaType, &object) || !live.contains(object))
        return nullptr;
    const int ud = lua_gettop(L) + 1;
    lua_pushvalue(L, lo);
    *static_cast<void**>(lua_touserdata(L, ud)) = nullptr;
    forgetObject(L, object, luaType, ud);
    lua_pop(L, 1);
    return object;
}

void rememberMainState(lua_State* L)
{
    // Only the main thread answers 1.
    const bool main = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    if (!main)
        return;
    lua_pushlightuserdata(L, &kMainStateKey);
    lua_pushlightuserdata(L, L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

lua_State* mainStateOf(lua_State* L)
{
    lua_pushlightuserdata(L, &kMainStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* main = static_cast<lua_State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return main ? main : L;
}

LuaStack* scriptStackFor(lua_State* mainState, const std::shared_ptr<const bool>& alive)
{
    if (!mainState || !alive || !*alive)
        return nullptr;
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::getInstance()->getScriptEngine());
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack && stack->getLuaState() == mainState ? stack : nullptr;
}

} // namespace manual
} // namespace tessera
