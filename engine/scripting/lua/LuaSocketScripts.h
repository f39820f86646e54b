#pragma once

#include <cstddef>

namespace tessera {

// One of LuaSocket's modules written in Lua, compiled into the engine from the
// installed files at build time.
struct LuaSocketScript
{
    const char* moduleName;
    const unsigned char* text;
    size_t length;
};

// The modules in their registration order ("ltn12", "mime", "socket.ftp",
// "socket.headers", "socket.http", "socket.mbox", "socket.smtp", "socket.tp",
// "socket.url", "socket"); count written through the pointer.
const LuaSocketScript* luaSocketScripts(size_t* count);

} // namespace tessera
