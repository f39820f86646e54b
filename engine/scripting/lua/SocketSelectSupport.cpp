#include "scripting/lua/SocketSelectSupport.h"

#include <cmath>

#include <lua.hpp>

namespace tessera {
namespace socketset {

namespace {

const int kNoDescriptor = -1;

int absolute(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Calls method `name` of the socket on top with the socket as its argument;
// leaves the result on top (nil when the socket has no such method).
void callMethod(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_gettable(L, -2);
    if (lua_isnil(L, -1))
        return;
    lua_pushvalue(L, -2);
    lua_call(L, 1, 1);
}

// The socket on top's descriptor: getfd's number when it is 0 or more.
int socketDescriptor(lua_State* L)
{
    callMethod(L, "getfd");
    int fd = kNoDescriptor;
    if (lua_isnumber(L, -1))
    {
        const double n = lua_tonumber(L, -1);
        if (n >= 0)
            fd = n >= FD_SETSIZE ? FD_SETSIZE : static_cast<int>(n);
    }
    lua_pop(L, 1);
    return fd;
}

// Whether the socket on top already holds data its reads would return.
bool socketHasBufferedData(lua_State* L)
{
    callMethod(L, "dirty");
    const bool dirty = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return dirty;
}

// Pushes entry i of the list; false (nothing left pushed) at the first nil.
bool pushEntry(lua_State* L, int list, int i)
{
    lua_pushinteger(L, i);
    lua_gettable(L, list);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

} // namespace

void collectDescriptors(lua_State* L, int listIndex, int indexTable, fd_set* set, int* highest)
{
    listIndex = absolute(L, listIndex);
    indexTable = absolute(L, indexTable);
    if (lua_isnil(L, listIndex))
        return;
    luaL_checktype(L, listIndex, LUA_TTABLE);
    for (int i = 1; pushEntry(L, listIndex, i); ++i)
    {
        const int fd = socketDescriptor(L);
        if (fd != kNoDescriptor)
        {
            if (fd >= FD_SETSIZE)
                luaL_argerror(L, listIndex, "descriptor too large for set size");
            FD_SET(fd, set);
            if (*highest < fd)
                *highest = fd;
            lua_pushinteger(L, fd);
            lua_pushvalue(L, -2);
            lua_settable(L, indexTable);
        }
        lua_pop(L, 1);
    }
}

int takeBufferedSockets(lua_State* L, int listIndex, int resultTable, fd_set* set)
{
    listIndex = absolute(L, listIndex);
    resultTable = absolute(L, resultTable);
    if (lua_isnil(L, listIndex))
        return 0;
    luaL_checktype(L, listIndex, LUA_TTABLE);
    int count = 0;
    for (int i = 1; pushEntry(L, listIndex, i); ++i)
    {
        // The methods are script code: a descriptor may differ from the one
        // collected, so only one inside the set is taken out of it.
        const int fd = socketDescriptor(L);
        if (fd != kNoDescriptor && socketHasBufferedData(L))
        {
            lua_pushinteger(L, ++count);
            lua_pushvalue(L, -2);
            lua_settable(L, resultTable);
            if (fd < FD_SETSIZE)
                FD_CLR(fd, set);
        }
        lua_pop(L, 1);
    }
    return count;
}

void appendReadySockets(lua_State* L, int resultTable, int start, int indexTable, const fd_set* set, int limit)
{
    resultTable = absolute(L, resultTable);
    indexTable = absolute(L, indexTable);
    if (limit > FD_SETSIZE)
        limit = FD_SETSIZE;
    for (int fd = 0; fd < limit; ++fd)
    {
        if (!FD_ISSET(fd, set))
            continue;
        lua_pushinteger(L, ++start);
        lua_pushinteger(L, fd);
        lua_gettable(L, indexTable);
        lua_settable(L, resultTable);
    }
}

void pushAssociative(lua_State* L, int arrayIndex)
{
    arrayIndex = absolute(L, arrayIndex);
    lua_newtable(L);
    const int result = lua_gettop(L);
    for (int i = 1; pushEntry(L, arrayIndex, i); ++i)
    {
        lua_pushvalue(L, -1);
        lua_rawseti(L, result, i);
        lua_pushinteger(L, i);
        lua_rawset(L, result);
    }
}

} // namespace socketset
} // namespace tessera
