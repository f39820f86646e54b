#include "scripting/lua/tolua_root.h"

#include <lua.hpp>
#include <tolua++.h>

#include "scripting/lua/tolua_fast_index.h"

namespace tessera {

const char kRefBoxTag = 0;

namespace {

// The root table is also kept under this address: every object push reads it.
char kRootKey;
char kBoxesKey;

// Pushes the root table, creating it when missing.
void pushRoot(lua_State* L)
{
    lua_pushlightuserdata(L, &kRootKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &kRootKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, TOLUA_VALUE_ROOT);
}

// Boxes a RefBox for value in the class's box table (mt at absolute index mt)
// unless tolua++ already has a userdata for it there, so that the push below
// finds it and only tolua++'s own retyping rule applies. Leaves the new
// userdata (or nil) on the stack: the box holds it weakly, and the collector
// may run before the push takes it.
void makeRefBox(lua_State* L, int mt, void* value)
{
    lua_pushnil(L);
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, value);
        lua_rawget(L, -2);
        const bool boxed = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!boxed)
        {
            auto* box = static_cast<RefBox*>(lua_newuserdata(L, sizeof(RefBox)));
            box->object = value;
            box->tag = &kRefBoxTag;
            lua_pushvalue(L, mt);
            lua_setmetatable(L, -2);
            // tolua++'s "no peer" environment.
            lua_pushvalue(L, LUA_REGISTRYINDEX);
            lua_setfenv(L, -2);
            tolua_root_push_boxes(L);
            lua_pushvalue(L, -2);
            lua_pushboolean(L, 1);
            lua_rawset(L, -3);
            lua_pop(L, 1);
            lua_pushlightuserdata(L, value);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4); // nil ubox ud
            lua_replace(L, -3);
        }
    }
    lua_pop(L, 1);
}

} // namespace

void tolua_root_open(lua_State* L)
{
    pushRoot(L);
    lua_pop(L, 1);
}

void tolua_push_weak_keyed_table(lua_State* L, const void* key)
{
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void tolua_root_push_boxes(lua_State* L) { tolua_push_weak_keyed_table(L, &kBoxesKey); }

void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type)
{
    if (!value || !type)
    {
        lua_pushnil(L);
        return;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, type); // mt
    if (!lua_istable(L, -1))
    {
        // tolua_pushusertype would read a missing class table as one.
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    tolua_root_push_with_class(L, value, type);
}

void tolua_root_push_with_class(lua_State* L, void* value, const char* type)
{
    pushRoot(L); // mt root
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2); // mt root ud
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1))
    {
        // The class itself, or its twin while the object has a peer.
        const bool sameClass = tolua_fast_index_is_class(L, -1, -4);
        lua_pop(L, 1);
        if (sameClass)
        {
            // The common case: pushed before under the same class.
            lua_replace(L, -3);
            lua_pop(L, 1);
            return;
        }
    }
    lua_pop(L, 1); // mt root

    makeRefBox(L, lua_gettop(L) - 1, value); // mt root new
    if (lua_isnil(L, -1))
    {
        // tolua++ had a userdata for the object already: it finds it and moves
        // it to a more derived class when type is not among the bases of its
        // current one.
        tolua_pushusertype(L, value, type); // mt root nil ud
        lua_remove(L, -2);
        // A retyped object with a peer takes its new class's twin.
        tolua_fast_index_refresh(L, -1);
    }
    // A new box has the class itself and no peer: nothing to move or refresh.
    lua_pushlightuserdata(L, value);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void tolua_remove_value_from_root(lua_State* L, void* ptr)
{
    lua_pushlightuserdata(L, &kRootKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void tolua_root_forget_box(lua_State* L, int index)
{
    lua_pushlightuserdata(L, &kBoxesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushvalue(L, index);
        lua_rawget(L, -2);
        const bool known = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (known)
        {
            lua_pushvalue(L, index);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

} // namespace tessera
