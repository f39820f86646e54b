#pragma once

struct lua_State;

namespace tessera {

// Opens the script module "aes": AES in CBC mode without padding, keys of 128
// or 256 bits as hexadecimal text, one initialisation vector built into the
// program (made on the first opening in the process).
int luaopen_aes(lua_State* L);

} // namespace tessera
