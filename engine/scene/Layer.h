#pragma once

#include <vector>

#include "core/EventKeyboard.h"
#include "core/Touch.h"
#include "scene/Node.h"

namespace tessera {

class Acceleration;
class Event;
class EventListener;
enum class ScriptEventType;

// A node that fills the window and takes touches, keys and accelerometer
// samples: through its virtual handlers, or, with a script engine installed,
// as script events sent to the handlers scripts registered for it.
class Layer : public Node
{
public:
    static Layer* create();

    bool init() override;
    std::string getDescription() const override;

    // Older hooks, kept for derived classes written against them.
    virtual bool ccTouchBegan(Touch* touch, Event* event);
    virtual void ccTouchMoved(Touch* touch, Event* event);
    virtual void ccTouchEnded(Touch* touch, Event* event);
    virtual void ccTouchCancelled(Touch* touch, Event* event);
    virtual void ccTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void ccTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void ccTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void ccTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // Under the Lua engine these forward to the layer's script handler; a
    // plain layer otherwise claims every touch and ignores the rest.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void didAccelerate(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    virtual void registerWithTouchDispatcher();

    // A touch listener of the mode's kind exists exactly while touches are enabled.
    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(Touch::DispatchMode mode);
    virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Reaches the device only while the accelerometer is on and the layer runs.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void keyPressed(int keyCode);
    virtual void keyReleased(int keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
    virtual void keyBackClicked();
    virtual void keyMenuClicked();

    // The listeners this layer registered, or null.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListener* getKeyboardListener() const { return _keyboardListener; }
    EventListener* getAccelerationListener() const { return _accelerationListener; }

    // Public for scripts' new.
    Layer();

protected:
    ~Layer() override;

    // Sends a script event to the installed engine; 0 without one.
    int sendScriptEvent(ScriptEventType type, void* data);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    bool _swallowsTouches = true;
    Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
    // Retained while registered, so a dispatcher that dropped them first
    // never leaves the layer holding a dead listener.
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
};

} // namespace tessera
