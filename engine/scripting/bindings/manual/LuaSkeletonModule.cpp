/*
 * Adds hand-written functions to the script class of the skeleton animation node and registers the
 * skeleton module. Registering an event handler takes a reference on a script function, records it
 * with the handler manager and installs a node listener of the matching kind that forwards each
 * notice, with the registering Lua state and its alive flag, to executeSkeletonEvent.
 * Unregistering clears both the listener and the record. The functions sit in a patch table that
 * applyPatchTable installs on the script class, after which the type-name maps point at that
 * class.
 */
#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "core/Log.h"
#include "editor-support/skeleton/SkeletonRuntime.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/bindings/manual/LuaManualPatch.h"
#include "scripting/bindings/manual/LuaManualSupport.h"
#include "scripting/bindings/manual/LuaModules.h"
#include "scripting/bindings/manual/LuaSkeletonAnimation.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

// The generated renderer's table form, which the animation's setBlendFunc keeps.
int lua_tessera_skeleton_SkeletonRenderer_setBlendFunc(lua_State* tolua_S);

namespace tessera {

// The generated "sp.SkeletonRenderer" and "sp.SkeletonAnimation".
int register_all_tessera_skeleton(lua_State* tolua_S);

namespace {

using skel::SkeletonAnimation;
using HandlerType = ScriptHandlerMgr::HandlerType;

// Script class name used for type checks, pushes, the patch row and both type-name maps.
const char* const kAnimationType = "sp.SkeletonAnimation";

// Indexed by notice kind 0 to 5, which kindAt keeps in range. It must list the types in the same
// order as the array in LuaSkeletonAnimation.cpp, because a posted notice is delivered only when
// the handler recorded under that array's type equals the one recorded here.
const HandlerType kHandlerTypes[] = {
    HandlerType::SKELETON_START,    HandlerType::SKELETON_INTERRUPT, HandlerType::SKELETON_END,
    HandlerType::SKELETON_COMPLETE, HandlerType::SKELETON_DISPOSE,   HandlerType::SKELETON_EVENT,
};

// The notice kind a script number names: truncated; -1 for anything outside 0 to 5 (NaN too).
int kindAt(lua_State* L, int lo)
{
    // A non-number gives 0 here, but both callers first check the argument with tolua_isnumber.
    const double value = lua_tonumber(L, lo);
    // Worked cases: 2.7 passes and truncates to 2; -0.5 passes and truncates toward zero to 0; 6
    // and NaN fail the comparison and give -1.
    return value > -1 && value < 6 ? static_cast<int>(value) : -1;
}

// A node's listener that sends its notices to one script function.
struct ScriptListener
{
    // A raw pointer with no reference of its own; executeSkeletonEvent refuses a node whose
    // reference count is zero.
    SkeletonAnimation* node;
    // Function id from toluafix_ref_function, also recorded with the handler manager so a posted
    // call can check it is still the current handler.
    int handler;
    int kind;
    // The registering Lua state and its alive flag; executeSkeletonEvent delivers only while the
    // flag is true and the engine's stack still runs this state.
    lua_State* mainState;
    std::shared_ptr<const bool> alive;

