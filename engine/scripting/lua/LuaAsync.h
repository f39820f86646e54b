#pragma once

struct lua_State;

namespace tessera {

// Opens the script module "kxasync": waits for LuaSocket sockets on the
// socket-select queue of the AsyncTaskPool instead of the main thread.
//   local sel = kxasync.new_selector()
//   kxasync.select(sel, recvt, sendt, timeout, function(readable, writable, err) ... end)
// The callback runs on a later frame with the ready sockets in LuaSocket's
// select shapes (err nil, "timeout" or "failed"), or at once when a socket of
// recvt already holds buffered data.
int luaopen_async(lua_State* L);

} // namespace tessera
