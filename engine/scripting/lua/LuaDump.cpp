#include "scripting/lua/LuaDump.h"

#include <lua.hpp>

#include "app/ClientDump.h"
#include "scripting/lua/LuaExtensions.h"

namespace tessera {

namespace {

// The argument as text up to its first zero byte; null for values that are neither strings nor
// numbers (those calls change nothing).
const char* textAt(lua_State* L, int index) { return lua_tolstring(L, index, nullptr); }

int setUserInfo(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return 0;
    const char* key = textAt(L, 1);
    const char* value = textAt(L, 2);
    if (key && value)
        SetUserInfo(key, value);
    return 0;
}

int sendException(lua_State* L)
{
    if (lua_gettop(L) != 1)
        return 0;
    if (const char* text = textAt(L, 1))
        SendException(text);
    return 0;
}

const luaL_Reg kDumpFunctions[] = {
    {"setUserInfo", setUserInfo},
    {"sendException", sendException},
    {nullptr, nullptr},
};

} // namespace

int luaopen_dump(lua_State* L)
{
    luax_openModule(L, "kxdump", kDumpFunctions, "LuaDump 1.0");
    return 1;
}

} // namespace tessera
