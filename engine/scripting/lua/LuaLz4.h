#pragma once

struct lua_State;

namespace tessera {

// Opens the script module "lz4": bare LZ4 blocks (no header, no stored length);
// scripts keep the uncompressed length themselves.
int luaopen_lz4(lua_State* L);

} // namespace tessera
