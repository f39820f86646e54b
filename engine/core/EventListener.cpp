/*
 * Base listener setup: init stores the callback, type and id, and resets the flags the dispatcher
 * owns.
 */
#include "core/EventListener.h"

namespace tessera {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type t, const ListenerID& listenerID, const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = t;
    _listenerID = listenerID;
    _isRegistered = false;
    // Unpaused here, though a freshly constructed listener starts paused.
    _paused = false;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable() { return _onEvent != nullptr; }

} // namespace tessera
