/*
 * Runs the seven module openers one after another on the same state, ignoring what each returns,
 * and always reports 1.
 */
#include "scripting/bindings/manual/LuaModules.h"

namespace tessera {

int lua_module_register(lua_State* L)
{
    register_simpleaudio_module(L);
    register_network_module(L);
    register_studio_module(L);
    register_ui_module(L);
    register_extension_module(L);
    register_skeleton_module(L);
    register_audioengine_module(L);
    return 1;
}

} // namespace tessera
