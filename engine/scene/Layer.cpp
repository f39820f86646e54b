/*
 * Gives a window-sized node optional touch, keyboard and accelerometer input by creating,
 * retaining and registering event listeners whose lambdas call the layer's virtual handlers. Each
 * enable setter flips its flag, drops any old listener through forget and builds a new one, and
 * mode or swallow changes rebuild the touch listener by disabling and then re-enabling. The
 * handlers pass events on to a script engine through sendScriptEvent: touches only under Lua, key
 * releases and acceleration under any script type, and nothing when no engine is installed. The
 * destructor unregisters whatever listeners remain.
 */
#include "scene/Layer.h"

#include <new>

#include "core/Director.h"
#include "core/EventAcceleration.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouch.h"
#include "core/ScriptSupport.h"
#include "core/StringUtils.h"
#include "platform/Device.h"

namespace tessera {

namespace {

// Phase codes put into the script data so one script handler can tell begin, move, end and cancel
// apart; single-touch and multi-touch events use the same codes.
enum TouchEventCode
{
    TOUCH_BEGAN = 0,
    TOUCH_MOVED = 1,
    TOUCH_ENDED = 2,
    TOUCH_CANCELLED = 3,
};

// Keeps a reference on the listener it registers; the dispatcher keeps its own.
void forget(EventDispatcher* dispatcher, EventListener*& listener)
{
    // Null means nothing is registered, so forgetting a disabled listener does nothing.
    if (!listener)
        return;
    // Without a dispatcher there is nothing to unregister from, but the layer's own reference is
    // still dropped below.
    if (dispatcher)
        dispatcher->removeEventListener(listener);
    listener->release();
    // Cleared so a later enable builds a fresh listener and a second forget does nothing.
    listener = nullptr;
}

} // namespace

Layer::Layer()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer()
{
    // Each listener's lambdas capture this, so all three are unregistered and released before the
    // layer goes away; any that were never enabled are null and skipped.
    forget(_eventDispatcher, _touchListener);
    forget(_eventDispatcher, _keyboardListener);
    forget(_eventDispatcher, _accelerationListener);
}

Layer* Layer::create() { return createWith(new (std::nothrow) Layer()); }

bool Layer::init()
{
    // LayerColor's initWithColor calls this first and then sets its own size.
    setContentSize(_director->getWinSize());
    return true;
}

std::string Layer::getDescription() const { return StringUtils::format("<Layer | Tag = %d>", _tag); }

// The base version declines the touch by returning false.
bool Layer::ccTouchBegan(Touch*, Event*) { return false; }
void Layer::ccTouchMoved(Touch*, Event*) {}
void Layer::ccTouchEnded(Touch*, Event*) {}
void Layer::ccTouchCancelled(Touch*, Event*) {}
void Layer::ccTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::ccTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::ccTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::ccTouchesCancelled(const std::vector<Touch*>&, Event*) {}
void Layer::didAccelerate(Acceleration*) {}
void Layer::registerWithTouchDispatcher() {}
void Layer::keyPressed(int) {}
void Layer::keyReleased(int) {}
void Layer::keyBackClicked() {}
void Layer::keyMenuClicked() {}
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

// Returns the engine's answer, or 0 when no script engine is installed, which onTouchBegan reads
// as not claiming the touch.
int Layer::sendScriptEvent(ScriptEventType type, void* data)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return 0;
    // The event and the data it points to live on this stack frame, so they are valid only while
    // sendEvent runs.
    ScriptEvent event(type, data);
    return engine->sendEvent(&event);
}

// --- touches ------------------------------------------------------------------

bool Layer::onTouchBegan(Touch* touch, Event* event)
{
    // Without a Lua script type the base layer claims every touch by returning true.
    if (_scriptType != kScriptTypeLua)
        return true;
    TouchScriptData data(TOUCH_BEGAN, this, touch, event);
    // A nonzero reply from the script's handler claims the touch; with no engine the reply is 0
    // and the touch is declined.
    return sendScriptEvent(ScriptEventType::TOUCH, &data) != 0;
}

void Layer::onTouchMoved(Touch* touch, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchScriptData data(TOUCH_MOVED, this, touch, event);
    sendScriptEvent(ScriptEventType::TOUCH, &data);
}

void Layer::onTouchEnded(Touch* touch, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchScriptData data(TOUCH_ENDED, this, touch, event);
    sendScriptEvent(ScriptEventType::TOUCH, &data);
}

