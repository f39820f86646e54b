/*
 * Lua bindings for layer input: touch, keyboard and accelerometer. Per-layer state lives in a
 * LayerScriptSettings dictionary kept as the layer's user object. It holds the enabled flags, the
 * touch mode, priority and swallowing, and the listeners currently installed. Each enable switch
 * records its flag, removes the old listener and, when enabling, installs a new one whose
 * callbacks forward engine events to the script engine as ScriptEvents. The register functions
 * store the Lua function with ScriptHandlerMgr. The settings destructor removes the stored
 * listeners from the dispatcher it retained.
 */
#include "scripting/bindings/manual/LuaLayerManual.h"

#include <new>

#include "core/EventAcceleration.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouch.h"
#include "core/LegacyBoxes.h"
#include "core/Log.h"
#include "core/ScriptSupport.h"
#include "platform/Device.h"
#include "scene/Layer.h"
#include "scripting/bindings/manual/LuaCallbackSupport.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace tessera {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Dictionary keys. pushSetting compares a key by pointer against kSwallowTouches, so callers pass
// these constants rather than equal strings.
const char* const kTouchEnabled = "touchEnabled";
const char* const kTouchMode = "touchMode";
const char* const kPriority = "priority";
const char* const kSwallowTouches = "swallowTouches";
const char* const kOneByOne = "touchListenerOneByOne";
const char* const kAllAtOnce = "touchListenerAllAtOnce";
const char* const kKeyboardEnabled = "keyboardEnabled";
const char* const kKeyboardListener = "keyboardListener";
const char* const kAccelerometerEnabled = "accelerometerEnabled";
const char* const kAccListener = "accListener";

// False when the key is absent or holds something other than a __Bool.
bool boolAt(LayerScriptSettings* settings, const char* key)
{
    auto* value = dynamic_cast<__Bool*>(settings->objectForKey(key));
    return value && value->getValue();
}

// Absent counts as 0.
int intAt(LayerScriptSettings* settings, const char* key)
{
    // The same 0 comes back when the stored object is not an __Integer, so an unset touch mode,
    // priority or swallow reads as 0.
    auto* value = dynamic_cast<__Integer*>(settings->objectForKey(key));
    return value ? value->getValue() : 0;
}

EventListener* listenerAt(LayerScriptSettings* settings, const char* key)
{
    return dynamic_cast<EventListener*>(settings->objectForKey(key));
}

// Returns the engine's result, or 0 when no script engine is set. The event lives only for the
// duration of the call.
int sendScriptEvent(ScriptEventType type, void* data)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return 0;
    ScriptEvent event(type, data);
    return engine->sendEvent(&event);
}

// Actions follow the callbacks below: 0 began, 1 moved, 2 ended, 3 cancelled.
int sendTouch(Layer* layer, int action, Touch* touch, Event* event)
{
    TouchScriptData data(action, layer, touch, event);
    return sendScriptEvent(ScriptEventType::TOUCH, &data);
}

void sendTouches(Layer* layer, int action, const std::vector<Touch*>& touches, Event* event)
{
    TouchesScriptData data(action, layer, touches, event);
    sendScriptEvent(ScriptEventType::TOUCHES, &data);
}

// A nonzero priority installs the listener at that fixed priority. Zero ties it to the layer's
// scene-graph order. The dispatcher is recorded only after adding, so with no dispatcher the
// listener is neither added nor recorded.
void addListener(Layer* layer, LayerScriptSettings* settings, EventListener* listener, int priority)
{
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (!dispatcher)
        return;
    if (priority != 0)
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
    else
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
    settings->setDispatcher(dispatcher);
}

// Only detaches the listener; the settings entry is left in place.
void removeListener(Layer* layer, EventListener* listener)
{
    if (!listener)
        return;
    if (EventDispatcher* dispatcher = layer->getEventDispatcher())
        dispatcher->removeEventListener(listener);
}

