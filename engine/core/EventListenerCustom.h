#pragma once

#include "core/EventListener.h"

namespace tessera {

class EventCustom;

// Listens for custom events of one name; the name is its listener id.
class EventListenerCustom : public EventListener
{
public:
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

    EventListenerCustom() = default;

protected:
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

    std::function<void(EventCustom*)> _onCustomEvent;
};

} // namespace tessera
