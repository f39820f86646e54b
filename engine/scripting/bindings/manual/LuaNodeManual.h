#pragma once

// Script handlers of nodes, the per-frame Lua update, script timers on the
// scheduler, and the Node conveniences whose generated forms do not suit
// scripts. Patched into "cc.Node" and "cc.Scheduler" by
// register_all_tessera_manual.

struct lua_State;

namespace tessera {

int tolua_tessera_Node_registerScriptHandler(lua_State* L);
int tolua_tessera_Node_unregisterScriptHandler(lua_State* L);
int tolua_Tessera_Node_scheduleUpdateWithPriorityLua(lua_State* L);
int tolua_tessera_Node_unscheduleUpdate(lua_State* L);
int tolua_tessera_Node_getPosition(lua_State* L);
int tolua_tessera_Node_setContentSize(lua_State* L);
int tolua_tessera_Node_setAnchorPoint(lua_State* L);
int lua_tessera_Node_enumerateChildren(lua_State* L);
int lua_tessera_Node_setAdditionalTransform(lua_State* L);
int lua_tessera_Node_setRotationQuat(lua_State* L);

int tolua_tessera_Scheduler_scheduleScriptFunc(lua_State* L);
int tolua_tessera_Scheduler_unscheduleScriptEntry(lua_State* L);

} // namespace tessera
