/*
 * Turns Lua calls into event listeners whose callbacks report to script handlers. A script creates
 * a listener; registerScriptHandler then stores a reference to a Lua function in ScriptHandlerMgr
 * under the listener and a numeric kind. bindScriptCallback sets the listener's matching callback
 * to a lambda that, per event, wraps the data in a payload and asks the Lua engine to run that
 * kind's handler. Kind<T> holds each class's kind list, Lua type name and extra state to copy, so
 * the create, register and clone templates serve the four classes alike. Custom and acceleration
 * listeners take their function at creation instead.
 */
#include "scripting/bindings/manual/LuaListenerManual.h"

#include <memory>
#include <vector>

#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouch.h"
#include "core/EventMouse.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/lua/LuaCallFunc.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaEventPayloads.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Hands the event to the listener's script handler of that kind, looked up now.
int dispatch(void* listener, int type, void* record)
{
    LuaEngine* engine = manual::luaEngine();
    // Without an engine the event is dropped and 0 is returned, which the one-by-one began
    // callback turns into false.
    if (!engine)
        return 0;
    // The record is a stack object of the calling lambda, so it is valid only for the duration of
    // this call.
    ObjectScriptPayload data(listener, record);
    // The handler's int result is passed back; only the began callback of the one-by-one touch
    // listener uses it.
    return engine->handleEvent(static_cast<HandlerType>(type), &data);
}

// What differs between the four listener classes.
template <class T> struct Kind;

template <> struct Kind<EventListenerKeyboard>
{
    static constexpr const char* luaType = "cc.EventListenerKeyboard";
    // 38 maps to onKeyPressed and 39 to onKeyReleased in bindScriptCallback; clone walks this
    // list.
    static constexpr int types[] = {38, 39};
    static void copyExtra(EventListenerKeyboard*, EventListenerKeyboard*) {}
};

template <> struct Kind<EventListenerTouchOneByOne>
{
    static constexpr const char* luaType = "cc.EventListenerTouchOneByOne";
    // 40 is onTouchBegan, 41 moved, 42 ended and 43 cancelled.
    static constexpr int types[] = {40, 41, 42, 43};
    static void copyExtra(EventListenerTouchOneByOne* from, EventListenerTouchOneByOne* to)
    {
        // Swallowing is listener state rather than a handler, so clone copies it here after the
        // handlers.
        to->setSwallowTouches(from->isSwallowTouches());
    }
};

template <> struct Kind<EventListenerTouchAllAtOnce>
{
    static constexpr const char* luaType = "cc.EventListenerTouchAllAtOnce";
    // 44 to 47 map to the began, moved, ended and cancelled callbacks of the all-at-once listener.
    static constexpr int types[] = {44, 45, 46, 47};
    static void copyExtra(EventListenerTouchAllAtOnce*, EventListenerTouchAllAtOnce*) {}
};

template <> struct Kind<EventListenerMouse>
{
    static constexpr const char* luaType = "cc.EventListenerMouse";
    // The order the copies are made in.
    static constexpr int types[] = {48, 50, 51, 49};
    // Nothing beyond the handlers is carried over to a mouse copy.
    static void copyExtra(EventListenerMouse*, EventListenerMouse*) {}
};

template <class T> bool hasKind(int type)
{
    // A linear scan over at most four kinds; for example, hasKind<EventListenerMouse>(40) checks
    // 48, 50, 51 and 49, then returns false.
    for (int t : Kind<T>::types)
        if (t == type)
            return true;
    return false;
}

template <class T> int createListener(lua_State* L, const char* display)
{
    if (!L)
        return 0;
    // Slot 1 holds self or the class table, so script arguments start at slot 2 and argc leaves
    // slot 1 out.
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, display, argc, 0);
    T* listener = T::create();
    // A failed create returns with nothing pushed, so the script receives no value.
    if (!listener)
        return 0;
    object_to_luaval<T>(L, Kind<T>::luaType, listener);
    return 1;
}

template <class T> int registerListenerHandler(lua_State* L, const char* display, const char* function)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manual::wrongCount(L, display, argc, 2);
    // Stack layout: 1 is self, 2 the Lua function, 3 the kind number.
    T* listener = bind::self<T>(L, Kind<T>::luaType, function);
    // A missing kind reads as 0, which is in no kind list, so nothing is registered.
    const int type = conversions_detail::toInt32(tolua_tonumber(L, 3, 0));
    // Another class's kind is ignored, before any handler id is made for it.
    if (!hasKind<T>(type))
        return 0;
    // A later call for the same kind goes through addObjectHandler again; the bound lambda never
    // changes, because dispatch looks the handler up at each event.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, toluafix_ref_function(L, 2, 0),
                                                      static_cast<HandlerType>(type));
    bindScriptCallback(listener, type);
    return 0;
}

