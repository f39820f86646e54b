// Hand-written functions of the "ccs" classes: the movement and frame event
// handlers of an animation, the data manager's asynchronous load, and the bone's
// ignore-movement pair (handlers live under a LuaArmatureWrapper); the frame
// event handler of an action timeline (its callback holds the function).

#include <iterator>
#include <memory>
#include <string>

#include <lua.hpp>

#include "core/Vector.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Frame.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/manual/LuaArmatureWrapper.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/bindings/manual/LuaManualPatch.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

using WrapperList = Vector<LuaArmatureWrapper*>;

// A wrapper for the function at position 2 (id 0 when it is none), held by the returned list;
// the callback that keeps a copy of the list keeps the wrapper, and with it the handler.
WrapperList wrapHandler(lua_State* L)
{
    // When create yields no wrapper, the list stays empty, and the callbacks built on it then
    // ignore every event instead of dereferencing null.
    WrapperList list;
    if (LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create(L, toluafix_ref_function(L, 2, 0)))
        list.pushBack(wrapper);
    return list;
}

// The script calls this as animation:setMovementEventCallFunc(fn). The closure handed to the
// animation forwards the armature, the movement type converted to int, and the movement id to the
// wrapper's movementEvent.
int lua_tessera_studio_ArmatureAnimation_setMovementEventCallFunc(lua_State* L)
{
    if (!L)
        return 0;
    // Position 1 holds the receiver, so one script argument means a stack top of 2 and argc 1.
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L,
                          "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of "
                          "arguments: %d, was expecting %d\n",
                          argc, 1);
    auto* animation = bind::self<studio::ArmatureAnimation>(
        L, "ccs.ArmatureAnimation", "lua_tessera_studio_ArmatureAnimation_setMovementEventCallFunc");
    // Taken by value into the closure below, so the animation's stored callback carries its own
    // copy of the list.
    const WrapperList list = wrapHandler(L);
    animation->setMovementEventCallFunc(
        [list](studio::Armature* armature, studio::MovementEventType type, const std::string& movementID) {
            // Empty only when wrapper creation failed; the event is then dropped.
            if (!list.empty())
                list.front()->movementEvent(armature, static_cast<int>(type), movementID);
        });
    return 0;
}

// Same shape as the movement setter: the closure passes the bone, the event name and the origin
// and current frame numbers unchanged to the wrapper's frameEvent.
int lua_tessera_studio_ArmatureAnimation_setFrameEventCallFunc(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L,
                          "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number of arguments: "
                          "%d, was expecting %d\n",
                          argc, 1);
    auto* animation = bind::self<studio::ArmatureAnimation>(
        L, "ccs.ArmatureAnimation", "lua_tessera_studio_ArmatureAnimation_setFrameEventCallFunc");
    const WrapperList list = wrapHandler(L);
    animation->setFrameEventCallFunc([list](studio::Bone* bone, const std::string& name, int origin, int current) {
        if (!list.empty())
            list.front()->frameEvent(bone, name, origin, current);
    });
    return 0;
}

// A path argument: a string, a number's text, or "" for anything else.
std::string pathAt(lua_State* L, int index)
{
    // Testing the type first keeps tables, booleans and nil out of lua_tolstring. For a number,
    // lua_tolstring turns the stack slot itself into a string, so 3 becomes "3". The length is
    // kept so text with embedded NULs survives.
    size_t length = 0;
    const char* text = lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER
                           ? lua_tolstring(L, index, &length)
                           : nullptr;
    return text ? std::string(text, length) : std::string();
}

// Two forms: (configPath, handler) and (imagePath, plistPath, configPath, handler). Any other
// argument count raises an error.
int lua_tessera_studio_ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 4)
        return luaL_error(L,
                          "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of "
                          "arguments: %d, was expecting %d\n",
                          argc, 2);
    auto* manager = bind::self<studio::ArmatureDataManager>(
        L, "ccs.ArmatureDataManager", "lua_tessera_studio_ArmatureDataManager_addArmatureFileInfoAsync");
    // Room for the three paths of the long form. The loop fills argc - 1 of them from position 2
    // on: argc 2 reads only paths[0], argc 4 reads paths[0..2] from positions 2, 3 and 4.
    std::string paths[3];
    for (int i = 0; i < argc - 1; ++i)
        paths[i] = pathAt(L, 2 + i);
    // The handler is always the last argument: position 3 for argc 2, position 5 for argc 4.
    LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create(L, toluafix_ref_function(L, argc + 1, 0));
    // Without a wrapper the load is never started, and the call returns no value and raises no
    // error.
    if (!wrapper)
        return 0;
    // The wrapper is passed as the target and this member as the selector, cast to the
    // schedule-selector type the manager takes.
    const auto selector = static_cast<SEL_SCHEDULE>(&LuaArmatureWrapper::addArmatureFileInfoAsyncCallback);
    // argc is 2 or 4 here, so the else branch is the three-path form.
    if (argc == 2)
        manager->addArmatureFileInfoAsync(paths[0], wrapper, selector);
    else
        manager->addArmatureFileInfoAsync(paths[0], paths[1], paths[2], wrapper, selector);
    return 0;
}

