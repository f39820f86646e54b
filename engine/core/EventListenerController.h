#pragma once

#include <string>

namespace tessera {

// Names the list that game-controller events reach; no such listener kind exists.
class EventListenerController
{
public:
    static const std::string LISTENER_ID;
};

} // namespace tessera
