#pragma once

struct lua_State;

namespace tessera {

// Registers the global script class "ScriptHandlerMgr"; returns 1.
int tolua_script_handler_mgr_open(lua_State* tolua_S);

} // namespace tessera