template <class T> int cloneListener(lua_State* L, const char* display, const char* function)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, display, argc, 0);
    T* source = bind::self<T>(L, Kind<T>::luaType, function);
    // The copy starts with no handlers; each kind the source has is then copied one at a time.
    T* copy = T::create();
    if (!copy)
        return 0;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    for (int type : Kind<T>::types)
    {
        const int handler = handlers->getObjectHandler(source, static_cast<HandlerType>(type));
        // 0 means the source has no handler of this kind.
        if (!handler)
            continue;
        // The copy gets its own handler id for the kind; a result of 0 or less means copying
        // failed, and that kind is skipped without affecting the others.
        const int copyHandler = copyScriptHandler(handler);
        if (copyHandler <= 0)
            continue;
        handlers->addObjectHandler(copy, copyHandler, static_cast<HandlerType>(type));
        bindScriptCallback(copy, type);
    }
    Kind<T>::copyExtra(source, copy);
    // Pushed with its identity: its handler ids go when it does.
    object_to_luaval<T>(L, Kind<T>::luaType, copy);
    return 1;
}

} // namespace

// ---- callbacks ----

bool bindScriptCallback(EventListenerKeyboard* listener, int type)
{
    if (!hasKind<EventListenerKeyboard>(type))
        return false;
    // The lambda captures the raw listener pointer and the kind; the kind tells dispatch which
    // handler to run.
    auto callback = [listener, type](EventKeyboard::KeyCode keyCode, Event* event) {
        KeyboardEventPayload record{static_cast<int>(keyCode), event};
        dispatch(listener, type, &record);
    };
    // Any kind that passed hasKind and is not 38 is 39, so the else branch sets onKeyReleased.
    if (type == 38)
        listener->onKeyPressed = callback;
    else
        listener->onKeyReleased = callback;
    return true;
}

bool bindScriptCallback(EventListenerTouchOneByOne* listener, int type)
{
    if (!hasKind<EventListenerTouchOneByOne>(type))
        return false;
    // Began is bound separately because its callback must return a bool: a nonzero handler result
    // claims the touch for this listener.
    if (type == 40)
    {
        listener->onTouchBegan = [listener](Touch* touch, Event* event) {
            TouchEventPayload record{touch, event};
            return dispatch(listener, 40, &record) != 0;
        };
        return true;
    }
    auto callback = [listener, type](Touch* touch, Event* event) {
        TouchEventPayload record{touch, event};
        dispatch(listener, type, &record);
    };
    // Kinds 41 to 43 share one lambda shape and differ only in the captured kind.
    if (type == 41)
        listener->onTouchMoved = callback;
    else if (type == 42)
        listener->onTouchEnded = callback;
    else
        listener->onTouchCancelled = callback;
    return true;
}

bool bindScriptCallback(EventListenerTouchAllAtOnce* listener, int type)
{
    if (!hasKind<EventListenerTouchAllAtOnce>(type))
        return false;
    auto callback = [listener, type](const std::vector<Touch*>& touches, Event* event) {
        // The script sees the list as it was delivered, whatever the dispatch does next.
        const std::vector<Touch*> copy = touches;
        TouchesEventPayload record{copy, event};
        dispatch(listener, type, &record);
    };
    // Only 47 falls through to onTouchesCancelled.
    if (type == 44)
        listener->onTouchesBegan = callback;
    else if (type == 45)
        listener->onTouchesMoved = callback;
    else if (type == 46)
        listener->onTouchesEnded = callback;
    else
        listener->onTouchesCancelled = callback;
    return true;
}

bool bindScriptCallback(EventListenerMouse* listener, int type)
{
    if (!hasKind<EventListenerMouse>(type))
        return false;
    auto callback = [listener, type](EventMouse* event) {
        MouseEventPayload record{event};
        dispatch(listener, type, &record);
    };
    if (type == 48)
        listener->onMouseDown = callback;
    else if (type == 49)
        listener->onMouseUp = callback;
    else if (type == 50)
        listener->onMouseMove = callback;
    else
        listener->onMouseScroll = callback;
    return true;
}

EventListenerCustom* LuaEventListenerCustom::create(const std::string& eventName)
{
    // The callback names the listener it belongs to, known once it exists.
    auto self = std::make_shared<EventListenerCustom*>(nullptr);
    EventListenerCustom* listener = EventListenerCustom::create(eventName, [self](EventCustom* event) {
        // self stays null only until create returns below; a null event is not passed on, and the
        // event itself serves as the record, with no payload struct around it.
        if (*self && event)
            dispatch(*self, 37, event);
    });
    *self = listener;
    return listener;
}

EventListenerAcceleration* LuaEventListenerAcceleration::create()
{
    auto self = std::make_shared<EventListenerAcceleration*>(nullptr);
    EventListenerAcceleration* listener = EventListenerAcceleration::create([self](Acceleration* acc, Event* event) {
        // An event without an acceleration sample is dropped before any payload is built.
        if (!*self || !acc)
            return;
        AccelerationEventPayload record{acc, event};
        dispatch(*self, 36, &record);
    });
    *self = listener;
    return listener;
}

