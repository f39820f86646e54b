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

protected:
    bool init();
};

} // namespace tessera