// Stores a changed touch setting and rebuilds an enabled listener from it.
void setTouchSetting(Layer* layer, const char* key, int value)
{
    // An unchanged value returns early and avoids a rebuild. Storing 0 under an absent key also
    // counts as unchanged. If touch is enabled, disabling and re-enabling rebuilds the listener
    // with the new mode, priority or swallowing.
    LayerScriptSettings* settings = LayerScriptSettings::of(layer, true);
    if (intAt(settings, key) == value)
        return;
    settings->setObject(__Integer::create(value), key);
    if (boolAt(settings, kTouchEnabled))
    {
        setTouchEnabledForLayer(layer, false);
        setTouchEnabledForLayer(layer, true);
    }
}

Layer* layerSelf(lua_State* L, const char* function) { return bind::self<Layer>(L, "cc.Layer", function); }

// The getters answer nothing (nil) for a layer without settings.
int pushSetting(lua_State* L, const char* display, const char* function, bool asBoolean, const char* key)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, display, argc, 0);
    // Getters never create settings.
    LayerScriptSettings* settings = LayerScriptSettings::of(layerSelf(L, function), false);
    if (!settings)
        return 0;
    if (asBoolean)
        lua_pushboolean(L, key == kSwallowTouches ? intAt(settings, key) != 0 : boolAt(settings, key));
    else
        lua_pushnumber(L, intAt(settings, key));
    return 1;
}

int registerHandler(lua_State* L, const char* display, const char* function, HandlerType type)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, display, argc, 1);
    Layer* layer = layerSelf(L, function);
    // The Lua function at index 2 is referenced and stored for this layer under the given handler
    // type.
    ScriptHandlerMgr::getInstance()->addObjectHandler(layer, toluafix_ref_function(L, 2, 0), type);
    return 0;
}

} // namespace

// ---- settings ----

LayerScriptSettings* LayerScriptSettings::create()
{
    auto* settings = new (std::nothrow) LayerScriptSettings();
    if (settings)
        settings->autorelease();
    return settings;
}

// Existing settings are found by casting the user object. With create false, a layer without
// settings gives null.
LayerScriptSettings* LayerScriptSettings::of(Layer* layer, bool create)
{
    Ref* user = layer->getUserObject();
    auto* settings = dynamic_cast<LayerScriptSettings*>(user);
    if (settings || !create)
        return settings;
    if (user)
        log("cc.Layer: the user object of the layer is not its input settings; new settings replace it");
    // Owned by the layer alone (not the autorelease pool too), so that the
    // listeners leave the dispatcher the moment the layer goes.
    settings = new (std::nothrow) LayerScriptSettings();
    if (!settings)
        return nullptr;
    layer->setUserObject(settings);
    settings->release();
    return settings;
}

// The new dispatcher is retained before the old one is released. The early return for the same
// pointer keeps the only reference from being released before it is retained.
void LayerScriptSettings::setDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _dispatcher)
        return;
    if (dispatcher)
        dispatcher->retain();
    if (_dispatcher)
        _dispatcher->release();
    _dispatcher = dispatcher;
}

LayerScriptSettings::~LayerScriptSettings()
{
    // Nothing was added through a recorded dispatcher, so there is nothing to remove.
    if (!_dispatcher)
        return;
    // Every one of the four listener keys that holds a listener is removed before the dispatcher
    // reference is dropped.
    for (const char* key : {kOneByOne, kAllAtOnce, kKeyboardListener, kAccListener})
        if (EventListener* listener = listenerAt(this, key))
            _dispatcher->removeEventListener(listener);
    _dispatcher->release();
}

