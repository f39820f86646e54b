/*
 * Turns mouse events into four optional callbacks, chosen by the event's mouse type. init installs
 * the routing lambda, and clone builds a fresh listener through create and copies all four
 * callbacks into it.
 */
#include "core/EventListenerMouse.h"

#include <new>

#include "core/EventMouse.h"

namespace tessera {

const std::string EventListenerMouse::LISTENER_ID = "__cc_mouse";

bool EventListenerMouse::init()
{
    auto listener = [this](Event* event) {
        auto* mouseEvent = static_cast<EventMouse*>(event);
        switch (mouseEvent->getMouseEventType())
        {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            if (onMouseDown)
                onMouseDown(mouseEvent);
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            if (onMouseUp)
                onMouseUp(mouseEvent);
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            if (onMouseMove)
                onMouseMove(mouseEvent);
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            if (onMouseScroll)
                onMouseScroll(mouseEvent);
            break;
        // Any other mouse type is dropped without a call.
        default:
            break;
        }
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, listener);
}

EventListenerMouse* EventListenerMouse::create()
{
    return createWith(new (std::nothrow) EventListenerMouse(),
                      [](EventListenerMouse* listener) { return listener->init(); });
}

// Always available, even when no callback is set, unlike the keyboard and touch listeners here.
bool EventListenerMouse::checkAvailable() { return true; }

EventListenerMouse* EventListenerMouse::clone()
{
    // The new listener's own init lambda, not this one's, calls the copied callbacks.
    EventListenerMouse* ret = create();
    if (ret)
    {
        ret->onMouseDown = onMouseDown;
        ret->onMouseUp = onMouseUp;
        ret->onMouseMove = onMouseMove;
        ret->onMouseScroll = onMouseScroll;
    }
    return ret;
}

} // namespace tessera
