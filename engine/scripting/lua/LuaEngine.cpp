/*
 * Implements the Lua script engine as a singleton that owns one retained LuaStack. It forwards the
 * execute operations to that stack and cleans the stack after most of them. Native events enter
 * through sendEvent, dispatched by a table of member pointers indexed by ScriptEvent kind, or
 * through handleEvent, dispatched by a switch on the handler kind. Each event handler looks up the
 * Lua function registered in ScriptHandlerMgr. callHandler then pushes the arguments under a
 * protected call and runs the function through the stack. pushRef pushes engine objects as typed
 * userdata, and pushes nil for a missing one.
 */
#include "scripting/lua/LuaEngine.h"

#include <new>

#include <lua.hpp>

#include "core/Director.h"
#include "core/Event.h"
#include "core/EventAcceleration.h"
#include "core/EventKeyboard.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "scene/Node.h"
#include "scripting/lua/LuaEventPayloads.h"
#include "scripting/lua/LuaProtect.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"
#include "ui/NotificationCenter.h"

namespace tessera {

bool LuaEngine::isFlatPath = false;
// Null until getInstance succeeds, and null again after that engine is deleted, so a later
// getInstance builds a fresh engine and Lua state.
LuaEngine* LuaEngine::_defaultEngine = nullptr;

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Returns 0 when the object registered no handler under type; every caller treats 0 as a reason to
// call nothing.
int handlerOf(void* object, HandlerType type)
{
    return ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
}

// Lets handleControlEvent step through consecutive handler kinds by adding to their numbers.
HandlerType typeAt(int number) { return static_cast<HandlerType>(number); }

// The handler the payload's object registered under type, or 0 when the payload, its object
// or (with needsValue) its value is missing. *out is the payload.
int objectHandler(void* data, HandlerType type, ObjectScriptPayload** out, bool needsValue = true)
{
    auto* payload = static_cast<ObjectScriptPayload*>(data);
    *out = payload;
    // Callers pass needsValue false when they never read value (menu clicks) or accept it as null
    // (call-func actions without a target).
    if (!payload || !payload->nativeObject || (needsValue && !payload->value))
        return 0;
    return handlerOf(payload->nativeObject, type);
}

// The payload's value as an Event record, and its handler in *handler; null when either is missing.
template <typename Event> const Event* objectEvent(void* data, HandlerType type, int* handler)
{
    ObjectScriptPayload* payload = nullptr;
    *handler = objectHandler(data, type, &payload);
    // The value is cast to Event without any check; each caller picks the Event type that matches
    // type.
    return *handler ? static_cast<const Event*>(payload->value) : nullptr;
}

// Pushes one string: the handler's only argument.
auto pushText(const char* text)
{
    // text is captured as a pointer, not copied, so it must outlive callHandler; every caller
    // passes a literal or the name it was given.
    return [text](lua_State* L) {
        lua_pushstring(L, text);
        return 1;
    };
}

// Pushes an engine object under type (its registered most-derived type when it
// has one); nil for none.
void pushRef(lua_State* L, Ref* object, const char* type)
{
    if (object)
        toluafix_pushusertype_ccobject(L, static_cast<int>(object->_objectID), &object->_luaID, object, type);
    else
        lua_pushnil(L);
}

const char* phaseName(int phase)
{
    static const char* const names[] = {"began", "moved", "ended", "cancelled"};
    // Touch phases run 0 to 3: for example, 1 gives "moved", while 4 or -1 gives null and the
    // caller then calls nothing.
    return phase >= 0 && phase < 4 ? names[phase] : nullptr;
}

} // namespace

LuaEngine* LuaEngine::getInstance()
{
    if (!_defaultEngine)
    {
        // Stored first: registrations that run while the stack opens may ask
        // for the engine.
        _defaultEngine = new (std::nothrow) LuaEngine();
        // A failed init (no stack) deletes the engine; the explicit reset keeps the result null
        // whatever the destructor did.
        if (_defaultEngine && !_defaultEngine->init())
        {
            delete _defaultEngine;
            _defaultEngine = nullptr;
        }
    }
    return _defaultEngine;
}

