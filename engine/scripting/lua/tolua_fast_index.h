#pragma once

// Method look-up that LuaJIT does itself. tolua++ answers every `obj:method()`
// through a C __index function that walks the class metatables with one API
// call per step; that walk costs more than the bound call it finds. Here the
// __index of a class metatable is the metatable itself, so a look-up is a chain
// of plain table reads (class, base, ...) that LuaJIT compiles.
//
// What tolua++'s walk does beyond the chain stays as it was:
// - peers (tolua.setpeer, or a field written on an object, which makes one) come
//   first: an object with a peer gets its class's twin metatable, a copy of the
//   class's metamethods whose __index is tolua++'s own and whose metatable is
//   the class, registered under the same name (type checks see the class); it
//   goes back to the class when the peer is removed;
// - a class with C++ variables or index operators (".get", ".geti") in its
//   chain keeps tolua++'s __index.
// Class tables also find their bases' functions now, as objects always did.
//
// Main thread only.

struct lua_State;

namespace tessera {

// Sets up every class registered so far (call it after registrations; classes
// registered later keep tolua++'s look-up until it is called again). Does
// nothing when tolua++ is not open in the state.
void tolua_fast_index_open(lua_State* L);

// Gives the userdata at index the metatable that matches its peer (its class's
// twin while it has one, the class otherwise). For code that sets a peer or a
// metatable itself.
void tolua_fast_index_refresh(lua_State* L, int index);

// True when the metatable at mtIndex is the class metatable at classMtIndex or
// its twin.
bool tolua_fast_index_is_class(lua_State* L, int mtIndex, int classMtIndex);

} // namespace tessera
