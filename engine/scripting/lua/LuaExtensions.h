#pragma once

struct lua_State;
struct luaL_Reg;

namespace tessera {

// Registers the loaders of the native extension modules ("socket.core",
// "mime.core", "aes", "lz4", "kxrand", "kxdump", "kxasync") and of LuaSocket's modules
// written in Lua in package.preload; nothing is opened until a script requires
// it. Leaves the stack as it found it. Called once per Lua state.
void luaopen_lua_extensions(lua_State* L);

// The shape every own module's opener shares: the module table under the name
// (created or reused, recorded in package.loaded and set as the global of that
// name) with the functions, and, when version is given, the raw fields
// _VERSION, _COPYRIGHT and _AUTHORS. Leaves the table on top.
void luax_openModule(lua_State* L, const char* name, const luaL_Reg* functions, const char* version);

} // namespace tessera
