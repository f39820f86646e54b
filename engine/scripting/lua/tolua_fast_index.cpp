#include "scripting/lua/tolua_fast_index.h"

#include <cstring>
#include <initializer_list>

#include <lua.hpp>

namespace tessera {

namespace {

// Registry table of the set-up: [1] class -> twin, [2] twin -> class,
// [3] tolua++'s __index, [4] tolua++'s __newindex, [5] the wrapping __newindex.
char kStateKey;
enum
{
    kTwins = 1,
    kClasses = 2,
    kIndexEvent = 3,
    kNewIndexEvent = 4,
    kNewIndex = 5,
};

// Pushes the state table, or nil before the set-up.
void pushState(lua_State* L)
{
    lua_pushlightuserdata(L, &kStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Pushes state[slot][key at keyIndex] (nil when either is missing).
void pushMapped(lua_State* L, int slot, int keyIndex)
{
    keyIndex = keyIndex < 0 ? lua_gettop(L) + keyIndex + 1 : keyIndex;
    pushState(L);
    if (!lua_istable(L, -1))
        return;
    lua_rawgeti(L, -1, slot);
    lua_remove(L, -2);
    if (!lua_istable(L, -1))
        return;
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

bool hasPeer(lua_State* L, int index)
{
    lua_getfenv(L, index);
    const bool peer = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return peer;
}

// __newindex of the set-up classes. On an object: tolua++'s (a field goes into
// the object's peer, made on the first write), then the twin when a peer
// appeared. On a class table of a subclass (a new function for the class):
// the class's static variable setter, else the field is stored; tolua++'s own
// event calls itself there without end.
int newIndex(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TTABLE)
    {
        lua_settop(L, 3);
        lua_pushstring(L, ".set");
        lua_rawget(L, 1);
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_iscfunction(L, -1))
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
                return 0;
            }
        }
        lua_settop(L, 3);
        lua_rawset(L, 1);
        return 0;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    if (lua_type(L, 1) == LUA_TUSERDATA)
        tolua_fast_index_refresh(L, 1);
    return 0;
}

// tolua.setpeer, then the metatable that matches.
int setPeer(lua_State* L)
{
    const int args = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= args; ++i)
        lua_pushvalue(L, i);
    lua_call(L, args, 0);
    if (lua_type(L, 1) == LUA_TUSERDATA)
        tolua_fast_index_refresh(L, 1);
    return 0;
}

// Whether a read on the class at index (or a base) needs tolua++'s own walk.
bool needsToluaIndex(lua_State* L, int mt, int common)
{
    lua_pushvalue(L, mt);
    bool needs = false;
    for (int depth = 0; depth < 64 && lua_istable(L, -1) && !lua_rawequal(L, -1, common); ++depth)
    {
        for (const char* key : {".get", ".geti"})
        {
            lua_pushstring(L, key);
            lua_rawget(L, -2);
            needs = needs || !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return needs;
}

// A copy of the class's metamethods with tolua++'s __index, the class as its
// metatable, registered under the class's name with the class's bases.
void makeTwin(lua_State* L, int mt, int state, int super)
{
    lua_newtable(L); // twin
    const int twin = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, mt))
    {
        size_t len = 0;
        const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &len) : nullptr;
        if (key && len > 2 && key[0] == '_' && key[1] == '_')
        {
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            lua_rawset(L, twin);
        }
        lua_pop(L, 1);
    }
    lua_pushstring(L, "__index");
    lua_rawgeti(L, state, kIndexEvent);
    lua_rawset(L, twin);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, twin);

    lua_pushvalue(L, twin);
    lua_pushvalue(L, mt);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_rawset(L, LUA_REGISTRYINDEX); // registry[twin] = name
    lua_pushvalue(L, twin);
    lua_pushvalue(L, mt);
    lua_rawget(L, super);
    lua_rawset(L, super); // super[twin] = super[mt]

    lua_rawgeti(L, state, kTwins);
    lua_pushvalue(L, mt);
    lua_pushvalue(L, twin);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_rawgeti(L, state, kClasses);
    lua_pushvalue(L, twin);
    lua_pushvalue(L, mt);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void setField(lua_State* L, int table, const char* key, int valueIndex)
{
    lua_pushstring(L, key);
    lua_pushvalue(L, valueIndex);
    lua_rawset(L, table);
}

} // namespace

