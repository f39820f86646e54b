/*
 * Hands the engine LuaSocket's Lua-written modules, compiled in as byte arrays, as one static
 * table of module name, text and length, in the order the header documents.
 */
#include "scripting/lua/LuaSocketScripts.h"

namespace tessera {

// Generated at build time from LuaSocket's installed scripts (see CMakeLists.txt).
#define LUASOCKET_SCRIPT(symbol)                                                                                       \
    extern const unsigned char symbol##_lua[];                                                                         \
    unsigned int symbol##_lua_len();
// Each use declares a byte array and its length function made at build time; a module added to the
// table below needs its own line here.
LUASOCKET_SCRIPT(luasocket_ltn12)
LUASOCKET_SCRIPT(luasocket_mime)
LUASOCKET_SCRIPT(luasocket_socket_ftp)
LUASOCKET_SCRIPT(luasocket_socket_headers)
LUASOCKET_SCRIPT(luasocket_socket_http)
LUASOCKET_SCRIPT(luasocket_socket_mbox)
LUASOCKET_SCRIPT(luasocket_socket_smtp)
LUASOCKET_SCRIPT(luasocket_socket_tp)
LUASOCKET_SCRIPT(luasocket_socket_url)
LUASOCKET_SCRIPT(luasocket_socket)
#undef LUASOCKET_SCRIPT

const LuaSocketScript* luaSocketScripts(size_t* count)
{
    // A function-local static is built on the first call, so the length functions run then, and
    // every later call returns the same array.
    static const LuaSocketScript scripts[] = {
        {"ltn12", luasocket_ltn12_lua, luasocket_ltn12_lua_len()},
        {"mime", luasocket_mime_lua, luasocket_mime_lua_len()},
        {"socket.ftp", luasocket_socket_ftp_lua, luasocket_socket_ftp_lua_len()},
        {"socket.headers", luasocket_socket_headers_lua, luasocket_socket_headers_lua_len()},
        {"socket.http", luasocket_socket_http_lua, luasocket_socket_http_lua_len()},
        {"socket.mbox", luasocket_socket_mbox_lua, luasocket_socket_mbox_lua_len()},
        {"socket.smtp", luasocket_socket_smtp_lua, luasocket_socket_smtp_lua_len()},
        {"socket.tp", luasocket_socket_tp_lua, luasocket_socket_tp_lua_len()},
        {"socket.url", luasocket_socket_url_lua, luasocket_socket_url_lua_len()},
        {"socket", luasocket_socket_lua, luasocket_socket_lua_len()},
    };
    *count = sizeof(scripts) / sizeof(scripts[0]);
    // The count comes from the array's size, so it follows added entries; count must not be null,
    // as it is written unconditionally.
    return scripts;
}

} // namespace tessera