void setTouchEnabledForLayer(Layer* layer, bool enabled)
{
    if (!layer)
        return;
    LayerScriptSettings* settings = LayerScriptSettings::of(layer, true);
    if (!settings)
        return;
    // The flag is stored first, so isTouchEnabled reflects the request even if creating a listener
    // fails.
    settings->setObject(__Bool::create(enabled), kTouchEnabled);

    EventListener* oneByOne = listenerAt(settings, kOneByOne);
    EventListener* allAtOnce = listenerAt(settings, kAllAtOnce);
    // Mode nonzero selects one-touch-at-a-time; the default 0 selects all-at-once.
    const bool oneAtATime = intAt(settings, kTouchMode) != 0;
    const bool swallow = intAt(settings, kSwallowTouches) != 0;
    const int priority = intAt(settings, kPriority);

    // Both old listeners are removed and their keys dropped, so at most one touch listener stays
    // recorded.
    if (layer->getEventDispatcher() && (oneByOne || allAtOnce))
    {
        removeListener(layer, oneByOne);
        removeListener(layer, allAtOnce);
        settings->removeObjectForKey(kOneByOne);
        settings->removeObjectForKey(kAllAtOnce);
    }
    // Disabling ends after the removal.
    if (!enabled)
        return;

    EventListener* listener = nullptr;
    if (oneAtATime)
    {
        auto* touches = EventListenerTouchOneByOne::create();
        if (!touches)
            return;
        touches->setSwallowTouches(swallow);
        // Returning the script's nonzero result claims the touch, so the listener then gets its
        // moved, ended and cancelled events.
        touches->onTouchBegan = [layer](Touch* touch, Event* event) { return sendTouch(layer, 0, touch, event) != 0; };
        touches->onTouchMoved = [layer](Touch* touch, Event* event) { sendTouch(layer, 1, touch, event); };
        touches->onTouchEnded = [layer](Touch* touch, Event* event) { sendTouch(layer, 2, touch, event); };
        touches->onTouchCancelled = [layer](Touch* touch, Event* event) { sendTouch(layer, 3, touch, event); };
        settings->setObject(touches, kOneByOne);
        listener = touches;
    }
    else
    {
        auto* touches = EventListenerTouchAllAtOnce::create();
        if (!touches)
            return;
        touches->onTouchesBegan = [layer](const std::vector<Touch*>& list, Event* event) {
            sendTouches(layer, 0, list, event);
        };
        touches->onTouchesMoved = [layer](const std::vector<Touch*>& list, Event* event) {
            sendTouches(layer, 1, list, event);
        };
        touches->onTouchesEnded = [layer](const std::vector<Touch*>& list, Event* event) {
            sendTouches(layer, 2, list, event);
        };
        touches->onTouchesCancelled = [layer](const std::vector<Touch*>& list, Event* event) {
            sendTouches(layer, 3, list, event);
        };
        settings->setObject(touches, kAllAtOnce);
        listener = touches;
    }
    // The stored priority decides between fixed and scene-graph priority in addListener.
    addListener(layer, settings, listener, priority);
}

// ---- handlers ----

int tolua_tessera_Layer_registerScriptTouchHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    // The arguments at indices 2 to 5 are the handler, isMultiTouches, priority and
    // swallowTouches.
    if (argc < 1 || argc > 4)
        return manual::wrongCount(L, "cc.Layer:registerScriptTouchHandler", argc, 1);
    Layer* layer = layerSelf(L, "tolua_tessera_Layer_registerScriptTouchHandler");
    // Defaults: multi-touch false, priority 0, swallowing true.
    const bool isMultiTouches = tolua_toboolean(L, 3, 0) != 0;
    const int priority = conversions_detail::toInt32(tolua_tonumber(L, 4, 0));
    const bool swallowTouches = tolua_toboolean(L, 5, 1) != 0;

    LayerScriptSettings* settings = LayerScriptSettings::of(layer, true);
    if (settings)
    {
        // Like setTouchSetting, a changed value rebuilds the listener only if touch is already
        // enabled, so this call can rebuild up to three times. Registering never enables touch
        // itself.
        auto update = [&](const char* key, int wanted) {
            if (intAt(settings, key) == wanted)
                return;
            settings->setObject(__Integer::create(wanted), key);
            if (boolAt(settings, kTouchEnabled))
            {
                setTouchEnabledForLayer(layer, false);
                setTouchEnabledForLayer(layer, true);
            }
        };
        // Multi-touch maps to mode 0 (all-at-once) and single touch to mode 1.
        update(kTouchMode, isMultiTouches ? 0 : 1);
        update(kPriority, priority);
        update(kSwallowTouches, swallowTouches ? 1 : 0);
    }
    // The handler is registered even when no settings could be made.
    ScriptHandlerMgr::getInstance()->addObjectHandler(layer, toluafix_ref_function(L, 2, 0), HandlerType::TOUCHES);
    return 0;
}

