#include "scripting/bindings/manual/LuaManualModules.h"

namespace tessera {

// Each family registers nothing until its hand-written bindings exist
// (register_all_tessera_manual: LuaManualPatch.cpp).
int register_all_tessera_module_manual(lua_State*) { return 1; }
int register_all_tessera_math_manual(lua_State*) { return 1; }

} // namespace tessera
