#include "scripting/lua/LuaObjcBridge.h"

namespace tessera {

// Registers nothing until the bridge's native-class registry exists.
int LuaObjcBridge::luaopen_luaoc(lua_State*) { return 1; }

} // namespace tessera
