/*
 * LuaArmatureWrapper forwards armature loading progress, movement events and frame events to a Lua
 * handler registered under ARMATURE_EVENT and keyed by the wrapper itself. Each event is packed
 * into a payload on the stack and passed to the default engine's handleEvent through raise. raise
 * drops the event when the wrapper's state is closed or is not the engine's current state. The
 * destructor removes every handler keyed by the wrapper.
 */
#include "scripting/bindings/manual/LuaArmatureWrapper.h"

#include <new>

#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaEventPayloads.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaStateLifetime.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace tessera {

LuaArmatureWrapper* LuaArmatureWrapper::create(lua_State* L, int handler)
{
    // The nothrow new returns null on failure, and in that case no handler is registered.
    auto* wrapper = new (std::nothrow) LuaArmatureWrapper(L, luaStateAliveFlag(L));
    if (!wrapper)
        return nullptr;
    // The wrapper is autoreleased, so a holder must retain it to keep it past the current frame.
    wrapper->autorelease();
    ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, handler, ScriptHandlerMgr::HandlerType::ARMATURE_EVENT);
    return wrapper;
}

LuaArmatureWrapper::~LuaArmatureWrapper() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

void LuaArmatureWrapper::raise(int kind, void* payload)
{
    LuaEngine* engine = LuaEngine::_defaultEngine;
    // The event is dropped when the creating state is closed, when there is no default engine, or
    // when the engine now runs a different state.
    if (!*_alive || !engine || engine->getLuaStack()->getLuaState() != _state)
        return;
    // The payloads point to stack locals that are valid only for the length of handleEvent.
    ArmatureEventPayload event{kind, payload};
    ObjectScriptPayload data(this, &event);
    engine->handleEvent(ScriptHandlerMgr::HandlerType::ARMATURE_EVENT, &data);
}

void LuaArmatureWrapper::addArmatureFileInfoAsyncCallback(float progress)
{
    // Kept through the call: the handler may drop what holds this wrapper.
    retain();
    raise(ArmatureEventPayload::LOADING_PROGRESS, &progress);
    release();
}

void LuaArmatureWrapper::movementEvent(studio::Armature* armature, int movementType, const std::string& movementID)
{
    ArmatureMovementEventPayload payload{armature, movementType, movementID};
    raise(ArmatureEventPayload::MOVEMENT_EVENT, &payload);
}

void LuaArmatureWrapper::frameEvent(studio::Bone* bone, const std::string& name, int originFrameIndex,
                                    int currentFrameIndex)
{
    ArmatureFrameEventPayload payload{bone, name, originFrameIndex, currentFrameIndex};
    raise(ArmatureEventPayload::FRAME_EVENT, &payload);
}

} // namespace tessera
