#include "scripting/bindings/LuaGeneratedModules.h"

namespace tessera {

// Empty until the binding generator writes the classes; the Lua state still
// opens with every other registration.
int register_all_tessera(lua_State*) { return 1; }

int register_all_tessera_experimental(lua_State*) { return 1; }

} // namespace tessera
