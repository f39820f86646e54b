#pragma once

#include <memory>

struct lua_State;

namespace tessera {

class LuaStack;

// Script functions handed to native code as integer function ids, kept in two
// registry tables of the bridge's Lua state ("lua_bridge_function_id": function
// -> id, "lua_bridge_function_id_retain": id -> retain count). Ids count up
// from 1 for the process and are never reused; they are separate from the
// function reference ids of the script handlers. Native code calls a function
// back (on the main thread, any number of times) through pushLuaFunctionById
// and gives it up with releaseLuaFunctionById. Main thread only.
class LuaBridge
{
public:
    // The LuaStack of the script engine.
    static LuaStack* getStack();

    // The id of the function at stack index functionIndex (relative to the
    // top, or absolute), with its retain count raised by one; the new count is
    // written through retainCountReturn when given. The stack is left as it was.
    static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCountReturn);

    // -1 when found, with the id table and above it the function pushed on the
    // bridge's state; 0, with nothing pushed, when the id (or the table, or a
    // live bridge state) is missing.
    static int pushLuaFunctionById(int functionId);

    // The retain count left, or 0 when the function was released or not found.
    static int releaseLuaFunctionById(int functionId);

    // The state the bridge works on: the newest one opened, null once it closed.
    static lua_State* getLuaState();

protected:
    static lua_State* s_luaState;
    static std::shared_ptr<const bool> s_luaStateAlive;
    static int s_newFunctionId;
};

} // namespace tessera
