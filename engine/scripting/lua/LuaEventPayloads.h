#pragma once

// The records engine code hands the Lua engine with a script event. They live
// on the sender's stack for the call only; every pointer may be null and is
// tested. sendEvent takes a ScriptEvent whose data is one of the script-event
// records of core/ScriptSupport.h (named here as the script host calls them);
// handleEvent takes an ObjectScriptPayload whose value is one of the
// event payloads below.

#include <string>
#include <vector>

#include "core/ScriptSupport.h"

namespace tessera {

class Acceleration;
class Event;
class Ref;
class Touch;

using ScriptEventKind = ScriptEventType;
using ObjectScriptPayload = BasicScriptData;
using ScheduleScriptPayload = SchedulerScriptData;
using TouchScriptPayload = TouchScriptData;
using TouchesScriptPayload = TouchesScriptData;
using KeypadScriptPayload = KeypadScriptData;
using CommonScriptPayload = CommonScriptData;

// Key pressed and released listeners.
struct KeyboardEventPayload
{
    int keyCode;
    Event* event;
};

// Single-touch listeners.
struct TouchEventPayload
{
    Touch* touch;
    Event* event;
};

// Multi-touch listeners.
struct TouchesEventPayload
{
    const std::vector<Touch*>& touches;
    Event* event;
};

// Mouse listeners.
struct MouseEventPayload
{
    Event* event;
};

// Acceleration listeners.
struct AccelerationEventPayload
{
    Acceleration* acc;
    Event* event;
};

// Table views: a cell for the cell events, a cell index for the questions.
struct TableViewEventPayload
{
    explicit TableViewEventPayload(Ref* cell) : value(cell) {}
    explicit TableViewEventPayload(long* index) : value(index) {}

    Ref* cell() const { return static_cast<Ref*>(value); }
    long* index() const { return static_cast<long*>(value); }

    void* value;
};

// Armature movement events (kind 0 of ArmatureEventPayload).
struct ArmatureMovementEventPayload
{
    Ref* armature;
    int movementType;
    std::string movementID;
};

// Armature frame events (kind 1).
struct ArmatureFrameEventPayload
{
    Ref* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

// Armature events: 0 movement, 1 frame, 2 loading progress (data is a float*).
struct ArmatureEventPayload
{
    enum
    {
        MOVEMENT_EVENT = 0,
        FRAME_EVENT = 1,
        LOADING_PROGRESS = 2,
    };
    int eventType;
    void* data;
};

} // namespace tessera
