#pragma once

// Script handlers of event listeners: "create", "registerScriptHandler" (a Lua
// function bound to one callback by its handler kind) and "clone" of the
// keyboard, touch and mouse listeners, and the "create" of custom-event and
// acceleration listeners that takes the function. Patched into the listener
// classes by register_all_tessera_manual.

#include <string>

struct lua_State;

namespace tessera {

class EventListenerAcceleration;
class EventListenerCustom;
class EventListenerKeyboard;
class EventListenerMouse;
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;

// Plain listeners whose callback already reports to the listener's script
// handler of kind 37 (custom events) or 36 (acceleration); null when the
// listener cannot be made.
class LuaEventListenerCustom
{
public:
    static EventListenerCustom* create(const std::string& eventName);
};

class LuaEventListenerAcceleration
{
public:
    static EventListenerAcceleration* create();
};

// Bind the listener's callback of a handler kind to its script handler of that
// kind; false (nothing changed) for a kind the class does not have.
bool bindScriptCallback(EventListenerKeyboard* listener, int type);
bool bindScriptCallback(EventListenerTouchOneByOne* listener, int type);
bool bindScriptCallback(EventListenerTouchAllAtOnce* listener, int type);
bool bindScriptCallback(EventListenerMouse* listener, int type);

int tolua_tessera_EventListenerKeyboard_create(lua_State* L);
int tolua_tessera_EventListenerKeyboard_registerScriptHandler(lua_State* L);
int tolua_tessera_EventListenerKeyboard_clone(lua_State* L);
int tolua_tessera_EventListenerTouchOneByOne_create(lua_State* L);
int tolua_tessera_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L);
int tolua_tessera_EventListenerTouchOneByOne_clone(lua_State* L);
int tolua_tessera_EventListenerTouchAllAtOnce_create(lua_State* L);
int tolua_tessera_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L);
int tolua_tessera_EventListenerTouchAllAtOnce_clone(lua_State* L);
int tolua_tessera_EventListenerMouse_create(lua_State* L);
int tolua_tessera_EventListenerMouse_registerScriptHandler(lua_State* L);
int tolua_tessera_EventListenerMouse_clone(lua_State* L);
int tolua_tessera_LuaEventListenerCustom_create(lua_State* L);
int tolua_tessera_LuaEventListenerAcceleration_create(lua_State* L);

} // namespace tessera
