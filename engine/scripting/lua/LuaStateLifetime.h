#pragma once

#include <memory>

struct lua_State;

namespace tessera {

// A flag that stays true while the Lua state lives and turns false when it is
// closed (lua_close runs the finalizer of a userdata kept in the registry).
// Code that holds a state across frames (completions of worker tasks, native
// callbacks) checks it before touching the state: a restart of the script
// engine may have closed it, and a new state may sit at the same address.
// One flag per state, made on the first call; allocates, so call it where a
// Lua error may be raised. Main thread only.
std::shared_ptr<const bool> luaStateAliveFlag(lua_State* L);

} // namespace tessera
