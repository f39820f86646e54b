#pragma once

struct lua_State;

namespace tessera {

// Makes the __gc finalizers scripts set unable to raise. LuaJIT re-raises a
// finalizer's error from whatever allocation ran the collector step; engine
// paths are protected against that (LuaProtect.h), but with the JIT on an
// error raised while cdata with a metatype finalizer is live can crash LuaJIT
// itself. So the roads by which scripts set finalizers hand LuaJIT a function
// that calls the script's under pcall and logs its error as "[LUA ERROR] %s":
// ffi.gc, ffi.metatype (a private copy of the metatable), newproxy(true)
// (getmetatable gives a front table whose writes reach the real metatable
// with __gc wrapped) and debug.setmetatable on userdata. A script that writes a
// raising __gc straight into a metatable it reaches otherwise (rawset on the
// real one through the debug library, a class or file-handle metatable) is
// still caught by the protected engine paths, short of that LuaJIT crash.
void luaGuardFinalizers(lua_State* L);

} // namespace tessera
