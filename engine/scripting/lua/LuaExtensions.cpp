#include "scripting/lua/LuaExtensions.h"

#include <lua.hpp>

#include "core/Log.h"
#include "scripting/lua/LuaAes.h"
#include "scripting/lua/LuaAsync.h"
#include "scripting/lua/LuaDump.h"
#include "scripting/lua/LuaLz4.h"
#include "scripting/lua/LuaRandom.h"
#include "scripting/lua/LuaSocketScripts.h"

// LuaSocket's openers (lua-socket-dev installs no header that builds on its own).
extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace tessera {

namespace {

// The entry with a null function ends the table; the registration loop stops there.
const luaL_Reg luax_exts[] = {
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"aes", luaopen_aes},
    {"lz4", luaopen_lz4},
    {"kxrand", luaopen_random},
    {"kxdump", luaopen_dump},
    {"kxasync", luaopen_async},
    {nullptr, nullptr},
};

const char* const kCopyright = "Copyright (C) the Tessera developers";
const char* const kAuthors = "the Tessera developers";

void rawSetString(lua_State* L, int table, const char* key, const char* value)
{
    lua_pushstring(L, key);
    lua_pushstring(L, value);
    lua_rawset(L, table);
}

} // namespace

void luax_openModule(lua_State* L, const char* name, const luaL_Reg* functions, const char* version)
{
    // luaL_register leaves the module table on top of the stack, which the fields below are
    // written into.
    luaL_register(L, name, functions);
    if (!version)
        return;
    // An absolute index is taken because each rawSetString pushes two values, which would shift a
    // relative index like -1.
    const int table = lua_gettop(L);
    rawSetString(L, table, "_VERSION", version);
    rawSetString(L, table, "_COPYRIGHT", kCopyright);
    rawSetString(L, table, "_AUTHORS", kAuthors);
}

void luaopen_lua_extensions(lua_State* L)
{
    const int top = lua_gettop(L);
    // Raw lookups: this runs outside any protected call.
    lua_pushliteral(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1))
    {
        // Without package or package.preload, nothing is registered and the stack is restored as
        // found.
        lua_settop(L, top);
        return;
    }
    lua_pushliteral(L, "preload");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    // The absolute index stays valid while the loops push names, functions and chunks above it.
    const int preload = lua_gettop(L);
    for (const luaL_Reg* ext = luax_exts; ext->func; ++ext)
    {
        lua_pushstring(L, ext->name);
        lua_pushcfunction(L, ext->func);
        lua_rawset(L, preload);
    }

    size_t count = 0;
    const LuaSocketScript* scripts = luaSocketScripts(&count);
    for (size_t i = 0; i < count; ++i)
    {
        const LuaSocketScript& script = scripts[i];
        lua_pushstring(L, script.moduleName);
        // Only compiles the script; the chunk becomes the preload loader, so it runs only when
        // require asks for that module.
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(script.text), script.length, script.moduleName) != 0)
        {
            log("luaopen_lua_extensions: %s does not compile: %s", script.moduleName, lua_tostring(L, -1));
            // Pops the error message and the pushed name, so that module is left out and the
            // remaining scripts are still registered.
            lua_pop(L, 2);
            continue;
        }
        lua_rawset(L, preload);
    }
    // Drops the package and preload tables left under the registered entries.
    lua_settop(L, top);
}

} // namespace tessera
