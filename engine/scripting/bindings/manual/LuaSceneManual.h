#pragma once

// Hand-written functions of the sprite, polygon, properties, label, tile-map,
// camera and view classes, patched in by register_all_tessera_manual. Each
// family lives in its own file (LuaSpriteManual.cpp, LuaLabelManual.cpp,
// LuaTileMapManual.cpp, LuaViewManual.cpp). Main thread only.

struct lua_State;

namespace tessera {

// cc.Sprite, cc.SpriteBatchNode, cc.PolygonInfo, cc.AutoPolygon, cc.Properties.
int lua_tessera_Sprite_create(lua_State* L);
int lua_tessera_Sprite_initWithPolygon(lua_State* L);
int lua_tessera_Sprite_setPolygonInfo(lua_State* L);
int tolua_tessera_SpriteBatchNode_getDescendants(lua_State* L);
int lua_tessera_AutoPolygon_generatePolygon(lua_State* L);
int lua_tessera_Properties_createNonRefCounted(lua_State* L);
// Installs the "rect" and "filename" variables of "cc.PolygonInfo" (nothing
// when the class is not registered).
void registerPolygonInfoVariables(lua_State* L);

// cc.Label.
int lua_tessera_Label_createWithTTF00(lua_State* L);
int lua_tessera_Label_createWithTTF01(lua_State* L);

// cc.TMXLayer, cc.TMXTiledMap.
int lua_tessera_TMXLayer_getTileGIDAt(lua_State* L);
int lua_tessera_TMXLayer_setTiles(lua_State* L);
int lua_tessera_TMXTiledMap_getPropertiesForGID(lua_State* L);

// cc.Camera, cc.GLView.
int lua_tessera_Camera_unproject(lua_State* L);
int lua_tessera_GLView_getAllTouches(lua_State* L);

} // namespace tessera
