#include "scripting/lua/tolua_fix.h"

#include <cstdio>

#include <lua.hpp>
#include <tolua++.h>

#include "core/Ref.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/tolua_root.h"

namespace tessera {

namespace {

// Process-wide: ids stay unique across Lua states, so a stale id from a closed
// state can never name a function of the new one.
int s_function_ref_id = 0;

// The three tables are also kept under these addresses: handler calls and
// object pushes read them, and a light key costs neither hashing nor a string.
char kPtrTableKey;
char kTypeTableKey;
char kFunctionTableKey;
// The string "tolua_ubox", kept so detaching pushes it without allocating:
// an allocation may run script finalizers, and a detach must not fail halfway.
char kUboxNameKey;

void pushKept(lua_State* L, const char& key)
{
    lua_pushlightuserdata(L, const_cast<char*>(&key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void pushFunctionTable(lua_State* L) { pushKept(L, kFunctionTableKey); }

} // namespace

void toluafix_open(lua_State* L)
{
    const struct
    {
        const char* name;
        const char* key;
    } tables[] = {
        {TOLUA_REFID_PTR_MAPPING, &kPtrTableKey},
        {TOLUA_REFID_TYPE_MAPPING, &kTypeTableKey},
        {TOLUA_REFID_FUNCTION_MAPPING, &kFunctionTableKey},
    };
    for (const auto& table : tables)
    {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, table.name);
        lua_pushlightuserdata(L, const_cast<char*>(table.key));
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, &kUboxNameKey);
    lua_pushstring(L, "tolua_ubox");
    lua_rawset(L, LUA_REGISTRYINDEX);
    tolua_root_open(L);
    luaProtectOpen(L);
}

int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type)
{
    if (!ptr || !p_refid || !type)
    {
        lua_pushnil(L);
        return -1;
    }
    const char* luaType = getLuaTypeName(static_cast<Ref*>(ptr), type);

    // tolua++ has nothing to push for a type without a class table. The name
    // stays below the class for the type record.
    lua_pushstring(L, luaType);
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX); // name mt
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 2);
        lua_pushnil(L);
        return -1;
    }

    pushKept(L, kPtrTableKey); // name mt ptrs
    bool record = false;
    if (*p_refid == 0)
    {
        *p_refid = uid;
        record = true;
    }
    else if (lua_istable(L, -1))
    {
        // An id set by an earlier Lua state (the script engine was replaced)
        // is recorded in this one too, so the object's destruction detaches
        // the userdata this state is about to get.
        lua_rawgeti(L, -1, *p_refid);
        record = lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    if (record)
    {
        if (lua_istable(L, -1))
        {
            lua_pushlightuserdata(L, ptr);
            lua_rawseti(L, -2, *p_refid);
        }
        pushKept(L, kTypeTableKey); // name mt ptrs types
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, -4);
            lua_rawseti(L, -2, *p_refid);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1); // name mt

    tolua_root_push_with_class(L, ptr, luaType); // name ud
    lua_remove(L, -2);
    return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;
    const int top = lua_gettop(L);

    // Both records exist once read (set to nil in place: nothing allocates).
    pushKept(L, kPtrTableKey); // ptrs
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return -2;
    }
    lua_rawgeti(L, -1, refid); // ptrs ptr
    void* ptr = lua_touserdata(L, -1);
    if (!ptr)
    {
        lua_settop(L, top);
        return -2;
    }
    lua_pushnil(L);
    lua_rawseti(L, -3, refid);
    lua_pop(L, 2);

    pushKept(L, kTypeTableKey); // types
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return -1;
    }
    lua_rawgeti(L, -1, refid); // types type
    if (lua_type(L, -1) != LUA_TSTRING)
    {
        printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    const char* type = lua_tostring(L, -1);
    lua_pushnil(L);
    lua_rawseti(L, -3, refid); // types type

    // The class's own box table, or the shared one. Class tables are the
    // scripts' to change, so the box is read raw. Nothing below allocates.
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX); // types type mt
    if (lua_istable(L, -1))
    {
        pushKept(L, kUboxNameKey);
        if (lua_type(L, -1) != LUA_TSTRING)
        {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
        }
        lua_rawget(L, -2);
    }
    else
        lua_pushnil(L);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
    }
    tolua_remove_value_from_root(L, ptr);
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

    void** block = lua_objlen(L, -1) >= sizeof(void*) ? static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
    if (!block)
    {
        printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr, type);
        lua_settop(L, top);
        return -1;
    }
    *block = nullptr;
    tolua_root_forget_box(L, lua_gettop(L));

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

int toluafix_isfunction(lua_State* L, int lo, const char*, int, tolua_Error* err)
{
    const int top = lua_gettop(L);
    const int needed = lo < 0 ? -lo : lo;
    if (needed != 0 && top >= needed && lua_isfunction(L, lo))
        return 1;
    if (err)
    {
        err->index = lo;
        err->array = 0;
        err->type = "[not function]";
    }
    return 0;
}

} // namespace tessera
