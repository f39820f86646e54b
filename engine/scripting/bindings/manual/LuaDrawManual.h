#pragma once

// Hand-written functions of the draw node (point lists and splines), the
// two-number "setBlendFunc" of the blending node classes, the shader program
// and its state, and the texture parameters; patched in by
// register_all_tessera_manual. Main (GL) thread only.

struct lua_State;

namespace tessera {

int tolua_tessera_DrawNode_drawPolygon(lua_State* L);
int tolua_tessera_DrawNode_drawSolidPoly(lua_State* L);
int tolua_tessera_DrawNode_drawPoly(lua_State* L);
int tolua_tessera_DrawNode_drawPoints(lua_State* L);
int tolua_tessera_DrawNode_drawCardinalSpline(lua_State* L);
int tolua_tessera_DrawNode_drawCatmullRom(lua_State* L);

int tolua_tessera_DrawNode_setBlendFunc01(lua_State* L);
int tolua_tessera_Sprite_setBlendFunc01(lua_State* L);
int tolua_tessera_LayerColor_setBlendFunc01(lua_State* L);
int tolua_tessera_ParticleSystem_setBlendFunc01(lua_State* L);
int tolua_tessera_SpriteBatchNode_setBlendFunc01(lua_State* L);
int tolua_tessera_MotionStreak_setBlendFunc01(lua_State* L);
int tolua_tessera_AtlasNode_setBlendFunc01(lua_State* L);
int tolua_tessera_ParticleBatchNode_setBlendFunc01(lua_State* L);

int tolua_tessera_GLProgram_create(lua_State* L);
int tolua_tessera_GLProgram_getProgram(lua_State* L);
int tolua_tessera_GLProgram_setUniformLocationF32(lua_State* L);
int lua_tessera_GLProgram_getUniform(lua_State* L);
int lua_tessera_GLProgram_getVertexAttrib(lua_State* L);
int lua_tessera_GLProgram_setUniformLocationWithMatrix2fv(lua_State* L);
int lua_tessera_GLProgram_setUniformLocationWithMatrix3fv(lua_State* L);
int lua_tessera_GLProgram_setUniformLocationWithMatrix4fv(lua_State* L);
int lua_tessera_GLProgram_setUniformLocationWith2iv(lua_State* L);
int lua_tessera_GLProgram_setUniformLocationWith3iv(lua_State* L);
int lua_tessera_GLProgram_setUniformLocationWith4iv(lua_State* L);
int lua_tessera_GLProgramState_setVertexAttribPointer(lua_State* L);
int tolua_tessera_Texture2D_setTexParameters(lua_State* L);

} // namespace tessera
