#pragma once

struct lua_State;

namespace tessera {

// The generated "cc" classes, in their fixed order.
int register_all_tessera(lua_State* tolua_S);
// The generated "ccexp" tile-map classes.
int register_all_tessera_experimental(lua_State* tolua_S);
// The generated "ccexp" video player and web view.
int register_all_tessera_experimental_video(lua_State* tolua_S);
int register_all_tessera_experimental_webview(lua_State* tolua_S);
// The generated extension classes of "cc" (the hot update, controls, scroll and table views).
int register_all_tessera_extension(lua_State* tolua_S);
// The generated "cc.CSLoader".
int register_all_tessera_csloader(lua_State* tolua_S);
// The generated "ccs" classes of the editor-export runtime.
int register_all_tessera_studio(lua_State* tolua_S);
// The generated "ccui" widget classes.
int register_all_tessera_ui(lua_State* tolua_S);

} // namespace tessera