bool LuaEngine::init()
{
    _stack = LuaStack::create();
    if (!_stack)
        return false;
    // The stack is retained for the engine's lifetime; the destructor's release balances it.
    _stack->retain();
    return true;
}

LuaEngine::~LuaEngine()
{
    if (_stack)
        _stack->release();
    _stack = nullptr;
    // Only the current default clears the pointer, so deleting any other engine leaves the
    // singleton in place.
    if (_defaultEngine == this)
        _defaultEngine = nullptr;
}

int LuaEngine::getScriptType() { return kScriptTypeLua; }

void LuaEngine::addSearchPath(const char* path) { _stack->addSearchPath(path); }

void LuaEngine::addLuaLoader(int (*func)(lua_State*)) { _stack->addLuaLoader(func); }

int LuaEngine::reload(const char* moduleFileName) { return _stack->reload(moduleFileName); }

void LuaEngine::removeScriptObjectByObject(Ref* object)
{
    _stack->removeScriptObjectByObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::removeScriptHandler(int handler) { _stack->removeScriptHandler(handler); }

int LuaEngine::reallocateScriptHandler(int handler)
{
    const int ret = _stack->reallocateScriptHandler(handler);
    // Each forwarded call is followed by clean, so nothing it leaves behind accumulates on the
    // shared stack.
    _stack->clean();
    return ret;
}

int LuaEngine::executeString(const char* codes)
{
    const int ret = _stack->executeString(codes);
    _stack->clean();
    return ret;
}

int LuaEngine::executeScriptFile(const char* filename)
{
    const int ret = _stack->executeScriptFile(filename);
    _stack->clean();
    return ret;
}

int LuaEngine::executeGlobalFunction(const char* functionName)
{
    const int ret = _stack->executeGlobalFunction(functionName);
    _stack->clean();
    return ret;
}

int LuaEngine::executeGlobalFunction(const char* functionName, int arg1, int arg2)
{
    lua_State* L = _stack->getLuaState();
    // A null name is looked up as the empty string instead of being passed on as a null pointer.
    const char* name = functionName ? functionName : "";
    const int pushed = luaProtectedPush(L, [&](lua_State* s) {
        lua_pushstring(s, name);
        // rawget reads the globals table directly and skips any metamethods set on it.
        lua_rawget(s, LUA_GLOBALSINDEX);
        // Returning 1 leaves the non-function value on the stack; the caller sees pushed != 3 and
        // pops it.
        if (!lua_isfunction(s, -1))
            return 1;
        lua_pushinteger(s, arg1);
        lua_pushinteger(s, arg2);
        return 3;
    });
    // pushed is 1 when the global was no function, and not positive when the push failed; only a
    // positive count is popped.
    if (pushed != 3)
    {
        log("%s should be a function! Please define as global function in lua", name);
        if (pushed > 0)
            lua_pop(L, pushed);
        return -1;
    }
    // The function lying beneath the two integers is called with them as its arguments.
    const int ret = _stack->executeFunction(2);
    _stack->clean();
    return ret;
}

bool LuaEngine::parseConfig(ConfigType type, const std::string& str)
{
    lua_State* L = _stack->getLuaState();
    const int pushed = luaProtectedPush(L, [&](lua_State* s) {
        lua_pushstring(s, "__onParseConfig");
        lua_rawget(s, LUA_GLOBALSINDEX);
        if (!lua_isfunction(s, -1))
            return 1;
        lua_pushinteger(s, static_cast<int>(type));
        lua_pushlstring(s, str.data(), str.size());
        return 3;
    });
    if (pushed != 3)
    {
        log("[LUA ERROR] name '%s' does not represent a Lua function", "__onParseConfig");
        if (pushed > 0)
            lua_pop(L, pushed);
        return false;
    }
    // The script's result becomes a bool through != 0.
    return _stack->executeFunction(2) != 0;
}

bool LuaEngine::handleAssert(const char* msg)
{
    const bool ret = _stack->handleAssert(msg);
    _stack->clean();
    return ret;
}

int LuaEngine::executeNodeEvent(Node*, int) { return 0; }

int LuaEngine::executeMenuItemEvent(MenuItem*) { return 0; }

int LuaEngine::executeCallFuncActionEvent(CallFunc*, Ref*) { return 0; }

int LuaEngine::executeLayerTouchesEvent(Layer*, int, __Set*) { return 0; }

int LuaEngine::executeLayerTouchEvent(Layer*, int, Touch*) { return 0; }

int LuaEngine::executeLayerKeypadEvent(Layer*, int) { return 0; }

int LuaEngine::executeAccelerometerEvent(Layer*, Acceleration*) { return 0; }

template <typename Push> int LuaEngine::callHandler(int handler, Push&& push)
{
    lua_State* L = _stack->getLuaState();
    // A negative count means the protected push raised an error; the partly built stack is cleaned
    // and no handler runs.
    const int pushed = luaProtectedPush(L, push);
    if (pushed < 0)
    {
        _stack->clean();
        return 0;
    }
    // pushed may be 0, so the handler runs with no arguments, as for an asset-manager success or a
    // call-func action without a target.
    const int ret = _stack->executeFunctionByHandler(handler, pushed);
    _stack->clean();
    return ret;
}

int LuaEngine::executeNotificationEvent(__NotificationCenter* notificationCenter, const char* name)
{
    if (!notificationCenter || !name)
        return 0;
    // Returns 0 when no observer registered under name carries a script handler.
    const int handler = notificationCenter->getObserverHandlerByName(name);
    if (!handler)
        return 0;
    return callHandler(handler, pushText(name));
}

int LuaEngine::executeSchedule(int handler, float dt, Node*)
{
    if (!handler)
        return 0;
    // Every Lua update and timer comes here, once per frame each. A number is
    // no collectable object: pushing it runs no collector step (so no script
    // finalizer) and needs no protected call. The handler call empties the stack.
    lua_pushnumber(_stack->getLuaState(), dt);
    return _stack->executeFunctionByHandler(handler, 1);
}

int LuaEngine::executeEvent(int handler, const char* eventName, Ref* eventSource, const char* eventSourceClassName)
{
    if (!handler)
        return 0;
    return callHandler(handler, [&](lua_State* L) {
        // A null event name is pushed as the empty string, so the handler always receives a string
        // first.
        lua_pushstring(L, eventName ? eventName : "");
        if (!eventSource)
            return 1;
        // An empty class name counts as none and falls back to "cc.Ref".
        pushRef(L, eventSource, eventSourceClassName && *eventSourceClassName ? eventSourceClassName : "cc.Ref");
        return 2;
    });
}

// ---- sendEvent ----

int LuaEngine::sendEvent(ScriptEvent* evt)
{
    // Indexed by ScriptEventType, NODE to COMMON; the later kinds call nothing.
    using Handle = int (LuaEngine::*)(void*);
    static const Handle handles[] = {&LuaEngine::handleNodeEvent,           &LuaEngine::handleMenuClickedEvent,
                                     &LuaEngine::handleCallFuncActionEvent, &LuaEngine::handleScheduler,
                                     &LuaEngine::handleTouchEvent,          &LuaEngine::handleTouchesEvent,
                                     &LuaEngine::handleKeypadEvent,         &LuaEngine::handleAccelerometerEvent,
                                     &LuaEngine::handleControlEvent,        &LuaEngine::handleCommonEvent};
    // A null event maps to the table size, which the next line rejects. A negative type cast to
    // size_t is rejected too. For example, type 3 calls handleScheduler, and any kind from 10 up
    // returns 0.
    const auto kind = evt ? static_cast<size_t>(evt->type) : sizeof(handles) / sizeof(handles[0]);
    return kind < sizeof(handles) / sizeof(handles[0]) ? (this->*handles[kind])(evt->data) : 0;
}

int LuaEngine::handleNodeEvent(void* data)
{
    static const char* const actions[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};
    ObjectScriptPayload* payload = nullptr;
    const int handler = objectHandler(data, HandlerType::NODE, &payload);
    // The value is the node action number. For example, 2 pushes "enterTransitionFinish"; anything
    // outside 0 to 4, or -1 when there is no handler, calls nothing.
    const int action = handler ? *static_cast<int*>(payload->value) : -1;
    if (action < 0 || action > 4)
        return 0;
    return callHandler(handler, pushText(actions[action]));
}

int LuaEngine::handleMenuClickedEvent(void* data)
{
    ObjectScriptPayload* payload = nullptr;
    const int handler = objectHandler(data, HandlerType::MENU_CLICKED, &payload, false);
    if (!handler)
        return 0;
    auto* item = static_cast<Node*>(payload->nativeObject);
    return callHandler(handler, [&](lua_State* L) {
        // The handler receives the item's tag, then the item itself as "cc.MenuItem".
        lua_pushinteger(L, item->getTag());
        pushRef(L, item, "cc.MenuItem");
        return 2;
    });
}

int LuaEngine::handleCallFuncActionEvent(void* data)
{
    ObjectScriptPayload* payload = nullptr;
    const int handler = objectHandler(data, HandlerType::CALLFUNC, &payload, false);
    if (!handler)
        return 0;
    // The value carries the action's target and may be null.
    auto* target = static_cast<Node*>(payload->value);
    return callHandler(handler, [&](lua_State* L) {
        // With no target, the handler runs with no arguments instead of receiving nil.
        if (!target)
            return 0;
        pushRef(L, target, "cc.Node");
        return 1;
    });
}

int LuaEngine::handleScheduler(void* data)
{
    auto* payload = static_cast<ScheduleScriptPayload*>(data);
    if (!payload)
        return 0;
    // Delegates so that a scheduled handler gets the same single-number call as executeSchedule,
    // with no protected push.
    return executeSchedule(payload->handler, payload->elapse, static_cast<Node*>(payload->node));
}

int LuaEngine::handleTouchEvent(void* data)
{
    auto* payload = static_cast<TouchScriptPayload*>(data);
    if (!payload || !payload->nativeObject || !payload->touch)
        return 0;
    const char* phase = phaseName(payload->actionType);
    if (!phase)
        return 0;
    // Single-touch events look up the same TOUCHES handler as handleTouchesEvent. They pass the
    // phase plus x and y as three arguments instead of a table.
    const int handler = handlerOf(payload->nativeObject, HandlerType::TOUCHES);
    if (!handler)
        return 0;
    // The location is converted from view coordinates to GL coordinates before it is passed.
    const Vec2 pt = Director::getInstance()->convertToGL(payload->touch->getLocationInView());
    return callHandler(handler, [&](lua_State* L) {
        lua_pushstring(L, phase);
        lua_pushnumber(L, pt.x);
        lua_pushnumber(L, pt.y);
        return 3;
    });
}

int LuaEngine::handleTouchesEvent(void* data)
{
    auto* payload = static_cast<TouchesScriptPayload*>(data);
    if (!payload || !payload->nativeObject || payload->touches.empty())
        return 0;
    const char* phase = phaseName(payload->actionType);
    if (!phase)
        return 0;
    const int handler = handlerOf(payload->nativeObject, HandlerType::TOUCHES);
    if (!handler)
        return 0;
    struct Point
    {
        float x, y;
        int id;
    };
    // Points are gathered before the protected push, so the push does only Lua work. Null touches
    // are dropped here, which keeps the table keys contiguous.
    std::vector<Point> points;
    points.reserve(payload->touches.size());
    Director* director = Director::getInstance();
    for (Touch* touch : payload->touches)
    {
        if (!touch)
            continue;
        const Vec2 pt = director->convertToGL(touch->getLocationInView());
        points.push_back({pt.x, pt.y, touch->getId()});
    }
    return callHandler(handler, [&](lua_State* L) {
        lua_pushstring(L, phase);
        // The table is flat, with three slots per touch: two touches fill keys 1 to 6 as x1, y1,
        // id1, x2, y2, id2.
        lua_createtable(L, static_cast<int>(points.size() * 3), 0);
        int key = 1;
        for (const Point& point : points)
        {
            lua_pushnumber(L, point.x);
            lua_rawseti(L, -2, key++);
            lua_pushnumber(L, point.y);
            lua_rawseti(L, -2, key++);
            lua_pushinteger(L, point.id);
            lua_rawseti(L, -2, key++);
        }
        return 2;
    });
}

int LuaEngine::handleKeypadEvent(void* data)
{
    auto* payload = static_cast<KeypadScriptPayload*>(data);
    if (!payload || !payload->nativeObject)
        return 0;
    // Only these two keys are sent to scripts; any other calls nothing.
    const char* name = nullptr;
    if (payload->actionType == static_cast<int>(EventKeyboard::KeyCode::KEY_BACK))
        name = "backClicked";
    else if (payload->actionType == static_cast<int>(EventKeyboard::KeyCode::KEY_MENU))
        name = "menuClicked";
    if (!name)
        return 0;
    // The key is checked before the handler lookup, so other keys never reach ScriptHandlerMgr.
    const int handler = handlerOf(payload->nativeObject, HandlerType::KEYPAD);
    if (!handler)
        return 0;
    return callHandler(handler, pushText(name));
}

int LuaEngine::handleAccelerometerEvent(void* data)
{
    ObjectScriptPayload* payload = nullptr;
    const int handler = objectHandler(data, HandlerType::ACCELEROMETER, &payload);
    if (!handler)
        return 0;
    const auto* acc = static_cast<const Acceleration*>(payload->value);
    return callHandler(handler, [&](lua_State* L) {
        lua_pushnumber(L, static_cast<float>(acc->x));
        lua_pushnumber(L, static_cast<float>(acc->y));
        lua_pushnumber(L, static_cast<float>(acc->z));
        lua_pushnumber(L, static_cast<float>(acc->timestamp));
        return 4;
    });
}

int LuaEngine::handleControlEvent(void* data)
{
    auto* payload = static_cast<ObjectScriptPayload*>(data);
    if (!payload || !payload->nativeObject || !payload->value)
        return 0;
    // Each set bit from 0 to 8 selects the handler kind CONTROL_TOUCH_DOWN plus that bit's number.
    const int mask = *static_cast<int*>(payload->value);
    auto* control = static_cast<Ref*>(payload->nativeObject);
    int ret = 0;
    for (int i = 0; i <= 8; ++i)
    {
        if (!(mask & (1 << i)))
            continue;
        const int handler =
            handlerOf(payload->nativeObject, typeAt(static_cast<int>(HandlerType::CONTROL_TOUCH_DOWN) + i));
        if (!handler)
            continue;
        // For example, a mask of 5 (bits 0 and 2) calls the handlers of CONTROL_TOUCH_DOWN and
        // CONTROL_TOUCH_DOWN + 2, each with the control and the whole mask. The result is the last
        // called handler's, or 0 if none ran.
        ret = callHandler(handler, [&](lua_State* L) {
            pushRef(L, control, "cc.Ref");
            lua_pushinteger(L, mask);
            return 2;
        });
    }
    return ret;
}

int LuaEngine::handleCommonEvent(void* data)
{
    auto* payload = static_cast<CommonScriptPayload*>(data);
    // A common event carries its own handler id instead of one looked up by object.
    if (!payload || !payload->handler)
        return 0;
    return executeEvent(payload->handler, payload->eventName, payload->eventSource, payload->eventSourceClassName);
}

// ---- handleEvent ----

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    // Dispatch is on the numeric HandlerType value. Any other kind returns 0 here, including the
    // table-view questions, which go through the overload with results.
    switch (static_cast<int>(type))
    {
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        return handleTableViewEvent(type, data);
    case 31:
    case 32:
    case 33:
        return handleAssetsManagerEvent(type, data);
    case 35:
        return handleArmatureWrapper(type, data);
    case 36:
        return handleEventAcc(data);
    case 37:
        return handleEventCustom(data);
    case 38:
    case 39:
        return handleEventKeyboard(type, data);
    case 40:
    case 41:
    case 42:
    case 43:
        return handleEventTouch(type, data);
    case 44:
    case 45:
    case 46:
    case 47:
        return handleEventTouches(type, data);
    case 48:
    case 49:
    case 50:
    case 51:
        return handleEventMouse(type, data);
    default:
        return 0;
    }
}

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                           const std::function<void(lua_State*, int)>& func)
{
    // Only the three table-view questions take results; any other kind returns 0 without calling
    // anything.
    switch (type)
    {
    case HandlerType::TABLECELL_SIZE_FOR_INDEX:
    case HandlerType::TABLECELL_AT_INDEX:
    case HandlerType::TABLEVIEW_NUMS_OF_CELLS:
        return handleTableViewEvent(type, data, numResults, func);
    default:
        return 0;
    }
}

