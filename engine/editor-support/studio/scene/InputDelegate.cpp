/*
 * Each switch keeps at most one listener per input kind. The listener is built with lambdas that
 * forward to the virtual on... handlers and is registered at a fixed priority with the dispatcher
 * the Director has at that time. addListener and removeListener keep the slot fields and the
 * retained _dispatcher in step. holdAccelerometer counts, across all delegates, how many want the
 * device sensor. A change of touch mode or priority takes effect by switching touch off and on
 * again.
 */
#include "editor-support/studio/scene/InputDelegate.h"

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouch.h"
#include "platform/Device.h"

using namespace tessera;

namespace studio {

namespace {
// The number of delegates currently holding the sensor, shared by every InputDelegate.
int s_accelerometerHolders = 0;
}

// Listeners are removed first, while _dispatcher is still held, because removeListener needs it.
// Then the sensor hold is dropped and the dispatcher released.
InputDelegate::~InputDelegate()
{
    removeListener(_touchListener);
    removeListener(_keyboardListener);
    removeListener(_accelerometerListener);
    holdAccelerometer(false);
    if (_dispatcher)
        _dispatcher->release();
}

void InputDelegate::addListener(EventListener*& slot, EventListener* listener, int priority)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!listener || !dispatcher)
        return;
    // When the Director's dispatcher has changed, every listener of this delegate is removed from
    // the old one, so that all slots refer to the dispatcher held in _dispatcher.
    if (dispatcher != _dispatcher)
    {
        // Listeners still registered elsewhere go with the old dispatcher.
        removeListener(_touchListener);
        removeListener(_keyboardListener);
        removeListener(_accelerometerListener);
        dispatcher->retain();
        if (_dispatcher)
            _dispatcher->release();
        _dispatcher = dispatcher;
    }
    dispatcher->addEventListenerWithFixedPriority(listener, priority);
    // The slot is set only after registration; a null listener or dispatcher returns early and
    // leaves it unchanged.
    slot = listener;
}

void InputDelegate::removeListener(EventListener*& slot)
{
    if (slot && _dispatcher)
        _dispatcher->removeEventListener(slot);
    slot = nullptr;
}

// Example: two delegates enable the sensor, and the counter goes from 0 to 1 (sensor on), then to
// 2. The first to disable brings it to 1 and the sensor stays on; the second brings it to 0 and
// the sensor turns off. Repeating a call with the same value changes nothing.
void InputDelegate::holdAccelerometer(bool hold)
{
    if (hold == _holdsAccelerometer)
        return;
    _holdsAccelerometer = hold;
    s_accelerometerHolders += hold ? 1 : -1;
    if (hold && s_accelerometerHolders == 1)
        Device::setAccelerometerEnabled(true);
    else if (!hold && s_accelerometerHolders == 0)
        Device::setAccelerometerEnabled(false);
}

void InputDelegate::setTouchEnabled(bool enabled)
{
    if (_touchEnabled == enabled)
        return;
    if (enabled)
    {
        if (_touchMode == Touch::DispatchMode::ALL_AT_ONCE)
        {
            auto* listener = EventListenerTouchAllAtOnce::create();
            if (!listener)
                return;
            listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
            listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
            listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
            listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesCancelled(t, e); };
            addListener(_touchListener, listener, _touchPriority);
        }
        else
        {
            auto* listener = EventListenerTouchOneByOne::create();
            if (!listener)
                return;
            // One-by-one touches are swallowed, so a touch this delegate claims in onTouchBegan
            // does not reach lower listeners.
            listener->setSwallowTouches(true);
            listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
            listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
            listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
            listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
            addListener(_touchListener, listener, _touchPriority);
        }
    }
    else
    {
        removeListener(_touchListener);
    }
    // If listener creation fails above, the method returns before this line and touch stays
    // reported as off.
    _touchEnabled = enabled;
}

void InputDelegate::setTouchMode(Touch::DispatchMode mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    if (_touchEnabled)
    {
        // Re-registering builds a listener of the new kind.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setTouchPriority(int priority)
{
    if (_touchPriority == priority)
        return;
    _touchPriority = priority;
    if (_touchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setAccelerometerEnabled(bool enabled)
{
    if (enabled == _accelerometerEnabled)
        return;
    _accelerometerEnabled = enabled;
    removeListener(_accelerometerListener);
    holdAccelerometer(enabled);
    if (enabled)
    {
        auto* listener = EventListenerAcceleration::create([this](Acceleration* a, Event* e) { onAcceleration(a, e); });
        // Accelerometer and keyboard listeners always use priority -1, whatever the touch priority
        // is.
        addListener(_accelerometerListener, listener, -1);
    }
}

void InputDelegate::setKeypadEnabled(bool enabled)
{
    if (enabled == _keypadEnabled)
        return;
    _keypadEnabled = enabled;
    removeListener(_keyboardListener);
    if (enabled)
    {
        auto* listener = EventListenerKeyboard::create();
        if (!listener)
            return;
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { onKeyPressed(key, e); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { onKeyReleased(key, e); };
        addListener(_keyboardListener, listener, -1);
    }
}

} // namespace studio
