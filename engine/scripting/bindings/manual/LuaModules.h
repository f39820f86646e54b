#pragma once

struct lua_State;

namespace tessera {

// Opens the extension modules in their fixed order: simple audio, network,
// studio, ui, extension, skeleton, audio engine. Returns 1.
int lua_module_register(lua_State* L);

// Each opener registers its module only when the global "_G" is a table.
int register_simpleaudio_module(lua_State* L);
int register_network_module(lua_State* L);
int register_studio_module(lua_State* L);
int register_ui_module(lua_State* L);
int register_extension_module(lua_State* L);
int register_skeleton_module(lua_State* L);
int register_audioengine_module(lua_State* L);

} // namespace tessera