int LuaEngine::handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    ObjectScriptPayload* payload = nullptr;
    const int handler = objectHandler(data, type, &payload);
    if (!handler)
        return 0;
    auto* view = static_cast<Ref*>(payload->nativeObject);
    Ref* cell = nullptr;
    // Scroll and zoom pass only the view. Every other kind here also needs a cell, and a null cell
    // calls nothing.
    if (type != HandlerType::SCROLLVIEW_SCROLL && type != HandlerType::SCROLLVIEW_ZOOM)
    {
        cell = static_cast<TableViewEventPayload*>(payload->value)->cell();
        if (!cell)
            return 0;
    }
    lua_State* L = _stack->getLuaState();
    const int pushed = luaProtectedPush(L, [&](lua_State* s) {
        pushRef(s, view, "cc.TableView");
        if (!cell)
            return 1;
        pushRef(s, cell, "cc.TableViewCell");
        return 2;
    });
    if (pushed < 0)
        return 0;
    // The handler call leaves the stack empty.
    return _stack->executeFunctionByHandler(handler, pushed);
}

int LuaEngine::handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                                    const std::function<void(lua_State*, int)>& func)
{
    ObjectScriptPayload* payload = nullptr;
    const int handler = objectHandler(data, type, &payload);
    // numResults is only checked to be at least 1; the number of results actually requested comes
    // from type below.
    if (!handler || numResults < 1)
        return 0;
    long* index = nullptr;
    // The cell-count question passes only the view. The other two also need the index, and a null
    // index calls nothing.
    if (type != HandlerType::TABLEVIEW_NUMS_OF_CELLS)
    {
        index = static_cast<TableViewEventPayload*>(payload->value)->index();
        if (!index)
            return 0;
    }
    auto* view = static_cast<Ref*>(payload->nativeObject);
    lua_State* L = _stack->getLuaState();
    const int pushed = luaProtectedPush(L, [&](lua_State* s) {
        pushRef(s, view, "cc.TableView");
        if (!index)
            return 1;
        lua_pushnumber(s, static_cast<double>(*index));
        return 2;
    });
    if (pushed < 0)
        return 0;
    // The size question asks for two results and the others for one; func reads them from the
    // stack.
    const int results = type == HandlerType::TABLECELL_SIZE_FOR_INDEX ? 2 : 1;
    return _stack->executeFunction(handler, pushed, results, func);
}

