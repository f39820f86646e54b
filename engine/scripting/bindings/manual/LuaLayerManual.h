#pragma once

// Layer-level input for scripts: one handler for the layer's touches (kind 4),
// one for the back and menu keys (5), one for accelerometer samples (6), and
// the switches that build the listeners feeding them. Patched into "cc.Layer"
// by register_all_tessera_manual.

#include "core/LegacyDictionary.h"

struct lua_State;

namespace tessera {

class EventDispatcher;
class Layer;

// The settings of a layer's script input and the listeners built from them,
// kept as the layer's user object (keys "touchEnabled", "touchMode",
// "priority", "swallowTouches", "touchListenerOneByOne",
// "touchListenerAllAtOnce", "keyboardEnabled", "keyboardListener",
// "accelerometerEnabled", "accListener"). It dies with the layer (or when a
// script replaces the user object) and takes its listeners out of the
// dispatcher then: a listener added with a fixed priority would otherwise
// outlive the layer it reports for.
class LayerScriptSettings : public __Dictionary
{
public:
    static LayerScriptSettings* create();

    // The layer's settings: null when its user object is none or something
    // else (a script can set any object there); with create, new settings are
    // made and set in that case.
    static LayerScriptSettings* of(Layer* layer, bool create);

    // The dispatcher the listeners were added to (retained).
    void setDispatcher(EventDispatcher* dispatcher);

    ~LayerScriptSettings() override;
    LayerScriptSettings() = default;

private:
    EventDispatcher* _dispatcher = nullptr;
};

// Switches the layer's script touch input, building a fresh listener from the
// settings when enabling (and removing the stored ones first).
void setTouchEnabledForLayer(Layer* layer, bool enabled);

int tolua_tessera_Layer_registerScriptTouchHandler(lua_State* L);
int tolua_tessera_Layer_unregisterScriptTouchHandler(lua_State* L);
int tolua_tessera_Layer_registerScriptKeypadHandler(lua_State* L);
int tolua_tessera_Layer_unregisterScriptKeypadHandler(lua_State* L);
int tolua_tessera_Layer_registerScriptAccelerateHandler(lua_State* L);
int tolua_tessera_Layer_unregisterScriptAccelerateHandler(lua_State* L);
int lua_tessera_Layer_setTouchEnabled(lua_State* L);
int lua_tessera_Layer_isTouchEnabled(lua_State* L);
int lua_tessera_Layer_setTouchMode(lua_State* L);
int lua_tessera_Layer_getTouchMode(lua_State* L);
int lua_tessera_Layer_setSwallowsTouches(lua_State* L);
int lua_tessera_Layer_isSwallowsTouches(lua_State* L);
int lua_tessera_Layer_setKeyboardEnabled(lua_State* L);
int lua_tessera_Layer_isKeyboardEnabled(lua_State* L);
int lua_tessera_Layer_setAccelerometerEnabled(lua_State* L);
int lua_tessera_Layer_isAccelerometerEnabled(lua_State* L);
int lua_tessera_Layer_setAccelerometerInterval(lua_State* L);

} // namespace tessera
