#include "scripting/bindings/manual/LuaModules.h"

#include <lua.hpp>

#include "scripting/bindings/manual/LuaDownloader.h"
#include "scripting/bindings/manual/LuaManualSupport.h"
#include "scripting/bindings/manual/LuaWebSocket.h"
#include "scripting/bindings/manual/LuaXmlHttpRequest.h"
#include "scripting/lua/LuaExtensions.h"

namespace tessera {

int register_network_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
    {
        // The network classes call back between frames, on the state's main thread.
        manual::rememberMainState(L);
        // The preloaded modules first, then the network classes.
        luaopen_lua_extensions(L);
        tolua_web_socket_open(L);
        register_web_socket_manual(L);
        register_xml_http_request(L);
        register_downloader(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
