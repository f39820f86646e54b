// Hand-written functions of the "ccui" widget classes: what takes a script
// function. The rows are patched into the generated classes in their order.

#include <lua.hpp>

#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/bindings/manual/LuaManualPatch.h"

namespace tessera {

namespace manual {

const PatchRow* uiPatchTable(size_t* count)
{
    *count = 0;
    return nullptr;
}

} // namespace manual

int register_all_tessera_ui_manual(lua_State* L)
{
    if (!L)
        return 0;
    size_t count = 0;
    const manual::PatchRow* rows = manual::uiPatchTable(&count);
    manual::applyPatchTable(L, rows, count);
    return 0;
}

} // namespace tessera
