/*
 * Custom listeners use the event name as their id and pass each event, cast to a custom event, to
 * the stored callback.
 */
#include "core/EventListenerCustom.h"

#include <new>

#include "core/EventCustom.h"

namespace tessera {

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback)
{
    _onCustomEvent = callback;
    // The wrapper skips an empty callback, so clearing _onCustomEvent later silences the listener.
    auto listener = [this](Event* event) {
        if (_onCustomEvent)
            _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    return createWith(new (std::nothrow) EventListenerCustom(),
                      [&](EventListenerCustom* ret) { return ret->init(eventName, callback); });
}

// Needs both the base wrapper and the user callback; an empty callback makes the listener
// unavailable, unlike acceleration listeners.
bool EventListenerCustom::checkAvailable() { return EventListener::checkAvailable() && _onCustomEvent != nullptr; }

EventListenerCustom* EventListenerCustom::clone() { return create(_listenerID, _onCustomEvent); }

} // namespace tessera
