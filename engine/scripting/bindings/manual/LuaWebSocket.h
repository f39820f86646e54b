#pragma once

#include <memory>

#include "network/WebSocket.h"

struct lua_State;

namespace tessera {

// The native side of the script class "cc.WebSocket": a socket that is its own
// delegate and forwards each event to the handler a script registered for it
// (kinds 16 open, 17 message, 18 close, 19 error). The script owns the socket;
// its collector deletes it, and the destructor forgets its handlers. Handlers
// run only while the Lua state that created the socket is the running engine's
// and has not been closed. Main thread only.
class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate
{
public:
    // The state of the script that creates the socket, and its liveness flag.
    LuaWebSocket(lua_State* scriptState, std::shared_ptr<const bool> scriptStateAlive);
    ~LuaWebSocket() override;

    void onOpen(network::WebSocket* ws) override;
    void onMessage(network::WebSocket* ws, const network::WebSocket::Data& data) override;
    void onClose(network::WebSocket* ws) override;
    void onError(network::WebSocket* ws, const network::WebSocket::ErrorCode& error) override;

private:
    void raiseCommonEvent(int kind);

    lua_State* _scriptState;
    std::shared_ptr<const bool> _scriptStateAlive;
};

// Registers the class "cc.WebSocket" (no base) with create, createByAProtocol,
// createByProtocolArray, getReadyState, close, sendString and the read-only
// properties url and protocol; returns 1.
int tolua_web_socket_open(lua_State* L);

// Adds registerScriptHandler and unregisterScriptHandler to "cc.WebSocket";
// returns 0 for a null state, else 1.
int register_web_socket_manual(lua_State* L);

} // namespace tessera