int LuaEngine::handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data)
{
    ObjectScriptPayload* payload = nullptr;
    const int handler = objectHandler(data, type, &payload);
    if (!handler)
        return 0;
    // Read before the push: the success kind carries no number and its handler gets no arguments,
    // while the other kinds get the int value.
    const int value = type == HandlerType::ASSETSMANAGER_SUCCESS ? 0 : *static_cast<int*>(payload->value);
    return callHandler(handler, [&](lua_State* L) {
        if (type == HandlerType::ASSETSMANAGER_SUCCESS)
            return 0;
        lua_pushinteger(L, value);
        return 1;
    });
}

int LuaEngine::handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data)
{
    int handler = 0;
    const auto* event = objectEvent<ArmatureEventPayload>(data, type, &handler);
    // event->data holds the record for the event kind, so a null one calls nothing.
    if (!event || !event->data)
        return 0;
    switch (event->eventType)
    {
    case ArmatureEventPayload::MOVEMENT_EVENT:
    {
        const auto* movement = static_cast<const ArmatureMovementEventPayload*>(event->data);
        // The handler's result is discarded; this function returns 0 for every armature event.
        callHandler(handler, [&](lua_State* L) {
            pushRef(L, movement->armature, "ccs.Armature");
            lua_pushinteger(L, movement->movementType);
            lua_pushlstring(L, movement->movementID.data(), movement->movementID.size());
            return 3;
        });
        break;
    }
    case ArmatureEventPayload::FRAME_EVENT:
    {
        const auto* frame = static_cast<const ArmatureFrameEventPayload*>(event->data);
        callHandler(handler, [&](lua_State* L) {
            pushRef(L, frame->bone, "ccs.Bone");
            lua_pushlstring(L, frame->frameEventName.data(), frame->frameEventName.size());
            lua_pushinteger(L, frame->originFrameIndex);
            lua_pushinteger(L, frame->currentFrameIndex);
            return 4;
        });
        break;
    }
    case ArmatureEventPayload::LOADING_PROGRESS:
    {
        // Loading progress carries a bare float instead of a record.
        const float progress = *static_cast<const float*>(event->data);
        callHandler(handler, [&](lua_State* L) {
            lua_pushnumber(L, progress);
            return 1;
        });
        break;
    }
    default:
        break;
    }
    return 0;
}

