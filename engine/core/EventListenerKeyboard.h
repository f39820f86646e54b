#pragma once

#include "core/EventKeyboard.h"
#include "core/EventListener.h"

namespace tessera {

class EventListenerKeyboard : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();

    EventListenerKeyboard* clone() override;
    bool checkAvailable() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

    EventListenerKeyboard() = default;
    // Sets the listener up as its kind (id and type); callbacks stay as they are.
    bool init();

protected:
};

} // namespace tessera