int tolua_tessera_Layer_unregisterScriptTouchHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, "cc.Layer:unregisterScriptTouchHandler", argc, 0);
    Layer* layer = layerSelf(L, "tolua_tessera_Layer_unregisterScriptTouchHandler");
    // Listeners are detached, but the touch flag and stored entries stay.
    if (LayerScriptSettings* settings = LayerScriptSettings::of(layer, false))
    {
        removeListener(layer, listenerAt(settings, kOneByOne));
        removeListener(layer, listenerAt(settings, kAllAtOnce));
    }
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::TOUCHES);
    return 0;
}

int tolua_tessera_Layer_registerScriptKeypadHandler(lua_State* L)
{
    if (!L)
        return 0;
    // registerHandler requires exactly one argument, the handler function.
    return registerHandler(L, "cc.Layer:registerScriptKeypadHandler", "tolua_tessera_Layer_registerScriptKeypadHandler",
                           HandlerType::KEYPAD);
}

int tolua_tessera_Layer_unregisterScriptKeypadHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, "cc.Layer:unregisterScriptKeypadHandler", argc, 0);
    Layer* layer = layerSelf(L, "tolua_tessera_Layer_unregisterScriptKeypadHandler");
    // A layer without settings has no keyboard listener to remove.
    if (LayerScriptSettings* settings = LayerScriptSettings::of(layer, false))
        removeListener(layer, listenerAt(settings, kKeyboardListener));
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::KEYPAD);
    return 0;
}

int tolua_tessera_Layer_registerScriptAccelerateHandler(lua_State* L)
{
    if (!L)
        return 0;
    return registerHandler(L, "cc.Layer:registerScriptAccelerateHandler",
                           "tolua_tessera_Layer_registerScriptAccelerateHandler", HandlerType::ACCELEROMETER);
}

int tolua_tessera_Layer_unregisterScriptAccelerateHandler(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manual::wrongCount(L, "cc.Layer:unregisterScriptAccelerateHandler", argc, 0);
    Layer* layer = layerSelf(L, "tolua_tessera_Layer_unregisterScriptAccelerateHandler");
    // Only the layer's listener is removed; the device's accelerometer is left as it is.
    if (LayerScriptSettings* settings = LayerScriptSettings::of(layer, false))
        removeListener(layer, listenerAt(settings, kAccListener));
    ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, HandlerType::ACCELEROMETER);
    return 0;
}

// ---- switches ----

int lua_tessera_Layer_setTouchEnabled(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.Layer:setTouchEnabled", argc, 1);
    // A missing or nil argument disables touch.
    setTouchEnabledForLayer(layerSelf(L, "lua_tessera_Layer_setTouchEnabled"), tolua_toboolean(L, 2, 0) != 0);
    return 0;
}

int lua_tessera_Layer_isTouchEnabled(lua_State* L)
{
    if (!L)
        return 0;
    return pushSetting(L, "cc.Layer:isTouchEnabled", "lua_tessera_Layer_isTouchEnabled", true, kTouchEnabled);
}

int lua_tessera_Layer_setTouchMode(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.Layer:setTouchMode", argc, 1);
    Layer* layer = layerSelf(L, "lua_tessera_Layer_setTouchMode");
    // The mode is converted with toInt32 and may rebuild an enabled touch listener.
    setTouchSetting(layer, kTouchMode, conversions_detail::toInt32(tolua_tonumber(L, 2, 0)));
    return 0;
}

int lua_tessera_Layer_getTouchMode(lua_State* L)
{
    if (!L)
        return 0;
    return pushSetting(L, "cc.Layer:getTouchMode", "lua_tessera_Layer_getTouchMode", false, kTouchMode);
}