// ---- script functions ----

int tolua_tessera_EventListenerKeyboard_create(lua_State* L)
{
    // The display string is the name wrongCount reports to the script when the argument count is
    // off.
    return createListener<EventListenerKeyboard>(L, "cc.EventListenerKeyboard:create");
}

int tolua_tessera_EventListenerKeyboard_registerScriptHandler(lua_State* L)
{
    return registerListenerHandler<EventListenerKeyboard>(L, "cc.EventListenerKeyboard:registerScriptHandler",
                                                          "tolua_tessera_EventListenerKeyboard_registerScriptHandler");
}

int tolua_tessera_EventListenerKeyboard_clone(lua_State* L)
{
    return cloneListener<EventListenerKeyboard>(L, "cc.EventListenerKeyboard:clone",
                                                "tolua_tessera_EventListenerKeyboard_clone");
}

int tolua_tessera_EventListenerTouchOneByOne_create(lua_State* L)
{
    return createListener<EventListenerTouchOneByOne>(L, "cc.EventListenerTouchOneByOne:create");
}

int tolua_tessera_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L)
{
    return registerListenerHandler<EventListenerTouchOneByOne>(
        L, "cc.EventListenerTouchOneByOne:registerScriptHandler",
        "tolua_tessera_EventListenerTouchOneByOne_registerScriptHandler");
}

int tolua_tessera_EventListenerTouchOneByOne_clone(lua_State* L)
{
    return cloneListener<EventListenerTouchOneByOne>(L, "cc.EventListenerTouchOneByOne:clone",
                                                     "tolua_tessera_EventListenerTouchOneByOne_clone");
}

int tolua_tessera_EventListenerTouchAllAtOnce_create(lua_State* L)
{
    return createListener<EventListenerTouchAllAtOnce>(L, "cc.EventListenerTouchAllAtOnce:create");
}

int tolua_tessera_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L)
{
    return registerListenerHandler<EventListenerTouchAllAtOnce>(
        L, "cc.EventListenerTouchAllAtOnce:registerScriptHandler",
        "tolua_tessera_EventListenerTouchAllAtOnce_registerScriptHandler");
}

int tolua_tessera_EventListenerTouchAllAtOnce_clone(lua_State* L)
{
    return cloneListener<EventListenerTouchAllAtOnce>(L, "cc.EventListenerTouchAllAtOnce:clone",
                                                      "tolua_tessera_EventListenerTouchAllAtOnce_clone");
}

int tolua_tessera_EventListenerMouse_create(lua_State* L)
{
    return createListener<EventListenerMouse>(L, "cc.EventListenerMouse:create");
}

int tolua_tessera_EventListenerMouse_registerScriptHandler(lua_State* L)
{
    return registerListenerHandler<EventListenerMouse>(L, "cc.EventListenerMouse:registerScriptHandler",
                                                       "tolua_tessera_EventListenerMouse_registerScriptHandler");
}

int tolua_tessera_EventListenerMouse_clone(lua_State* L)
{
    return cloneListener<EventListenerMouse>(L, "cc.EventListenerMouse:clone",
                                             "tolua_tessera_EventListenerMouse_clone");
}

int tolua_tessera_LuaEventListenerCustom_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return manual::wrongCount(L, "cc.EventListenerCustom:create", argc, 2);
    std::string name;
    // lua_tolstring converts a number to a string in place; any other type leaves the name empty,
    // and the listener is still made.
    if (lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        name.assign(text, length);
    }
    // The listener's callback is already set here, so no bindScriptCallback is needed after the
    // handler is stored.
    EventListenerCustom* listener = LuaEventListenerCustom::create(name);
    if (!listener)
    {
        // Unlike createListener, a failed create here pushes nil, so the script still receives a
        // value.
        lua_pushnil(L);
        return 1;
    }
    // The function in slot 3 becomes the listener's EVENT_CUSTOM handler, which the callback set
    // in LuaEventListenerCustom::create reports to.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, toluafix_ref_function(L, 3, 0),
                                                      HandlerType::EVENT_CUSTOM);
    object_to_luaval<EventListenerCustom>(L, "cc.EventListenerCustom", listener);
    return 1;
}

int tolua_tessera_LuaEventListenerAcceleration_create(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // The only argument is the function, in slot 2.
    if (argc != 1)
        return manual::wrongCount(L, "cc.EventListenerAcceleration:create", argc, 1);
    EventListenerAcceleration* listener = LuaEventListenerAcceleration::create();
    if (!listener)
    {
        lua_pushnil(L);
        return 1;
    }
    // Stored as the EVENT_ACC handler of the listener that the callback set in
    // LuaEventListenerAcceleration::create reports to.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, toluafix_ref_function(L, 2, 0), HandlerType::EVENT_ACC);
    object_to_luaval<EventListenerAcceleration>(L, "cc.EventListenerAcceleration", listener);
    return 1;
}

} // namespace tessera
