#pragma once

// Menu glue for scripts: the tap handler of menu items (kind 1), the item and
// menu creators that take lists of items or image names, row and column layout
// from counts, and the multiplex layer from a list of layers. Patched into the
// menu classes and "cc.LayerMultiplex" by register_all_tessera_manual.

struct lua_State;

namespace tessera {

int tolua_tessera_MenuItem_registerScriptTapHandler(lua_State* L);
int tolua_tessera_MenuItem_unregisterScriptTapHandler(lua_State* L);
int tolua_tessera_MenuItemImage_create(lua_State* L);
int tolua_tessera_MenuItemLabel_create(lua_State* L);
int tolua_tessera_MenuItemFont_create(lua_State* L);
int tolua_tessera_MenuItemSprite_create(lua_State* L);
int tolua_tessera_MenuItemToggle_create(lua_State* L);
int tolua_tessera_Menu_create(lua_State* L);
int tolua_tessera_Menu_alignItemsInRows(lua_State* L);
int tolua_tessera_Menu_alignItemsInColumns(lua_State* L);
int tolua_tessera_LayerMultiplex_create(lua_State* L);

} // namespace tessera
