/*
 * Registers the UI-related Lua bindings while the global table "_G" exists. The generated UI,
 * video and webview classes are each registered before their hand-written additions, and the
 * focus-link additions come last.
 */
#include "scripting/bindings/manual/LuaModules.h"

#include <lua.hpp>

#include "scripting/bindings/LuaGeneratedModules.h"
#include "scripting/bindings/manual/LuaManualModules.h"

namespace tessera {

int register_ui_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
    {
        // The generated classes first: the patches replace and add to them.
        register_all_tessera_ui(L);
        register_all_tessera_experimental_video(L);
        register_all_tessera_experimental_video_manual(L);
        register_all_tessera_experimental_webview(L);
        register_all_tessera_experimental_webview_manual(L);
        register_all_tessera_ui_manual(L);
        register_ui_focus_link_manual(L);
    }
    // Pops the "_G" value pushed above, whether or not it was a table, so the stack height matches
    // entry.
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
