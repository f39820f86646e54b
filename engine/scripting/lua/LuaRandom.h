#pragma once

struct lua_State;

namespace tessera {

// Opens the script module "kxrand": reproducible random numbers from one
// generator per Lua state (made, unseeded, by this opener) and from
// generators that scripts make and address by id.
int luaopen_random(lua_State* L);

} // namespace tessera
