#pragma once

// What the hand-written functions patched into the "cc" classes share: the
// count errors in their own wordings, the handler call they make in the middle
// of a binding, and the readers of argument lists of engine objects. Receivers
// are taken with bind::self (LuaBindingSupport.h), as in generated code.
// Main thread only.

#include <memory>

#include <lua.hpp>

#include "core/Vector.h"
#include "scripting/bindings/LuaBindingSupport.h"

namespace tessera {

class LuaEngine;
class LuaStack;

namespace manual {

// "%s has wrong number of arguments: %d, was expecting %d\n".
int wrongCount(lua_State* L, const char* display, int argc, int expected);
// The same with a blank before the line end.
int wrongCountBlank(lua_State* L, const char* display, int argc, int expected);

// The installed script engine when it is the Lua one, else null.
LuaEngine* luaEngine();

// Calls the function kept under the handler id with the numArgs values on top
// of the stack, as the script host calls handlers (through "__G__TRACKBACK__"
// when it is a function, errors logged, never raised), and takes the arguments
// off, leaving the rest of the stack as it was: for calls back into the script
// while a binding still works on its own arguments. Returns the first result
// as the host reads it (a number, 1 or 0 for a boolean, else 0).
int callHandler(lua_State* L, int handler, int numArgs);
// The same, handing the first result (on top of the stack, taken off afterwards) to `read` when
// the call succeeded.
void callHandler(lua_State* L, int handler, int numArgs, void (*read)(lua_State* L, void* context), void* context);

// A script function kept in the registry for a native callable: the reference goes with the
// callable, when it ran or not, unless its state was closed meanwhile.
class ScriptFunctionRef
{
public:
    ScriptFunctionRef(lua_State* L, int handler);
    ~ScriptFunctionRef() { release(); }
    ScriptFunctionRef(const ScriptFunctionRef&) = delete;
    ScriptFunctionRef& operator=(const ScriptFunctionRef&) = delete;

    // The stack of the engine that runs the state the function lives in; null when that state was
    // closed, the engine runs another one now, or there is no function (id 0).
    LuaStack* stack() const { return _handler != 0 ? liveStack() : nullptr; }
    // The same whatever the id: for callers that let the host report an id that is no function.
    LuaStack* liveStack() const;
    int handler() const { return _handler; }
    void release();

private:
    lua_State* _state;
    std::shared_ptr<const bool> _alive;
    int _handler;
};

// Reads the engine objects of a list of T (luaType or a subclass) from the
// stack values first..last, or, when asTable is set, from the elements 1..#t
// of the table at first (a positive index). Values that are not userdata and destroyed objects are
// skipped; a userdata that is not a T fails the read (false). The vector
// retains what it holds.
template <class T>
bool readObjects(lua_State* L, int first, int last, bool asTable, const char* luaType, Vector<T*>* out,
                 const char* funcName)
{
    auto readOne = [&](int index) {
        if (lua_type(L, index) != LUA_TUSERDATA)
            return true;
        T* object = nullptr;
        if (!bind::toObject<T>(L, index, luaType, &object, funcName))
            return false;
        if (object)
            out->pushBack(object);
        return true;
    };
    if (!asTable)
    {
        for (int i = first; i <= last; ++i)
            if (!readOne(i))
                return false;
        return true;
    }
    const size_t length = lua_objlen(L, first);
    for (size_t i = 1; i <= length && i <= INT32_MAX; ++i)
    {
        lua_rawgeti(L, first, static_cast<int>(i));
        const bool ok = readOne(lua_gettop(L));
        lua_pop(L, 1);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace manual
} // namespace tessera
