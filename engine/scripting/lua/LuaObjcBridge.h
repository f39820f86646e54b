#pragma once

#include <string>

#include "scripting/lua/LuaBridge.h"
#include "scripting/lua/NativeClassRegistry.h"

struct lua_State;

namespace tessera {

// Scripts call static methods of native classes through the global
// LuaObjcBridge.callStaticMethod(className, methodName, args): the classes and
// their methods are those of the NativeClassRegistry, a method name with an
// argument table is looked up with a trailing ':', and the table travels as a
// NativeDictionary (functions in it as retained function ids). The call always
// returns two values: true and the result, or false and a code: -1 invalid
// arguments, -2 class not found, -3 no selector, -4 the method threw, -5 no
// such class method. Main thread only.
class LuaObjcBridge : public LuaBridge
{
public:
    // Makes L the bridge's state and sets the global "LuaObjcBridge" to a new
    // table whose "callStaticMethod" is callObjcStaticMethod. Returns 1.
    static int luaopen_luaoc(lua_State* L);

    static int callObjcStaticMethod(lua_State* L);

    // Pushes one Lua value for a native value (nil pushes nil).
    static void pushValue(lua_State* L, const NativeValue& value);
};

// Converts the table on top of the stack into a new dictionary stored in the
// parent under key: string and number keys, booleans, numbers (as 32-bit
// floats), strings and nested tables; functions and other kinds are skipped.
void luaTableToObjcDictionary(lua_State* L, NativeDictionary& parent, const std::string& key);

} // namespace tessera
