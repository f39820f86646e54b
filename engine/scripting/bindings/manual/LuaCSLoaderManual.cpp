// The scene-file loader's hand-written script functions: createNode, whose second value is a
// script function called with every node the load makes, and createTimeline.

#include "scripting/bindings/manual/LuaCSLoaderManual.h"

#include <iterator>
#include <string>

#include <lua.hpp>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "editor-support/studio/CSLoader.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/bindings/manual/LuaManualPatch.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace manual {

namespace {

// The number of LoadScriptScope objects currently alive, which is the depth of script functions
// running inside loads.
int s_scriptsInLoads = 0;
// Ensures at most one deferred destroy is queued at a time.
bool s_destroyPosted = false;

} // namespace

LoadScriptScope::LoadScriptScope() { ++s_scriptsInLoads; }

LoadScriptScope::~LoadScriptScope() { --s_scriptsInLoads; }

void destroyLoaderWhenIdle()
{
    if (s_scriptsInLoads == 0)
    {
        CSLoader::destroyInstance();
        return;
    }
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Without a scheduler, nothing is deferred and the loader stays. A repeated call while a
    // destroy is already queued adds nothing.
    if (!scheduler || s_destroyPosted)
        return;
    s_destroyPosted = true;
    scheduler->performFunctionInMainThread([] {
        // The flag is cleared first so a later call can queue again. The count is checked again,
        // and if a script is still inside a load at that point, no destroy happens here.
        s_destroyPosted = false;
        if (s_scriptsInLoads == 0)
            CSLoader::destroyInstance();
    });
}

} // namespace manual

namespace {

int lua_tessera_csloader_CSLoader_createTimeline(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", "cc.CSLoader:createTimeline",
                          argc, 1);
    // A value that is not a string returns nothing and raises no error; numbers are not converted
    // here.
    if (lua_type(L, 2) != LUA_TSTRING)
        return 0;
    size_t length = 0;
    // The length is kept so that zero bytes inside the name reach the std::string.
    const char* text = lua_tolstring(L, 2, &length);
    object_to_luaval<studio::timeline::ActionTimeline>(L, "ccs.ActionTimeline",
                                                       CSLoader::createTimeline(std::string(text, length)));
    return 1;
}

int lua_tessera_csloader_CSLoader_createNode(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    std::string file;
    // The message always says 1 expected, even when it is the file name that failed to convert.
    if ((argc != 1 && argc != 2) || !luaval_to_std_string(L, 2, &file, "cc.CSLoader:createNode"))
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "cc.CSLoader:createNode", argc,
                          1);
    if (argc == 1)
    {
        // The scope covers the whole load, so a destroyLoaderWhenIdle called from script code
        // during the load is put off.
        manual::LoadScriptScope scope;
        object_to_luaval<Node>(L, "cc.Node", CSLoader::createNode(file));
        return 1;
    }

    // An id of 0 counts as no function: both the per-node callback and the handling after the load
    // skip it.
    const int handler = toluafix_ref_function(L, 3, 0);
    Node* root = nullptr;
    {
        manual::LoadScriptScope scope;
        // Each object made by the load is pushed as a "cc.Ref" and handed to the function as its
        // one argument; the result is ignored.
        root = CSLoader::createNode(file, [L, handler](Ref* object) {
            if (!object || !handler)
                return;
            toluafix_pushusertype_ccobject(L, static_cast<int>(object->_objectID), &object->_luaID, object, "cc.Ref");
            manual::callHandler(L, handler, 1);
        });
    }
    if (handler)
    {
        // The function goes with the root; without one, at once.
        if (root)
            ScriptHandlerMgr::getInstance()->addCustomHandler(root, handler);
        else if (LuaEngine* engine = manual::luaEngine())
            engine->removeScriptHandler(handler);
    }
    object_to_luaval<Node>(L, "cc.Node", root);
    return 1;
}

// The rows patched into the "cc.CSLoader" table by register_all_tessera_csloader_manual.
const bind::BoundFunction kCSLoader[] = {
    {"createTimeline", lua_tessera_csloader_CSLoader_createTimeline},
    {"createNode", lua_tessera_csloader_CSLoader_createNode},
};

} // namespace

int register_all_tessera_csloader_manual(lua_State* L)
{
    // A null state registers nothing.
    if (!L)
        return 0;
    const manual::PatchRow row = {"cc.CSLoader", kCSLoader, std::size(kCSLoader)};
    manual::applyPatchTable(L, &row, 1);
    return 0;
}

} // namespace tessera
