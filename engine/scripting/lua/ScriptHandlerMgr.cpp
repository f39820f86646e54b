#include "scripting/lua/ScriptHandlerMgr.h"

namespace tessera {

// Registers nothing until the handler registry exists.
int tolua_script_handler_mgr_open(lua_State*) { return 1; }

} // namespace tessera