int lua_tessera_studio_Bone_setIgnoreMovementBoneData(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L,
                          "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, was "
                          "expecting %d\n",
                          argc, 1);
    auto* bone = bind::self<studio::Bone>(L, "ccs.Bone", "lua_tessera_studio_Bone_setIgnoreMovementBoneData");
    // lua_toboolean makes nil and false give false and anything else true, the number 0 included.
    bone->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
    return 0;
}

int lua_tessera_studio_Bone_getIgnoreMovementBoneData(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L,
                          "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, was "
                          "expecting %d\n",
                          argc, 0);
    auto* bone = bind::self<studio::Bone>(L, "ccs.Bone", "lua_tessera_studio_Bone_getIgnoreMovementBoneData");
    // Returns the flag as a Lua boolean, one result.
    lua_pushboolean(L, bone->getIgnoreMovementBoneData());
    return 1;
}

int lua_tessera_studio_ActionTimeline_setFrameEventCallFunc(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L,
                          "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: %d, "
                          "was expecting %d\n",
                          argc, 1);
    // The shared pointer makes every copy of the closure refer to a single ScriptFunctionRef, so
    // copying the std::function never duplicates the reference.
    auto* action = bind::self<studio::timeline::ActionTimeline>(
        L, "ccs.ActionTimeline", "lua_tessera_studio_ActionTimeline_setFrameEventCallFunc");
    // The reference goes with the callback: replaced, cleared or with the timeline. A value that is
    // no function keeps id 0, which the host reports at each event.
    auto function = std::make_shared<manual::ScriptFunctionRef>(L, toluafix_ref_function(L, 2, 0));
    action->setFrameEventCallFunc([function](studio::timeline::Frame* frame) {
        // Nothing reaches a closed state, or one the engine no longer runs.
        LuaStack* stack = function->liveStack();
        if (!stack)
            return;
        // The frame is pushed under the name getLuaTypeName gives it, with "ccs.Frame" passed as
        // the second argument, then passed as the handler's only argument.
        stack->pushObject(frame, getLuaTypeName(frame, "ccs.Frame"));
        stack->executeFunctionByHandler(function->handler(), 1);
    });
    return 0;
}

// Script names mapped to their C functions. Each array becomes one row of kStudioPatch below.
const bind::BoundFunction kArmatureAnimation[] = {
    {"setMovementEventCallFunc", lua_tessera_studio_ArmatureAnimation_setMovementEventCallFunc},
    {"setFrameEventCallFunc", lua_tessera_studio_ArmatureAnimation_setFrameEventCallFunc},
};
const bind::BoundFunction kArmatureDataManager[] = {
    {"addArmatureFileInfoAsync", lua_tessera_studio_ArmatureDataManager_addArmatureFileInfoAsync},
};
const bind::BoundFunction kBone[] = {
    {"setIgnoreMovementBoneData", lua_tessera_studio_Bone_setIgnoreMovementBoneData},
    {"getIgnoreMovementBoneData", lua_tessera_studio_Bone_getIgnoreMovementBoneData},
};

const bind::BoundFunction kActionTimeline[] = {
    {"setFrameEventCallFunc", lua_tessera_studio_ActionTimeline_setFrameEventCallFunc},
};

// One row per class: the Lua class name, its functions and the function count computed by
// std::size, so a row stays right when an entry is added to its array.
const manual::PatchRow kStudioPatch[] = {
    {"ccs.ArmatureAnimation", kArmatureAnimation, std::size(kArmatureAnimation)},
    {"ccs.ArmatureDataManager", kArmatureDataManager, std::size(kArmatureDataManager)},
    {"ccs.Bone", kBone, std::size(kBone)},
    {"ccs.ActionTimeline", kActionTimeline, std::size(kActionTimeline)},
};

} // namespace

namespace manual {

// Hands out the same rows the registration function applies. count must point to writable storage,
// since it is written unconditionally.
const PatchRow* studioPatchTable(size_t* count)
{
    *count = std::size(kStudioPatch);
    return kStudioPatch;
}

} // namespace manual

// Adds the hand-written functions to the studio classes. It does nothing for a null state and
// always returns 0.
int register_all_tessera_studio_manual(lua_State* L)
{
    if (!L)
        return 0;
    manual::applyPatchTable(L, kStudioPatch, std::size(kStudioPatch));
    return 0;
}

} // namespace tessera