void tolua_fast_index_open(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_commonclass");
    const int common = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
    const int super = lua_gettop(L);
    if (!lua_istable(L, common) || !lua_istable(L, super))
    {
        lua_settop(L, top);
        return;
    }

    pushState(L);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_createtable(L, 5, 0);
        lua_newtable(L);
        lua_rawseti(L, -2, kTwins);
        lua_newtable(L);
        lua_rawseti(L, -2, kClasses);
        lua_getfield(L, common, "__index");
        lua_rawseti(L, -2, kIndexEvent);
        lua_getfield(L, common, "__newindex");
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, kNewIndexEvent);
        lua_pushcclosure(L, newIndex, 1);
        lua_rawseti(L, -2, kNewIndex);
        lua_pushlightuserdata(L, &kStateKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);

        // tolua.setpeer keeps the metatable in step with the peer.
        lua_getglobal(L, "tolua");
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "setpeer");
            if (lua_iscfunction(L, -1))
            {
                lua_pushcclosure(L, setPeer, 1);
                lua_setfield(L, -2, "setpeer");
            }
            else
                lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    const int state = lua_gettop(L);
    lua_rawgeti(L, state, kIndexEvent);
    const int indexEvent = lua_gettop(L);
    lua_rawgeti(L, state, kNewIndexEvent);
    const int newIndexEvent = lua_gettop(L);
    lua_rawgeti(L, state, kNewIndex);
    const int wrappedNewIndex = lua_gettop(L);
    lua_rawgeti(L, state, kClasses);
    const int classOfTwin = lua_gettop(L);
    if (!lua_tocfunction(L, indexEvent) || !lua_tocfunction(L, newIndexEvent))
    {
        lua_settop(L, top);
        return;
    }

    // Every class metatable is a key of tolua_super (twins too: they share
    // their class's bases). Listed first: making twins adds keys there.
    lua_newtable(L);
    const int classes = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, super))
    {
        lua_pop(L, 1);
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, -1);
            lua_rawseti(L, classes, ++count);
        }
    }

    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, classes, i);
        const int mt = lua_gettop(L);
        lua_pushvalue(L, mt);
        lua_rawget(L, classOfTwin);
        const bool isTwin = !lua_isnil(L, -1);
        lua_pushvalue(L, mt);
        lua_rawget(L, LUA_REGISTRYINDEX);
        const char* name = lua_tostring(L, -1);
        const bool skip = isTwin || !name || std::strncmp(name, "const ", 6) == 0;
        lua_settop(L, mt);
        if (skip)
        {
            lua_pop(L, 1);
            continue;
        }

        // tolua++ makes a closure of its events for every class: they are
        // told apart by their C function.
        lua_getfield(L, mt, "__index");
        const bool stock = lua_tocfunction(L, -1) == lua_tocfunction(L, indexEvent);
        const bool done = lua_rawequal(L, -1, mt);
        lua_getfield(L, mt, "__newindex");
        const bool ownNewIndex =
            lua_tocfunction(L, -1) != lua_tocfunction(L, newIndexEvent) && !lua_rawequal(L, -1, wrappedNewIndex);
        lua_settop(L, mt);
        if ((!stock && !done) || ownNewIndex)
        {
            // Someone's own events: left alone.
        }
        else if (needsToluaIndex(L, mt, common))
        {
            if (done)
                setField(L, mt, "__index", indexEvent);
        }
        else
        {
            setField(L, mt, "__newindex", wrappedNewIndex);
            setField(L, mt, "__index", mt);
            lua_rawgeti(L, state, kTwins);
            lua_pushvalue(L, mt);
            lua_rawget(L, -2);
            const bool hasTwin = !lua_isnil(L, -1);
            lua_settop(L, mt);
            if (!hasTwin)
                makeTwin(L, mt, state, super);
        }
        lua_settop(L, mt - 1);
    }
    lua_settop(L, top);
}

void tolua_fast_index_refresh(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return;
    index = index < 0 ? lua_gettop(L) + index : index; // the metatable is on top now
    const int mt = lua_gettop(L);
    if (hasPeer(L, index))
    {
        pushMapped(L, kTwins, mt);
        if (lua_istable(L, -1))
            lua_setmetatable(L, index);
        else
            lua_pop(L, 1);
    }
    else
    {
        pushMapped(L, kClasses, mt);
        if (lua_istable(L, -1))
            lua_setmetatable(L, index);
        else
            lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

bool tolua_fast_index_is_class(lua_State* L, int mtIndex, int classMtIndex)
{
    if (lua_rawequal(L, mtIndex, classMtIndex))
        return true;
    mtIndex = mtIndex < 0 ? lua_gettop(L) + mtIndex + 1 : mtIndex;
    classMtIndex = classMtIndex < 0 ? lua_gettop(L) + classMtIndex + 1 : classMtIndex;
    pushMapped(L, kClasses, mtIndex);
    const bool twin = lua_rawequal(L, -1, classMtIndex) != 0;
    lua_pop(L, 1);
    return twin;
}

} // namespace tessera
