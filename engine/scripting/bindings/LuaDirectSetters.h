#pragma once

// The node setters scripts call most (once per sprite per frame), called from
// compiled Lua without leaving it. LuaJIT cannot compile a call into a classic
// C function: each one ends the trace, and the exit and re-entry cost more than
// the setter. Here cc.Node's setPosition, setPositionX, setPositionY,
// setRotation, setScaleX and setScaleY become small Lua functions that, for the
// exact count of plain numbers on a receiver that is a RefBox, call a native
// function through the FFI; every other call (another count, a numeric string,
// a table, a bad or destroyed receiver) goes to the generated function, which
// answers it and raises every error in its own words.
//
// The native side checks the receiver as the generated one does (the tag, a
// live object, a Node by its dynamic type) and refuses instead of raising: the
// Lua side then takes the generated function. The Lua side knows a RefBox by
// the boxes table (tolua_root.h), so no other value's memory is read.
//
// Main thread only.

struct lua_State;

namespace tessera {

// Replaces the setters in the cc.Node class table; nothing when the class or
// the FFI is missing. Call after the registrations.
void lua_direct_setters_open(lua_State* L);

} // namespace tessera
