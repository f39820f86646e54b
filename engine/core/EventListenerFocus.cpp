/*
 * Focus listeners are made without a callback; onFocusChanged is assigned afterwards and receives
 * the losing widget, then the gaining one, for each focus event.
 */
#include "core/EventListenerFocus.h"

#include <new>

#include "core/EventFocus.h"

namespace tessera {

const std::string EventListenerFocus::LISTENER_ID = "__cc_focus_event";

bool EventListenerFocus::init()
{
    auto listener = [this](Event* event) {
        auto* focusEvent = static_cast<EventFocus*>(event);
        if (onFocusChanged)
            onFocusChanged(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, listener);
}

EventListenerFocus* EventListenerFocus::create()
{
    return createWith(new (std::nothrow) EventListenerFocus(),
                      [](EventListenerFocus* listener) { return listener->init(); });
}

// Reports unavailable until onFocusChanged is set.
bool EventListenerFocus::checkAvailable() { return onFocusChanged != nullptr; }

EventListenerFocus* EventListenerFocus::clone()
{
    EventListenerFocus* ret = create();
    // create may return null; the callback is copied only into a listener that was made.
    if (ret)
        ret->onFocusChanged = onFocusChanged;
    return ret;
}

} // namespace tessera
