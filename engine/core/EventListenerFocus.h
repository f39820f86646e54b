#pragma once

#include "core/EventListener.h"

namespace tessera {

namespace ui {
class Widget;
}

class EventListenerFocus : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();

    EventListenerFocus* clone() override;
    bool checkAvailable() override;

    std::function<void(ui::Widget*, ui::Widget*)> onFocusChanged;

    EventListenerFocus() = default;
    // Sets the listener up as its kind (id and type); callbacks stay as they are.
    bool init();

protected:
};

} // namespace tessera
