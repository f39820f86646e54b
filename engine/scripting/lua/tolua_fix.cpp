#include "scripting/lua/tolua_fix.h"

#include <cstdio>

#include <lua.hpp>
#include <tolua++.h>

#include "core/Ref.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {

namespace {

// Process-wide: ids stay unique across Lua states, so a stale id from a closed
// state can never name a function of the new one.
int s_function_ref_id = 0;

void pushRegistryTable(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// The function table is also kept under this address: every handler call
// looks it up, and a light key costs neither hashing nor a string.
char kFunctionTableKey;

void pushFunctionTable(lua_State* L)
{
    lua_pushlightuserdata(L, &kFunctionTableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

} // namespace

void toluafix_open(lua_State* L)
{
    for (const char* key : {TOLUA_REFID_PTR_MAPPING, TOLUA_REFID_TYPE_MAPPING, TOLUA_REFID_FUNCTION_MAPPING})
    {
        lua_pushstring(L, key);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, &kFunctionTableKey);
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type)
{
    if (!ptr || !p_refid || !type)
    {
        lua_pushnil(L);
        return -1;
    }
    Ref* object = static_cast<Ref*>(ptr);
    const char* luaType = getLuaTypeName(object, type);

    // tolua++ pushes nothing at all for a type without a class table.
    luaL_getmetatable(L, luaType);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered)
    {
        lua_pushnil(L);
        return -1;
    }

    if (*p_refid == 0)
    {
        *p_refid = uid;

        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        if (lua_istable(L, -1))
        {
            lua_pushinteger(L, uid);
            lua_pushlightuserdata(L, ptr);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);

        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        if (lua_istable(L, -1))
        {
            lua_pushinteger(L, uid);
            lua_pushstring(L, luaType);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }

    tolua_pushusertype(L, ptr, luaType);
    return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;
    const int top = lua_gettop(L);

    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING); // ptrs
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2); // ptrs ptr
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (!ptr)
    {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING); // types
    lua_pushinteger(L, refid);
    lua_rawget(L, -2); // types type
    if (lua_type(L, -1) != LUA_TSTRING)
    {
        printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    const char* type = lua_tostring(L, -1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -4); // types type

    // The class's own box table, or the shared one.
    luaL_getmetatable(L, type); // types type mt
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    }
    else
        lua_pushnil(L);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return -3;
    }
    // types type mt ubox
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2); // ... ubox ud
    if (lua_type(L, -1) != LUA_TUSERDATA)
    {
        lua_settop(L, top);
        return -3;
    }

    // Drop any peer table a script attached to the userdata.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);

    void** block = static_cast<void**>(lua_touserdata(L, -1));
    if (!block)
    {
        printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr, type);
        lua_settop(L, top);
        return -1;
    }
    *block = nullptr;

    lua_pop(L, 1); // ... ubox
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);

    lua_settop(L, top);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int def)
{
    if (!lua_isfunction(L, lo))
        return 0;
    const int index = lo < 0 && lo > LUA_REGISTRYINDEX ? lua_gettop(L) + lo + 1 : lo;
    pushFunctionTable(L);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return 0;
    }
    const int refid = def != 0 ? def : ++s_function_ref_id;
    lua_pushinteger(L, refid);
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return refid;
}

void toluafix_get_function_by_refid(lua_State* L, int refid)
{
    pushFunctionTable(L);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, -1, refid);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid)
{
    pushFunctionTable(L);
    if (lua_istable(L, -1))
    {
        lua_pushinteger(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

} // namespace tessera
