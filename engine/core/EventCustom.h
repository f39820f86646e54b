#pragma once

#include <string>

#include "core/Event.h"

namespace tessera {

// A named event; its name is also the id of the listeners it reaches.
class EventCustom : public Event
{
public:
    explicit EventCustom(const std::string& eventName);

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getEventName() const { return _eventName; }

protected:
    void* _userData = nullptr;
    std::string _eventName;
};

} // namespace tessera