int lua_tessera_Layer_setSwallowsTouches(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.Layer:setSwallowsTouches", argc, 1);
    Layer* layer = layerSelf(L, "lua_tessera_Layer_setSwallowsTouches");
    // Stored as 1 or 0 to match intAt reads.
    setTouchSetting(layer, kSwallowTouches, tolua_toboolean(L, 2, 0) ? 1 : 0);
    return 0;
}

int lua_tessera_Layer_isSwallowsTouches(lua_State* L)
{
    if (!L)
        return 0;
    return pushSetting(L, "cc.Layer:isSwallowsTouches", "lua_tessera_Layer_isSwallowsTouches", true, kSwallowTouches);
}

int lua_tessera_Layer_setKeyboardEnabled(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.Layer:setKeyboardEnabled", argc, 1);
    Layer* layer = layerSelf(L, "lua_tessera_Layer_setKeyboardEnabled");
    const bool enabled = tolua_toboolean(L, 2, 0) != 0;
    LayerScriptSettings* settings = LayerScriptSettings::of(layer, true);
    if (!settings)
        return 0;
    // Each call removes any previous listener, so enabling twice replaces the listener rather than
    // adding a second one.
    settings->setObject(__Bool::create(enabled), kKeyboardEnabled);
    removeListener(layer, listenerAt(settings, kKeyboardListener));
    if (!enabled)
        return 0;
    auto* listener = EventListenerKeyboard::create();
    if (!listener)
        return 0;
    // Key presses are ignored; only releases reach the script, with the key code as an int.
    listener->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    listener->onKeyReleased = [layer](EventKeyboard::KeyCode keyCode, Event*) {
        KeypadScriptData data(static_cast<int>(keyCode), layer);
        sendScriptEvent(ScriptEventType::KEYPAD, &data);
    };
    log("come in the keyboardEnable");
    // Priority 0 ties the keyboard listener to the layer's scene-graph order.
    addListener(layer, settings, listener, 0);
    settings->setObject(listener, kKeyboardListener);
    return 0;
}

int lua_tessera_Layer_isKeyboardEnabled(lua_State* L)
{
    if (!L)
        return 0;
    return pushSetting(L, "cc.Layer:isKeyboardEnabled", "lua_tessera_Layer_isKeyboardEnabled", true, kKeyboardEnabled);
}

int lua_tessera_Layer_setAccelerometerEnabled(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.Layer:setAccelerometerEnabled", argc, 1);
    Layer* layer = layerSelf(L, "lua_tessera_Layer_setAccelerometerEnabled");
    const bool enabled = tolua_toboolean(L, 2, 0) != 0;
    LayerScriptSettings* settings = LayerScriptSettings::of(layer, true);
    if (!settings)
        return 0;
    settings->setObject(__Bool::create(enabled), kAccelerometerEnabled);
    removeListener(layer, listenerAt(settings, kAccListener));
    // This switches the device accelerometer for the whole program, not only this layer.
    Device::setAccelerometerEnabled(enabled);
    if (!enabled)
        return 0;
    auto* listener = EventListenerAcceleration::create([layer](Acceleration* acc, Event*) {
        BasicScriptData data(layer, acc);
        sendScriptEvent(ScriptEventType::ACCELEROMETER, &data);
    });
    if (!listener)
        return 0;
    addListener(layer, settings, listener, 0);
    settings->setObject(listener, kAccListener);
    return 0;
}

int lua_tessera_Layer_isAccelerometerEnabled(lua_State* L)
{
    if (!L)
        return 0;
    return pushSetting(L, "cc.Layer:isAccelerometerEnabled", "lua_tessera_Layer_isAccelerometerEnabled", true,
                       kAccelerometerEnabled);
}

int lua_tessera_Layer_setAccelerometerInterval(lua_State* L)
{
    if (!L)
        return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return manual::wrongCount(L, "cc.Layer:setAccelerometerInterval", argc, 1);
    layerSelf(L, "lua_tessera_Layer_setAccelerometerInterval");
    // The interval applies to the device as a whole and is not stored in the layer's settings.
    Device::setAccelerometerInterval(static_cast<float>(tolua_tonumber(L, 2, 0)));
    return 0;
}

} // namespace tessera
