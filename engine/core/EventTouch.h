/*
 * Carries one touch phase and the touch pointers it applies to. A new event is BEGAN with no
 * touches, and setTouches copies the vector of pointers while the Touch objects themselves stay
 * shared.
 */
#pragma once

#include <vector>

#include "core/Event.h"

namespace tessera {

class Touch;

class EventTouch : public Event
{
public:
    static const int MAX_TOUCHES = 15;

    enum class EventCode
    {
        BEGAN,
        MOVED,
        ENDED,
        CANCELLED,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    // Not retained: the GL view owns the touches.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace tessera