    // One-argument form, for listener types that pass only the track entry; no event reaches the
    // notice.
    void operator()(spTrackEntry* entry) const
    {
        executeSkeletonEvent(node, handler, kind, entry, nullptr, mainState, alive);
    }
    // Two-argument form, passing the event on so the notice can carry its data.
    void operator()(spTrackEntry* entry, spEvent* event) const
    {
        executeSkeletonEvent(node, handler, kind, entry, event, mainState, alive);
    }
};

// Sets the node's listener of the kind (0 to 5); an empty one when listener is null.
void setListener(SkeletonAnimation* node, int kind, const ScriptListener* listener)
{
    // Kinds other than the six constants fall to default and change nothing.
    switch (kind)
    {
    case SP_ANIMATION_START:
        node->setStartListener(listener ? skel::StartListener(*listener) : nullptr);
        break;
    case SP_ANIMATION_INTERRUPT:
        node->setInterruptListener(listener ? skel::InterruptListener(*listener) : nullptr);
        break;
    case SP_ANIMATION_END:
        node->setEndListener(listener ? skel::EndListener(*listener) : nullptr);
        break;
    case SP_ANIMATION_COMPLETE:
        node->setCompleteListener(listener ? skel::CompleteListener(*listener) : nullptr);
        break;
    case SP_ANIMATION_DISPOSE:
        node->setDisposeListener(listener ? skel::DisposeListener(*listener) : nullptr);
        break;
    case SP_ANIMATION_EVENT:
        node->setEventListener(listener ? skel::EventListener(*listener) : nullptr);
        break;
    default:
        break;
    }
}

// The node at position 1 once its type was checked: null for a destroyed one (or a userdata made
// to look like one).
SkeletonAnimation* animationAt(lua_State* L, const char* function)
{
    // When the conversion fails, null is returned so callers return without acting.
    SkeletonAnimation* node = nullptr;
    if (!bind::toObject<SkeletonAnimation>(L, 1, kAnimationType, &node, function))
        return nullptr;
    return node;
}

// A file name as create reads it: the text of a string or number, else empty.
std::string lenientString(lua_State* L, int lo)
{
    size_t length = 0;
    // lua_isstring is true for numbers too, so 12 is read as the file name "12"; nil, tables or a
    // missing argument give an empty string.
    const char* text = lua_isstring(L, lo) ? lua_tolstring(L, lo, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

int lua_tessera_skeleton_SkeletonAnimation_createWithFile(lua_State* L)
{
    // Position 1 holds the class or object the method is called on, so arguments start at position
    // 2.
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3)
        return manual::wrongCount(L, "'createWithFile' function of SkeletonAnimation", argc, 2);
    const std::string skeletonFile = lenientString(L, 2);
    const std::string atlasFile = lenientString(L, 3);
    // Without a third argument the scale is 1; a non-number third argument converts to 0.
    const float scale = argc == 3 ? static_cast<float>(lua_tonumber(L, 4)) : 1.0f;
    LuaSkeletonAnimation* node = LuaSkeletonAnimation::createWithFile(skeletonFile, atlasFile, scale);
    object_to_luaval<LuaSkeletonAnimation>(L, kAnimationType, node);
    return 1;
}

int lua_tessera_skeleton_SkeletonAnimation_registerSkeletonEventHandler(lua_State* L)
{
    tolua_Error err;
    // Exactly object, function and number are accepted; any further argument fails tolua_isnoobj.
    if (!tolua_isusertype(L, 1, kAnimationType, 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
    {
        tolua_error(L, "#ferror in function 'registerSkeletonEventHandler'.", &err);
        return 0;
    }
    SkeletonAnimation* node = animationAt(L, "registerSkeletonEventHandler");
    const int kind = kindAt(L, 3);
    // Kinds without a listener keep nothing: no function id is taken for them.
    if (!node || kind < 0)
        return 0;
    // The listener records this main state and its alive flag, so notices stop reaching scripts
    // once the flag turns false.
    lua_State* mainState = manual::mainStateOf(L);
    // toluafix_ref_function takes a reference on the function at position 2; the same id goes to
    // the listener and to the handler manager.
    const ScriptListener listener{node, toluafix_ref_function(L, 2, 0), kind, mainState, luaStateAliveFlag(mainState)};
    // Installing a listener replaces the one the node held for this kind.
    setListener(node, kind, &listener);
    // A function recorded before under the kind is released here.
    ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(node), listener.handler, kHandlerTypes[kind]);
    return 0;
}

int lua_tessera_skeleton_SkeletonAnimation_unregisterSkeletonEventHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kAnimationType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
    {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    SkeletonAnimation* node = animationAt(L, "unregisterSkeletonEventHandler");
    const int kind = kindAt(L, 2);
    if (!node || kind < 0)
        return 0;
    // The listener is cleared so no new notices are raised; removing the record also drops notices
    // already posted, since the posted call compares its handler with the recorded one.
    setListener(node, kind, nullptr);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<Ref*>(node), kHandlerTypes[kind]);
    return 0;
}

// A table, as the renderer takes it; or the older two integers (source, destination).
int lua_tessera_skeleton_SkeletonAnimation_setBlendFunc(lua_State* L)
{
    // Any count other than self plus two values goes to the generated table form, so a call with
    // one table (two stack values) is forwarded unchanged.
    if (lua_gettop(L) != 3)
        return lua_tessera_skeleton_SkeletonRenderer_setBlendFunc(L);
    auto* node =
        bind::self<SkeletonAnimation>(L, kAnimationType, "lua_tessera_skeleton_SkeletonAnimation_setBlendFunc");
    // Logged on every call of the two-integer form.
    log("setBlendFunc of %s will deprecate two int parameter form,please pass a table like {src = xx, dst = xx} as a "
        "parameter",
        kAnimationType);
    int source = 0;
    int destination = 0;
    // A failed conversion returns with the blend left as it was.
    if (!luaval_to_int32(L, 2, &source, "sp.SkeletonAnimation:setBlendFunc") ||
        !luaval_to_int32(L, 3, &destination, "sp.SkeletonAnimation:setBlendFunc"))
        return 0;
    // Negative integers wrap to large unsigned values in this cast.
    node->setBlendFunc({static_cast<unsigned int>(source), static_cast<unsigned int>(destination)});
    return 0;
}

// Track, name, loop (and delay for addAnimation), as both animation setters read them; false
// when a conversion fails.
bool readAnimationArguments(lua_State* L, const char* display, int* track, std::string* name, bool* loop)
{
    // The conversions stop at the first failure, so later outputs keep their defaults; only
    // positions 2 to 4 are read here.
    return luaval_to_int32(L, 2, track, display) && luaval_to_std_string(L, 3, name, display) &&
           luaval_to_boolean(L, 4, loop, display);
}

int lua_tessera_skeleton_SkeletonAnimation_addAnimation(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    // The delay is optional: with three arguments it stays 0.
    if (argc != 3 && argc != 4)
        return manual::wrongCountBlank(L, "addAnimation", argc, 3);
    auto* node =
        bind::self<SkeletonAnimation>(L, kAnimationType, "lua_tessera_skeleton_SkeletonAnimation_addAnimation");
    const char* display = "sp.SkeletonAnimation:addAnimation";
    int track = 0;
    std::string name;
    bool loop = false;
    double delay = 0;
    if (!readAnimationArguments(L, display, &track, &name, &loop) ||
        (argc == 4 && !luaval_to_number(L, 5, &delay, display)))
        return 0;
    node->addAnimation(track, name, loop, static_cast<float>(delay));
    // Dropping the arguments leaves the node on top, returned for chaining.
    lua_settop(L, 1);
    return 1;
}

int lua_tessera_skeleton_SkeletonAnimation_setAnimation(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return manual::wrongCountBlank(L, "setAnimation", argc, 3);
    auto* node =
        bind::self<SkeletonAnimation>(L, kAnimationType, "lua_tessera_skeleton_SkeletonAnimation_setAnimation");
    int track = 0;
    std::string name;
    bool loop = false;
    if (!readAnimationArguments(L, "sp.SkeletonAnimation:setAnimation", &track, &name, &loop))
        return 0;
    // True when setAnimation returns an entry, false when it returns null.
    lua_pushboolean(L, node->setAnimation(track, name, loop) != nullptr);
    return 1;
}

int lua_tessera_skeleton_SkeletonAnimation_findAnimation(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCountBlank(L, "findAnimation", argc, 1);
    auto* node =
        bind::self<SkeletonAnimation>(L, kAnimationType, "lua_tessera_skeleton_SkeletonAnimation_findAnimation");
    std::string name;
    // A failed conversion is ignored and the empty name is looked up.
    luaval_to_std_string(L, 2, &name, "sp.SkeletonAnimation:findAnimation");
    lua_pushboolean(L, node->findAnimation(name) != nullptr);
    return 1;
}

// Script-side names; "create" maps to createWithFile.
const bind::BoundFunction kAnimationFunctions[] = {
    {"create", lua_tessera_skeleton_SkeletonAnimation_createWithFile},
    {"registerSkeletonEventHandler", lua_tessera_skeleton_SkeletonAnimation_registerSkeletonEventHandler},
    {"unregisterSkeletonEventHandler", lua_tessera_skeleton_SkeletonAnimation_unregisterSkeletonEventHandler},
    {"setBlendFunc", lua_tessera_skeleton_SkeletonAnimation_setBlendFunc},
    {"addAnimation", lua_tessera_skeleton_SkeletonAnimation_addAnimation},
    {"setAnimation", lua_tessera_skeleton_SkeletonAnimation_setAnimation},
    {"findAnimation", lua_tessera_skeleton_SkeletonAnimation_findAnimation},
};

const manual::PatchRow kSkeletonPatch[] = {
    {kAnimationType, kAnimationFunctions, std::size(kAnimationFunctions)},
};

} // namespace

namespace manual {

// Gives other code the skeleton rows and their count without applying them; count must not be
// null.
const PatchRow* skeletonPatchTable(size_t* count)
{
    *count = std::size(kSkeletonPatch);
    return kSkeletonPatch;
}

} // namespace manual

// A null state is ignored. The two map entries send both the run-time type name of
// LuaSkeletonAnimation and the name "SkeletonAnimation" to the script class.
int register_all_tessera_skeleton_manual(lua_State* L)
{
    if (!L)
        return 0;
    manual::applyPatchTable(L, kSkeletonPatch, std::size(kSkeletonPatch));
    g_luaType[typeid(LuaSkeletonAnimation).name()] = kAnimationType;
    g_typeCast["SkeletonAnimation"] = kAnimationType;
    return 0;
}

int register_skeleton_module(lua_State* L)
{
    // Registration happens only when _G is a table: generated classes first, then the manual
    // patch; the pushed _G is popped either way before returning 1.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
    {
        register_all_tessera_skeleton(L);
        register_all_tessera_skeleton_manual(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
