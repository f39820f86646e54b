#pragma once

struct lua_State;

namespace tessera {

// Opens the script module "kxdump": scripts add user information to later crash and exception
// reports (setUserInfo) and send a script exception as a report of its own (sendException).
int luaopen_dump(lua_State* L);

} // namespace tessera
