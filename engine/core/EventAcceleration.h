/*
 * Declares an accelerometer sample of three axes and a timestamp, all zero by default, and the
 * event that holds its own copy of one sample.
 */
#pragma once

#include "core/Event.h"

namespace tessera {

// One accelerometer sample.
class Acceleration : public Ref
{
public:
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class EventAcceleration : public Event
{
public:
    explicit EventAcceleration(const Acceleration& acc);

    const Acceleration& getAcceleration() const { return _acc; }

private:
    Acceleration _acc;
    friend class EventListenerAcceleration;
};

} // namespace tessera
