/*
 * Holds the flags, the state and the target-action lists shared by the controls, and registers the
 * control's touch listener in init. Each list holds the invocations for one single-bit event, sits
 * in _dispatchTable under that bit's value, is allocated on first use and is deleted with the
 * control. sendActionsForControlEvents splits a mask into its bits in ascending order, calls each
 * bit's native invocations and then, for a Lua-scripted control, sends a script event. The add and
 * remove methods split their masks the same way, so every stored list is keyed by one bit.
 */
#include "extension/Control.h"

#include <new>

#include "core/EventDispatcher.h"
#include "core/EventListenerTouch.h"
#include "core/Ref.h"
#include "core/ScriptSupport.h"
#include "core/Touch.h"
#include "extension/ControlUtils.h"
#include "extension/Invocation.h"

namespace tessera {
namespace extension {

Control* Control::create() { return createWith(new (std::nothrow) Control()); }

Control::~Control()
{
    // Each list was allocated with new by dispatchListforControlEvent, so the control deletes it
    // here.
    for (auto& entry : _dispatchTable)
        delete entry.second;
    _dispatchTable.clear();
}

bool Control::init()
{
    if (!Layer::init())
        return false;
    _state = State::NORMAL;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    // Without a listener the control cannot get touches, so init fails. The listener uses
    // scene-graph priority, so its turn to receive touches follows the node's place in the scene.
    EventListenerTouchOneByOne* listener = ControlUtils::touchListenerFor(this);
    if (!listener)
        return false;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Control::setOpacityModifyRGB(bool opacityModifyRGB)
{
    _isOpacityModifyRGB = opacityModifyRGB;
    for (Node* child : _children)
        child->setOpacityModifyRGB(opacityModifyRGB);
}

bool Control::onTouchBegan(Touch*, Event*) { return false; }
void Control::onTouchMoved(Touch*, Event*) {}
void Control::onTouchEnded(Touch*, Event*) {}
void Control::onTouchCancelled(Touch*, Event*) {}

void Control::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Enabling always resets the state to NORMAL, even from HIGHLIGHTED.
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected)
{
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    needsLayout();
}

void Control::sendActionsForControlEvents(EventType controlEvents)
{
    // Keeps the control alive while a handler might release it, until every bit is dispatched.
    retain();
    const int mask = static_cast<int>(controlEvents);
    // For example, TOUCH_DOWN | VALUE_CHANGED is 0x101: bit 0 is dispatched first, then bit 8.
    for (int i = 0; i < kEventBits; ++i)
    {
        if (!(mask & (1 << i)))
            continue;
        const auto event = static_cast<EventType>(1 << i);
        // Actions added or removed by an action take effect with the next
        // event; a record removed meanwhile is skipped.
        Vector<Invocation*>& live = dispatchListforControlEvent(event);
        const Vector<Invocation*> snapshot = live;
        for (Invocation* invocation : snapshot)
            if (live.contains(invocation))
                invocation->invoke(this);

        // Sent once per set bit, and each event carries the whole mask: for 0x101 the script gets
        // two events, both holding 257.
        if (_scriptType == kScriptTypeLua)
        {
            if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            {
                // BasicScriptData keeps only a pointer, so the mask is copied to a local that
                // lives through sendEvent.
                int sentMask = mask;
                BasicScriptData data(this, &sentMask);
                ScriptEvent scriptEvent(ScriptEventType::CONTROL, &data);
                engine->sendEvent(&scriptEvent);
            }
        }
    }
    release();
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents)
{
    const int mask = static_cast<int>(controlEvents);
    // Adding the same target and action twice stores two invocations, which are then called twice.
    for (int i = 0; i < kEventBits; ++i)
        if (mask & (1 << i))
            addTargetWithActionForControlEvent(target, action, static_cast<EventType>(1 << i));
}

void Control::addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent)
{
    Invocation* invocation = Invocation::create(target, action, controlEvent);
    // If the invocation cannot be created, the pair is dropped without notice.
    if (invocation)
        dispatchListforControlEvent(controlEvent).pushBack(invocation);
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents)
{
    const int mask = static_cast<int>(controlEvents);
    for (int i = 0; i < kEventBits; ++i)
        if (mask & (1 << i))
            removeTargetWithActionForControlEvent(target, action, static_cast<EventType>(1 << i));
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent)
{
    Vector<Invocation*>& list = dispatchListforControlEvent(controlEvent);
    // With both null, every action for the event is removed.
    if (!target && !action)
    {
        list.clear();
        return;
    }
    // Matches are collected first, so nothing is erased from the list while it is being walked.
    Vector<Invocation*> matching;
    for (Invocation* invocation : list)
        if ((!target || invocation->getTarget() == target) && (!action || invocation->getAction() == action))
            matching.pushBack(invocation);
    for (Invocation* invocation : matching)
        list.eraseObject(invocation);
}

Vector<Invocation*>& Control::dispatchListforControlEvent(EventType controlEvent)
{
    // A new key gets a null slot from operator[], which is then filled.
    // sendActionsForControlEvents looks up only single-bit keys, so a list stored under a combined
    // mask is never dispatched.
    Vector<Invocation*>*& list = _dispatchTable[static_cast<int>(controlEvent)];
    if (!list)
        list = new Vector<Invocation*>();
    return *list;
}

Vec2 Control::getTouchLocation(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool Control::isTouchInside(Touch* touch)
{
    // The bounding box is in the parent's space, so the location is converted there. Without a
    // parent, the world location is used as it is.
    Vec2 location = touch->getLocation();
    if (_parent)
        location = _parent->convertToNodeSpace(location);
    return getBoundingBox().containsPoint(location);
}

bool Control::hasVisibleParents() const
{
    // Checks every ancestor up to the root, but not the control itself.
    for (const Node* parent = getParent(); parent; parent = parent->getParent())
        if (!parent->isVisible())
            return false;
    return true;
}

} // namespace extension
} // namespace tessera
