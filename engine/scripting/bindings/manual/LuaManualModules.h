#pragma once

struct lua_State;

namespace tessera {

// "cc.GLNode", "cc.DrawPrimitives" and the "gl" table.
int tolua_opengl_open(lua_State* L);
// Hand-written functions patched into the generated "cc" classes.
int register_all_tessera_manual(lua_State* L);
// The table "utils" inside "cc".
int register_all_tessera_module_manual(lua_State* L);
// The global math functions.
int register_all_tessera_math_manual(lua_State* L);
int register_all_tessera_experimental_manual(lua_State* L);
// The draw-handler functions of "cc.GLNode".
int register_glnode_manual(lua_State* L);
// Hand-written functions of the extension classes (the hot update's listener `create`). Returns 0.
int register_all_tessera_extension_manual(lua_State* L);
// Hand-written functions of the "ccs" armature classes (events, asynchronous loads). Returns 0.
int register_all_tessera_studio_manual(lua_State* L);
// createNode and createTimeline of "cc.CSLoader". Returns 0.
int register_all_tessera_csloader_manual(lua_State* L);
// Hand-written functions of the "ccui" widget classes (listeners, hitTest). Returns 0.
int register_all_tessera_ui_manual(lua_State* L);
// The video player's event listener and the web view's three loading callbacks. Return 0.
int register_all_tessera_experimental_video_manual(lua_State* L);
int register_all_tessera_experimental_webview_manual(lua_State* L);
// "cc.EventListenerFocus" create, registerScriptHandler and clone, and "ccui.RichText"
// setOpenUrlHandler. Returns 0.
int register_ui_focus_link_manual(lua_State* L);
// The deprecated globals.
int register_all_tessera_deprecated(lua_State* L);
int register_all_tessera_manual_deprecated(lua_State* L);

} // namespace tessera
