#pragma once

struct lua_State;

namespace luahost_test {

// Adds to the global `host` table what the scripts of the network classes
// need: local servers on 127.0.0.1 (started on first use, kept until
// stopNetworkServers) and frames run until a condition holds.
//   host.url(server, path)    "http", "download", "ws", "wss" or "closed" (a port nothing listens on)
//   host.ca_file()            the CA file that signed the "wss" server's certificate
//   host.pump(fn [, seconds]) runs scheduler updates until fn() is true (default limit 10 s); true
//                             when it held. Script handlers may run meanwhile.
//   host.xhr_references(xhr) the reference count of an XMLHttpRequest (1 once no exchange holds it)
//   host.http_seen()          "METHOD path" of each request the "http" server received, in order
//   host.release(name)        answers the "download" server's /hold/name
//   host.holding()            names of the "download" server's /hold requests waiting
//   host.download_stall(on)   the "download" server's /resumable/N sends half, then waits for
//                             host.release("resumable") (on) or answers whole (off)
//   host.ws_send(bytes, binary)  the "ws" server sends to every open connection
//   host.ws_close_all()       the "ws" server closes every connection
//   host.ws_messages()        {bytes=, binary=} of each message the "ws" server received
//   host.ws_handshakes()      {path=, offered=, protocol=} of each connection to the "ws" server
//   host.ws_clear()           forgets the "ws" server's records
// "http" serves: /text ("hello", fields X-One: 1 and X-Two: two), /data.json ({"a":1}),
// /bytes (the bytes 0, 1, 255), /empty, /status/N (status N, body "status N"), /echo (any
// method: "METHOD|<X-Test field>|<body>") and /slow/MS (answers "slow MS" after MS ms).
void registerNetworkHost(lua_State* L);

// Stops the servers (the next use starts them again).
void stopNetworkServers();

} // namespace luahost_test
