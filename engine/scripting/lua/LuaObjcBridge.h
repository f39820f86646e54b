#pragma once

struct lua_State;

namespace tessera {

// The bridge through which scripts call named static methods of native classes.
class LuaObjcBridge
{
public:
    // Registers the global table "LuaObjcBridge"; returns 1.
    static int luaopen_luaoc(lua_State* L);
};

} // namespace tessera
