#pragma once

// The script side of drawing by hand: "cc.GLNode" with its draw handler,
// "cc.DrawPrimitives" and the "gl" table (opened together by
// tolua_opengl_open, LuaManualModules.h), and the kmGL matrix globals.

struct lua_State;
struct tolua_Error;

namespace tessera {

// Tests the arguments in the tolua++ way, one letter a position: n number,
// N optional number, t table, T optional table (nil too), b boolean, s string;
// the position after them must be empty. False with err filled on a failure.
bool checkToluaArgs(lua_State* L, const char* kinds, tolua_Error* err);

// Adds the functions of "cc.DrawPrimitives" to the table on top.
void registerDrawPrimitives(lua_State* L);
// Adds the entries of "gl", in their order, to the table on top.
void registerGLTable(lua_State* L);
// Sets the four kmGL functions in the global table.
void registerMatrixGlobals(lua_State* L);

int tolua_Tessera_GLNode_create00(lua_State* L);
int tolua_Tessera_GLNode_setShaderProgram00(lua_State* L);
int tolua_Tessera_GLNode_registerScriptDrawHandler00(lua_State* L);
int tolua_Tessera_GLNode_unregisterScriptDrawHandler00(lua_State* L);

} // namespace tessera
