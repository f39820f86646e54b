#pragma once

#include "core/EventListener.h"

namespace tessera {

class Acceleration;

class EventListenerAcceleration : public EventListener
{
public:
    static const std::string LISTENER_ID;

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    EventListenerAcceleration* clone() override;
    bool checkAvailable() override;

    EventListenerAcceleration() = default;
    // Sets the listener up as its kind (id and type) with the callback.
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

protected:
    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

} // namespace tessera
