/*
 * Adapts raw keyboard events to two optional callbacks. init installs a lambda that reads the
 * press flag and calls onKeyPressed or onKeyReleased with the key code, skipping whichever is
 * unset. clone builds a fresh listener and copies the callbacks across.
 */
#include "core/EventListenerKeyboard.h"

#include <new>

namespace tessera {

const std::string EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

bool EventListenerKeyboard::init()
{
    // The lambda captures this, so each listener, clones included, gets its own lambda from its
    // own init.
    auto listener = [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->_isPressed)
        {
            if (onKeyPressed)
                onKeyPressed(keyboardEvent->_keyCode, event);
        }
        else if (onKeyReleased)
        {
            onKeyReleased(keyboardEvent->_keyCode, event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, listener);
}

EventListenerKeyboard* EventListenerKeyboard::create()
{
    return createWith(new (std::nothrow) EventListenerKeyboard(),
                      [](EventListenerKeyboard* listener) { return listener->init(); });
}

bool EventListenerKeyboard::checkAvailable() { return onKeyPressed != nullptr || onKeyReleased != nullptr; }

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    EventListenerKeyboard* ret = create();
    if (ret)
    {
        ret->onKeyPressed = onKeyPressed;
        ret->onKeyReleased = onKeyReleased;
    }
    return ret;
}

} // namespace tessera
