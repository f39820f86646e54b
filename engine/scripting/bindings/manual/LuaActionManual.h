#pragma once

// Action creators scripts call with lists of actions, a Lua function or point
// tables, and the action functions with out-parameters. Patched into the
// action classes by register_all_tessera_manual.

struct lua_State;

namespace tessera {

int tolua_tessera_Sequence_create(lua_State* L);
int tolua_tessera_Spawn_create(lua_State* L);
int tolua_tessera_CallFunc_create(lua_State* L);
int lua_tessera_CardinalSplineBy_create(lua_State* L);
int tolua_tessera_CatmullRomBy_create(lua_State* L);
int tolua_tessera_CatmullRomTo_create(lua_State* L);
int tolua_tessera_BezierBy_create(lua_State* L);
int tolua_tessera_BezierTo_create(lua_State* L);
int tolua_tessera_ActionCamera_reverse(lua_State* L);
int tolua_tessera_GridAction_reverse(lua_State* L);
int lua_tessera_OrbitCamera_sphericalRadius(lua_State* L);

} // namespace tessera