int LuaEngine::handleEventAcc(void* data)
{
    int handler = 0;
    const auto* event = objectEvent<AccelerationEventPayload>(data, HandlerType::EVENT_ACC, &handler);
    // Requires the acceleration record; a null event object is still pushed, as nil.
    if (!event || !event->acc)
        return 0;
    return callHandler(handler, [&](lua_State* L) {
        pushRef(L, event->event, "cc.Event");
        lua_pushnumber(L, event->acc->x);
        lua_pushnumber(L, event->acc->y);
        lua_pushnumber(L, event->acc->z);
        lua_pushnumber(L, event->acc->timestamp);
        return 5;
    });
}

int LuaEngine::handleEventCustom(void* data)
{
    ObjectScriptPayload* payload = nullptr;
    const int handler = objectHandler(data, HandlerType::EVENT_CUSTOM, &payload);
    if (!handler)
        return 0;
    auto* event = static_cast<Event*>(payload->value);
    // The custom event itself is the handler's only argument.
    return callHandler(handler, [&](lua_State* L) {
        pushRef(L, event, "cc.EventCustom");
        return 1;
    });
}

int LuaEngine::handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data)
{
    int handler = 0;
    const auto* event = objectEvent<KeyboardEventPayload>(data, type, &handler);
    if (!event)
        return 0;
    return callHandler(handler, [&](lua_State* L) {
        // The handler receives the key code first, then the event, or nil when it is absent.
        lua_pushinteger(L, event->keyCode);
        pushRef(L, event->event, "cc.Event");
        return 2;
    });
}