void Layer::onTouchCancelled(Touch* touch, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchScriptData data(TOUCH_CANCELLED, this, touch, event);
    sendScriptEvent(ScriptEventType::TOUCH, &data);
}

// Multi-touch phases carry the whole touch list in one TOUCHES script event and return nothing, so
// the script cannot claim or decline here.
void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchesScriptData data(TOUCH_BEGAN, this, touches, event);
    sendScriptEvent(ScriptEventType::TOUCHES, &data);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchesScriptData data(TOUCH_MOVED, this, touches, event);
    sendScriptEvent(ScriptEventType::TOUCHES, &data);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchesScriptData data(TOUCH_ENDED, this, touches, event);
    sendScriptEvent(ScriptEventType::TOUCHES, &data);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchesScriptData data(TOUCH_CANCELLED, this, touches, event);
    sendScriptEvent(ScriptEventType::TOUCHES, &data);
}

void Layer::setTouchEnabled(bool enabled)
{
    // Repeating the current state does nothing, which is why setTouchMode and setSwallowsTouches
    // must disable before enabling.
    if (_touchEnabled == enabled)
        return;
    _touchEnabled = enabled;
    if (!enabled)
    {
        forget(_eventDispatcher, _touchListener);
        return;
    }
    // An existing listener is kept as it is; without a dispatcher nothing can be registered.
    if (_touchListener || !_eventDispatcher)
        return;
    // The callbacks go through the virtual table so that overrides run.
    if (_touchMode == Touch::DispatchMode::ONE_BY_ONE)
    {
        auto* listener = EventListenerTouchOneByOne::create();
        if (!listener)
            return;
        // Only one-by-one listeners swallow; the all-at-once branch ignores _swallowsTouches.
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _touchListener = listener;
    }
    else
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        if (!listener)
            return;
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        _touchListener = listener;
    }
    _touchListener->retain();
    // Scene-graph priority binds the listener to this node, so its order follows the layer's place
    // in the scene.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

// Example: switching from ALL_AT_ONCE to ONE_BY_ONE while enabled forgets the all-at-once listener
// and then builds a one-by-one one; calling setTouchEnabled(true) alone would return early because
// the flag is already true.
void Layer::setTouchMode(Touch::DispatchMode mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    if (_touchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// Rebuilt the same way because swallowing is set on the listener when it is created; when touches
// are off, the new value is used at the next enable.
void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (_swallowsTouches == swallowsTouches)
        return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled)
    {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// --- accelerometer ----------------------------------------------------------------

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled)
        return;
    _accelerometerEnabled = enabled;
    // The device sensor follows the flag even when no dispatcher exists to deliver its samples.
    Device::setAccelerometerEnabled(enabled);
    // The old listener is dropped first in every case, so at most one acceleration listener is
    // registered.
    forget(_eventDispatcher, _accelerationListener);
    if (!enabled || !_eventDispatcher)
        return;
    _accelerationListener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    if (!_accelerationListener)
        return;
    _accelerationListener->retain();
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
}

void Layer::setAccelerometerInterval(double interval)
{
    // The interval is not stored, so a value set while the accelerometer is off or the layer is
    // not running is lost; it is narrowed to float for the device.
    if (_accelerometerEnabled && _running)
        Device::setAccelerometerInterval(static_cast<float>(interval));
}

void Layer::onAcceleration(Acceleration* acceleration, Event*)
{
    // Unlike touches, any script type other than none gets accelerometer events.
    if (_scriptType == kScriptTypeNone)
        return;
    BasicScriptData data(this, acceleration);
    sendScriptEvent(ScriptEventType::ACCELEROMETER, &data);
}

// --- keyboard ---------------------------------------------------------------------

void Layer::setKeyboardEnabled(bool enabled)
{
    if (_keyboardEnabled == enabled)
        return;
    _keyboardEnabled = enabled;
    forget(_eventDispatcher, _keyboardListener);
    if (!enabled || !_eventDispatcher)
        return;
    auto* listener = EventListenerKeyboard::create();
    if (!listener)
        return;
    // Presses go to onKeyPressed, which is empty in the base; only releases are forwarded to
    // scripts, through onKeyReleased.
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
    _keyboardListener = listener;
    _keyboardListener->retain();
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener, this);
}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*)
{
    if (_scriptType == kScriptTypeNone)
        return;
    // The key code is sent as its integer value.
    KeypadScriptData data(static_cast<int>(keyCode), this);
    sendScriptEvent(ScriptEventType::KEYPAD, &data);
}

} // namespace tessera
