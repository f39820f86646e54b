#pragma once

#include "core/EventListener.h"

namespace tessera {

class EventMouse;

class EventListenerMouse : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();

    EventListenerMouse* clone() override;
    bool checkAvailable() override;

    std::function<void(EventMouse*)> onMouseDown;
    std::function<void(EventMouse*)> onMouseUp;
    std::function<void(EventMouse*)> onMouseMove;
    std::function<void(EventMouse*)> onMouseScroll;

    EventListenerMouse() = default;
    // Sets the listener up as its kind (id and type); callbacks stay as they are.
    bool init();

protected:
};

} // namespace tessera
