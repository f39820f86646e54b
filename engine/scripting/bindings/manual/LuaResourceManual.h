#pragma once

// Hand-written functions of the texture cache, file utilities, saved
// settings, debug console and application, patched in by
// register_all_tessera_manual. Main thread only: the console's command
// functions are brought to it from the console's thread.

struct lua_State;

namespace tessera {

int lua_tessera_TextureCache_addImageAsync(lua_State* L);
int lua_tessera_TextureCache_unbindImageAsync_(lua_State* L);
int lua_tessera_TextureCache_removeLongTimeUnusedTexturesWithCallback(lua_State* L);
int tolua_tessera_FileUtils_getStringFromFile(lua_State* L);
int tolua_tessera_FileUtils_getDataFromFile(lua_State* L);
int tolua_tessera_UserDefault_getInstance(lua_State* L);
int lua_tessera_Console_wait(lua_State* L);
int lua_tessera_Console_send(lua_State* L);
int lua_tessera_Console_addCommand(lua_State* L);
int lua_tessera_Application_isIOS64bit(lua_State* L);
int lua_tessera_Application_is64BitIOSDevice(lua_State* L);

} // namespace tessera
