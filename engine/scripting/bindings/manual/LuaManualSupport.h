#pragma once

// What the hand-written classes of plain userdata share ("cc.XMLHttpRequest",
// "cc.WebSocket"): the script owns each object through one tolua++ userdata
// (not the identity tables), and the class's collector ends it. Scripts reach
// collectors (x[".collector"], getmetatable(x).__gc) and can give a foreign
// userdata a class's metatable through the debug library, so every function
// checks its receiver: a dot call, a wrong receiver, a forged userdata or an
// ended object raises a Lua error naming the function (the receiver errors of
// the generated bindings, scripting/bindings/LuaBindingSupport.h), never
// reaches engine code as a bad pointer. Main thread only.

#include <memory>
#include <unordered_set>

struct lua_State;

namespace tessera {

class LuaStack;

namespace manual {

// The live objects of one class, so that a pointer read from a userdata is
// used only while it names one of them.
class LiveObjects
{
public:
    void add(const void* object) { _objects.insert(object); }
    void remove(const void* object) { _objects.erase(object); }
    bool contains(const void* object) const { return object && _objects.count(object) != 0; }

private:
    std::unordered_set<const void*> _objects;
};

// Whether the value at lo is a tolua++ userdata whose metatable is exactly
// luaType's; *object is then the pointer it holds (null once ended).
bool plainUserdataAt(lua_State* L, int lo, const char* luaType, void** object);

// The receiver (position 1) of a function of luaType: raises the wrong-self
// error unless it is such a userdata holding null or a live object, and the
// destroyed-object error when it holds null.
void* checkedPlainSelf(lua_State* L, const char* luaType, const char* function, const LiveObjects& live);

// Pushes a new userdata of luaType holding object, owned by the script (the
// collector runs when it is collected). Box and collector entries that an
// earlier object at the same address left behind are dropped first, so the
// object never inherits another's userdata. False, with nil pushed, when the
// class is gone from the registry (a script can remove it): the caller still
// owns the object then.
bool pushOwnedPlainObject(lua_State* L, void* object, const char* luaType);

// For collectors: the live object the userdata at lo holds, or null (another
// value, a forged or an ended userdata). The userdata then holds null and
// tolua++'s box and collector tables forget the object, so a collector called
// early by a script runs once and leaves nothing that names the address.
void* takePlainObject(lua_State* L, int lo, const char* luaType, const LiveObjects& live);

// The main thread of L's Lua state, recorded by rememberMainState (L itself
// when nothing was recorded). Callbacks that arrive between frames go to the
// main thread: a coroutine that was running when a script registered them may
// have died since.
void rememberMainState(lua_State* L);
lua_State* mainStateOf(lua_State* L);

// The stack of the installed script engine when it is a Lua engine running on
// mainState and that state has not been closed (alive), else null: handlers
// that scripts of one state registered never run in another.
LuaStack* scriptStackFor(lua_State* mainState, const std::shared_ptr<const bool>& alive);

} // namespace manual
} // namespace tessera
