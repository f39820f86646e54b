#pragma once

#include <vector>

#include "core/EventKeyboard.h"
#include "core/Touch.h"

namespace tessera {
class Acceleration;
class Event;
class EventDispatcher;
class EventListener;
class Touch;
} // namespace tessera

namespace studio {

// Switches for touch, keypad and accelerometer input: switching one on registers a listener bound
// to the overridable on... handlers with the Director's event dispatcher, switching it off removes it.
class InputDelegate
{
public:
    InputDelegate() = default;
    virtual ~InputDelegate();
    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool value);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool value);
    virtual bool isKeypadEnabled() const { return _keypadEnabled; }
    virtual void setKeypadEnabled(bool value);
    virtual void setTouchMode(tessera::Touch::DispatchMode mode);
    virtual tessera::Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    // Never called by the listeners; kept for subclasses written against them.
    virtual void didAccelerate(tessera::Acceleration*) {}
    virtual bool ccTouchBegan(tessera::Touch*, tessera::Event*) { return false; }
    virtual void ccTouchMoved(tessera::Touch*, tessera::Event*) {}
    virtual void ccTouchEnded(tessera::Touch*, tessera::Event*) {}
    virtual void ccTouchCancelled(tessera::Touch*, tessera::Event*) {}
    virtual void ccTouchesBegan(const std::vector<tessera::Touch*>&, tessera::Event*) {}
    virtual void ccTouchesMoved(const std::vector<tessera::Touch*>&, tessera::Event*) {}
    virtual void ccTouchesEnded(const std::vector<tessera::Touch*>&, tessera::Event*) {}
    virtual void ccTouchesCancelled(const std::vector<tessera::Touch*>&, tessera::Event*) {}

    virtual void onAcceleration(tessera::Acceleration*, tessera::Event*) {}
    virtual void onKeyPressed(tessera::EventKeyboard::KeyCode, tessera::Event*) {}
    virtual void onKeyReleased(tessera::EventKeyboard::KeyCode, tessera::Event*) {}
    virtual bool onTouchBegan(tessera::Touch*, tessera::Event*) { return true; }
    virtual void onTouchMoved(tessera::Touch*, tessera::Event*) {}
    virtual void onTouchEnded(tessera::Touch*, tessera::Event*) {}
    virtual void onTouchCancelled(tessera::Touch*, tessera::Event*) {}
    virtual void onTouchesBegan(const std::vector<tessera::Touch*>&, tessera::Event*) {}
    virtual void onTouchesMoved(const std::vector<tessera::Touch*>&, tessera::Event*) {}
    virtual void onTouchesEnded(const std::vector<tessera::Touch*>&, tessera::Event*) {}
    virtual void onTouchesCancelled(const std::vector<tessera::Touch*>&, tessera::Event*) {}

    tessera::EventListener* getTouchListener() const { return _touchListener; }
    tessera::EventListener* getKeyboardListener() const { return _keyboardListener; }
    tessera::EventListener* getAccelerometerListener() const { return _accelerometerListener; }

protected:
    bool _touchEnabled = false;
    tessera::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    tessera::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    tessera::EventListener* _keyboardListener = nullptr;

private:
    void addListener(tessera::EventListener*& slot, tessera::EventListener* listener, int priority);
    void removeListener(tessera::EventListener*& slot);
    // The device sensor stays on while any delegate that switched it on still wants it.
    void holdAccelerometer(bool hold);

    int _touchPriority = -1;
    tessera::Touch::DispatchMode _touchMode = tessera::Touch::DispatchMode::ALL_AT_ONCE;
    // Where the listeners went: removals go to the same dispatcher even if the Director's changed.
    tessera::EventDispatcher* _dispatcher = nullptr;
    bool _holdsAccelerometer = false;
};

} // namespace studio
