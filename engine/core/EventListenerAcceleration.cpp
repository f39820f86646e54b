/*
 * Acceleration listeners are filed under one fixed id and pass each acceleration event's reading
 * to a user callback, which init stores after the base setup succeeds.
 */
#include "core/EventListenerAcceleration.h"

#include <new>

#include "core/EventAcceleration.h"

namespace tessera {

const std::string EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    // The lambda reads onAccelerationEvent at call time, so the callback stored below, or one
    // replaced later, is the one used.
    auto listener = [this](Event* event) {
        auto* accEvent = static_cast<EventAcceleration*>(event);
        // An empty callback is skipped: calling it would throw.
        if (onAccelerationEvent)
            onAccelerationEvent(&accEvent->_acc, event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, listener))
        return false;
    onAccelerationEvent = callback;
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback)
{
    return createWith(new (std::nothrow) EventListenerAcceleration(),
                      [&](EventListenerAcceleration* ret) { return ret->init(callback); });
}

// Always available, even with an empty callback, because the wrapper skips an empty one.
bool EventListenerAcceleration::checkAvailable() { return true; }

EventListenerAcceleration* EventListenerAcceleration::clone() { return create(onAccelerationEvent); }

} // namespace tessera