int LuaEngine::handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data)
{
    int handler = 0;
    const auto* event = objectEvent<TouchEventPayload>(data, type, &handler);
    // Both the touch and its event must be present, so neither argument is ever nil.
    if (!event || !event->touch || !event->event)
        return 0;
    return callHandler(handler, [&](lua_State* L) {
        pushRef(L, event->touch, "cc.Touch");
        pushRef(L, event->event, "cc.Event");
        return 2;
    });
}

int LuaEngine::handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data)
{
    int handler = 0;
    const auto* event = objectEvent<TouchesEventPayload>(data, type, &handler);
    if (!event || !event->event || event->touches.empty())
        return 0;
    return callHandler(handler, [&](lua_State* L) {
        // The table is sized for every touch, but null touches are skipped, so the keys run 1, 2,
        // ... without gaps.
        lua_createtable(L, static_cast<int>(event->touches.size()), 0);
        int key = 1;
        for (Touch* touch : event->touches)
        {
            if (!touch)
                continue;
            pushRef(L, touch, "cc.Touch");
            lua_rawseti(L, -2, key++);
        }
        pushRef(L, event->event, "cc.Event");
        return 2;
    });
}

int LuaEngine::handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data)
{
    int handler = 0;
    const auto* event = objectEvent<MouseEventPayload>(data, type, &handler);
    if (!event || !event->event)
        return 0;
    return callHandler(handler, [&](lua_State* L) {
        // The event object is the handler's only argument.
        pushRef(L, event->event, "cc.Event");
        return 1;
    });
}

} // namespace tessera
